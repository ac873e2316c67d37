#include "app/keep_line_breaks.h"

#include "text/text.h"
#include "settings/settings_store.h"

namespace sorvane {
namespace {

constexpr std::u16string_view kName = u"KeepLineBreaks";

}  // namespace

std::u16string ProgramSettingsFile()
{
    return SettingsStore::DefaultPath(Ascii16(SORVANE_COMPANY_NAME), Ascii16(SORVANE_PRODUCT_NAME));
}

bool ReadKeepLineBreaks(const std::u16string& settingsFile)
{
    try {
        return SettingsStore(settingsFile).ReadInteger(kName, 0) == 1;
    } catch (const std::exception&) {
        return false;  // an unreadable file gives the default, as every other value of it does
    }
}

void WriteKeepLineBreaks(const std::u16string& settingsFile, bool keep)
{
    SettingsStore(settingsFile).WriteInteger(kName, keep ? 1 : 0);
}

}  // namespace sorvane
