// A pattern, a subject and a replacement from anyone, in every mode: the
// search ends (libFuzzer's timeout catches one that does not), a pattern
// that does not compile and a search past PCRE2's limits are errors, and a
// result never grows past the engine's result limit.
#include "engine/replace.h"
#include "fuzz_target.h"
#include "text/error.h"

#include <optional>
#include <string>

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    constexpr std::size_t kLimit = 1 << 14;
    // The first byte: the mode; then pattern, subject and replacement, two
    // bytes a unit, cut at 0xFFFF units.
    ReplaceContext context;
    context.options.useRegex = (data[0] & 1) != 0;
    context.options.wholeWord = (data[0] & 2) != 0;
    context.options.caseSensitive = (data[0] & 4) != 0;
    context.options.preserveCase = (data[0] & 8) != 0;
    context.maxResultUnits = kLimit;
    const auto [find, rest] = CutAtFirstFFFF(UnitsOf(data + 1, size - 1));
    const auto [subject, replacement] = CutAtFirstFFFF(rest);
    if (find.empty())
        return 0;
    std::optional<std::u16string> result;
    try {
        result = ReplaceStrIfChanged(context, subject, find, replacement);
    } catch (const Error&) {
        return 0;
    }
    if (result)
        FUZZ_CHECK(result->size() <= kLimit);
    return 0;
}
