#include "app/run_defaults.h"

#include "text/text.h"
#include "settings/settings_store.h"

namespace sorvane {
namespace {

constexpr std::u16string_view kKeepLineBreaks = u"KeepLineBreaks";
constexpr std::u16string_view kPreserveCase = u"PreserveCase";

bool ReadSwitch(const std::u16string& settingsFile, std::u16string_view name)
{
    try {
        return SettingsStore(settingsFile).ReadInteger(name, 0) == 1;
    } catch (const std::exception&) {
        return false;  // an unreadable file gives the default, as every other value of it does
    }
}

}  // namespace

std::u16string ProgramSettingsFile()
{
    return SettingsStore::DefaultPath(Ascii16(SORVANE_COMPANY_NAME), Ascii16(SORVANE_PRODUCT_NAME));
}

bool ReadKeepLineBreaks(const std::u16string& settingsFile) { return ReadSwitch(settingsFile, kKeepLineBreaks); }

bool ReadPreserveCase(const std::u16string& settingsFile) { return ReadSwitch(settingsFile, kPreserveCase); }

void WriteKeepLineBreaks(const std::u16string& settingsFile, bool keep)
{
    SettingsStore(settingsFile).WriteInteger(kKeepLineBreaks, keep ? 1 : 0);
}

void WritePreserveCase(const std::u16string& settingsFile, bool preserve)
{
    SettingsStore(settingsFile).WriteInteger(kPreserveCase, preserve ? 1 : 0);
}

}  // namespace sorvane
