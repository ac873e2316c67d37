// The patches --dry-run prints: applied to the old bytes, a patch gives the
// new bytes exactly (breaks, CRs and a missing last break included), and
// there is none when nothing changed. The harness applies the patch itself,
// as patch(1) reads a unified diff.
#include "cli/unified_diff.h"
#include "fuzz_target.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace sorvane;

namespace {

// The bytes cut into lines, each with its LF.
std::vector<std::string_view> LinesOf(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t take = end == std::string_view::npos ? bytes.size() : end + 1;
        lines.push_back(bytes.substr(0, take));
        bytes.remove_prefix(take);
    }
    return lines;
}

// "@@ -a[,b] +c[,d] @@": the old start and count.
bool ReadHunkHeader(std::string_view line, std::size_t& oldStart, std::size_t& oldCount)
{
    if (line.substr(0, 4) != "@@ -")
        return false;
    std::size_t at = 4;
    auto number = [&](std::size_t& out) {
        const std::size_t from = at;
        out = 0;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9')
            out = out * 10 + static_cast<std::size_t>(line[at++] - '0');
        return at != from;
    };
    if (!number(oldStart))
        return false;
    oldCount = 1;
    if (at < line.size() && line[at] == ',') {
        ++at;
        if (!number(oldCount))
            return false;
    }
    return true;
}

// Drops the LF a "\ No newline at end of file" mark says the line lacks.
bool DropBreak(std::vector<std::string>& side)
{
    if (side.empty() || side.back().empty() || side.back().back() != '\n')
        return false;
    side.back().pop_back();
    return true;
}

// The old bytes with the patch applied; none when the patch does not fit them.
std::optional<std::string> Apply(std::string_view patch, std::string_view oldBytes)
{
    const std::vector<std::string_view> old = LinesOf(oldBytes);
    const std::vector<std::string_view> lines = LinesOf(patch);
    if (lines.size() < 3 || lines[0].substr(0, 4) != "--- " || lines[1].substr(0, 4) != "+++ ")
        return std::nullopt;
    std::string out;
    std::size_t copied = 0;  // old lines already dealt with
    std::size_t at = 2;
    while (at < lines.size()) {
        std::size_t oldStart = 0, oldCount = 0;
        if (!ReadHunkHeader(lines[at++], oldStart, oldCount))
            return std::nullopt;
        // The lines the hunk expects and the lines it leaves.
        std::vector<std::string> oldSide, newSide;
        char previous = 0;
        for (; at < lines.size() && lines[at].substr(0, 2) != "@@"; ++at) {
            const std::string_view line = lines[at];
            const char kind = line.empty() ? 0 : line[0];
            const std::string body(line.substr(1));
            if (kind == '\\') {
                const bool fits = previous == ' '   ? DropBreak(oldSide) && DropBreak(newSide)
                                  : previous == '-' ? DropBreak(oldSide)
                                  : previous == '+' ? DropBreak(newSide)
                                                    : false;
                if (!fits)
                    return std::nullopt;
                continue;
            }
            if (kind == ' ' || kind == '-')
                oldSide.push_back(body);
            if (kind == ' ' || kind == '+')
                newSide.push_back(body);
            if (kind != ' ' && kind != '-' && kind != '+')
                return std::nullopt;
            previous = kind;
        }
        if (oldSide.size() != oldCount)
            return std::nullopt;
        // A hunk that only adds to an empty file starts at 0.
        const std::size_t first = oldCount == 0 ? oldStart : oldStart - 1;
        if (first < copied || first + oldSide.size() > old.size())
            return std::nullopt;
        for (; copied < first; ++copied)
            out += old[copied];
        for (const std::string& line : oldSide)
            if (old[copied++] != line)
                return std::nullopt;
        for (const std::string& line : newSide)
            out += line;
    }
    for (; copied < old.size(); ++copied)
        out += old[copied];
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the context; the old and new bytes follow,
    // cut at the first 0xFF.
    const int context = data[0] % 5;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = rest.find('\xFF');
    const std::string_view oldBytes = rest.substr(0, cut);
    const std::string_view newBytes = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    const std::string patch = UnifiedDiff("file.txt", oldBytes, newBytes, context);
    FUZZ_CHECK(patch.empty() == (oldBytes == newBytes));
    if (patch.empty())
        return 0;
    const std::optional<std::string> applied = Apply(patch, oldBytes);
    FUZZ_CHECK(applied.has_value());
    FUZZ_CHECK(*applied == newBytes);
    return 0;
}
