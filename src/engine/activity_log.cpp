#include "engine/activity_log.h"

#include "platform/fileio.h"
#include "platform/text.h"

#include <clocale>
#include <ctime>

#include <locale.h>

namespace sorvane {
namespace {

// strftime under the user's LC_TIME without touching the process-wide locale
// (other threads may be formatting too).
std::string FormatUserTime(const char* format, const std::tm& tm)
{
    static const locale_t userLocale = [] {
        locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return loc ? loc : ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    char buffer[128];
    const size_t n = ::strftime_l(buffer, sizeof buffer, format, &tm, userLocale);
    return std::string(buffer, n);
}

}  // namespace

std::u16string LogTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return FromUtf8(FormatUserTime("%x", local) + " " + FormatUserTime("%X", local));
}

void LogWriteLine(const std::u16string& fileName, std::u16string_view logLine)
{
    AppendExclusive(fileName, "\xEF\xBB\xBF", ToUtf8(logLine) + "\r\n");
}

std::u16string FlattenLogLine(std::u16string_view text)
{
    std::u16string flat(text);
    for (char16_t& c : flat) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return TrimControlAndBlank(flat);
}

}  // namespace sorvane
