// The replacement template of the pattern modes, parsed from any text and
// expanded for any match: it never reads outside the match's text, a
// replacement without '$' or '\' is itself, and "$$" and "\\" each stand
// for their one character (README's syntax).
#include "engine/replace_template.h"
#include "fuzz_target.h"

#include <string>
#include <vector>

using namespace sorvane::replace_detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte: the match's group count; then the subject and the
    // replacement (two bytes a unit), cut at the first 0xFFFF unit.
    const int groups = data[0] % 12;
    const auto [subject, replacement] = CutAtFirstFFFF(UnitsOf(data + 1, size - 1));

    // Groups over the subject, some of them not taking part, the match itself
    // in the middle.
    std::vector<std::size_t> offsets;
    const std::size_t n = subject.size();
    for (int g = 0; g <= groups; ++g) {
        const std::size_t seed = (static_cast<std::size_t>(g) * 7919 + n) % (n + 2);
        if (g != 0 && seed == n + 1) {
            offsets.push_back(kUnsetOffset);
            offsets.push_back(kUnsetOffset);
            continue;
        }
        const std::size_t start = std::min(seed, n);
        const std::size_t end = std::min(n, start + (static_cast<std::size_t>(g) * 3 % 5));
        offsets.push_back(start);
        offsets.push_back(end);
    }
    GroupNames names;
    names[u"word"] = {1};
    names[u"twice"] = {1, 2};

    const ReplacementTemplate parsed(replacement, names);
    MatchView match;
    match.window = subject;
    match.offsets = offsets.data();
    match.groupCount = groups;
    match.changedHead = std::u16string_view(subject).substr(0, offsets[0]);
    match.searchStart = 0;
    std::u16string out;
    parsed.Expand(match, out);

    if (replacement.find_first_of(u"$\\") == std::u16string::npos)
        FUZZ_CHECK(out == replacement);
    if (replacement == u"$$" || replacement == u"\\\\")
        FUZZ_CHECK(out == replacement.substr(1));
    return 0;
}
