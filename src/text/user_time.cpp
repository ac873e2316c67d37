#include "text/user_time.h"

#include "text/text.h"

#include <clocale>

#include <locale.h>

namespace sorvane {
namespace {

// strftime under the user's LC_TIME without touching the process-wide locale
// (other threads may be formatting too).
std::u16string FormatUserTime(const char* format, std::time_t when)
{
    static const locale_t userLocale = [] {
        locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return loc ? loc : ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    std::tm local {};
    ::localtime_r(&when, &local);
    char buffer[128];
    const size_t n = ::strftime_l(buffer, sizeof buffer, format, &local, userLocale);
    return FromUtf8(std::string(buffer, n));
}

}  // namespace

std::u16string UserShortDate(std::time_t when)
{
    return FormatUserTime("%x", when);
}

std::u16string UserLongTime(std::time_t when)
{
    return FormatUserTime("%X", when);
}

}  // namespace sorvane
