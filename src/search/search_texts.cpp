#include "search/search_texts.h"

#include "files/dir_walk.h"
#include "text/text.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace sorvane {

std::int64_t GetFileSizeByFind(const std::u16string& path)
{
    return FileSizeOf(path);
}

std::u16string GetFileSizeText(const std::u16string& path)
{
    return FileSizeText(GetFileSizeByFind(path));
}

std::u16string FileSizeText(std::int64_t size)
{
    struct Unit {
        int shift;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{0, " b"}, {10, " Kb"}, {20, " Mb"}, {30, " Gb"}, {40, " Tb"}};
    for (const Unit& unit : kUnits) {
        if (size < (std::int64_t{1} << (unit.shift + 10)))
            return Ascii16(std::to_string(size / (std::int64_t{1} << unit.shift)) + unit.name);
    }
    return Ascii16(std::to_string(size));
}

std::u16string ElapsedTimeText(std::chrono::nanoseconds elapsed, const std::u16string& separator)
{
    // Rounded to the microsecond in whole numbers, so no binary fraction can
    // turn 0.5 microseconds into a different last digit on another machine.
    const std::int64_t ns = elapsed.count() < 0 ? 0 : elapsed.count();
    const std::int64_t micro = (ns + 500) / 1000;
    std::string fraction = std::to_string(micro % 1000000);
    fraction.insert(0, 6 - fraction.size(), '0');
    return Ascii16(std::to_string(micro / 1000000)) + separator + Ascii16(fraction);
}

std::u16string UserDecimalSeparator()
{
    // A locale object of its own: the process-wide one may be "C" (or may be
    // changed by another thread) whatever the user chose.
    const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return u".";
    const char* radix = ::nl_langinfo_l(RADIXCHAR, user);
    std::u16string separator = radix && *radix ? FromUtf8(radix) : u".";
    ::freelocale(user);
    return separator;
}

std::u16string FinishedText(const std::u16string& elapsedText)
{
    return u"Finished (Elapsed Time: " + elapsedText + u" s)";
}

std::u16string InterruptedText(const std::u16string& elapsedText)
{
    return u"Interrupted by user (Elapsed Time: " + elapsedText + u" s)";
}

std::u16string FailedText(const std::u16string& reason, const std::u16string& elapsedText)
{
    return u"Search failed: " + reason + u" (Elapsed Time: " + elapsedText + u" s)";
}

}  // namespace sorvane
