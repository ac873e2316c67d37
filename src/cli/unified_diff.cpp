#include "cli/unified_diff.h"

#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sorvane {
namespace {

// Past this many inserted plus deleted lines a stretch without common unique
// lines is not searched for the shortest script; a walk down both sides
// pairs its lines instead, looking this far ahead to step over a change.
constexpr int kMaxEdits = 500;
constexpr int kLookAhead = 16;

// Lines end after each LF; a last line without one is a line of its own kind.
std::vector<std::string_view> SplitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < bytes.size();) {
        const size_t lf = bytes.find('\n', start);
        const size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
        lines.push_back(bytes.substr(start, next - start));
        start = next;
    }
    return lines;
}

// Gives each distinct line text a number, the same on both sides; returns
// how many there are. Open addressing on the lines' hashes.
int NumberLines(const std::vector<std::string_view>& oldLines, const std::vector<std::string_view>& newLines,
                std::vector<int>& a, std::vector<int>& b)
{
    size_t size = 16;
    while (size < 2 * (oldLines.size() + newLines.size()))
        size *= 2;
    struct Slot {
        uint32_t hash;
        int number;  // -1 when free
    };
    std::vector<Slot> slots(size, Slot{0, -1});
    std::vector<std::string_view> texts;  // by number
    const auto number = [&](const std::vector<std::string_view>& lines, std::vector<int>& numbers) {
        numbers.reserve(lines.size());
        for (std::string_view line : lines) {
            const auto hash = static_cast<uint32_t>(std::hash<std::string_view>{}(line));
            size_t at = hash & (size - 1);
            while (slots[at].number >= 0 && (slots[at].hash != hash || texts[slots[at].number] != line))
                at = (at + 1) & (size - 1);
            if (slots[at].number < 0) {
                slots[at] = {hash, static_cast<int>(texts.size())};
                texts.push_back(line);
            }
            numbers.push_back(slots[at].number);
        }
    };
    number(oldLines, a);
    number(newLines, b);
    return static_cast<int>(texts.size());
}

// Pairs equal lines of the two sides, leaving the rest marked as changed.
// Lines are compared as numbers, one per distinct text.
class LineMatcher {
public:
    LineMatcher(std::vector<int> a, std::vector<int> b, int distinct)
        : a_(std::move(a)),
          b_(std::move(b)),
          changedA_(a_.size(), true),
          changedB_(b_.size(), true),
          countA_(distinct),
          countB_(distinct),
          whereB_(distinct)
    {
        // A list of stretches rather than recursion: nesting can go deep.
        std::vector<Range> work{{0, static_cast<int>(a_.size()), 0, static_cast<int>(b_.size())}};
        while (!work.empty()) {
            Range r = work.back();
            work.pop_back();
            Split(r, work);
        }
    }
    const std::vector<bool>& changedA() const { return changedA_; }
    const std::vector<bool>& changedB() const { return changedB_; }

private:
    struct Range {
        int a0, a1, b0, b1;
    };

    void Pair(int i, int j) { changedA_[i] = changedB_[j] = false; }

    // Takes off the common ends, then splits the rest at the lines that occur
    // once on each side and keep their order; without such lines, Myers.
    void Split(Range r, std::vector<Range>& work)
    {
        while (r.a0 < r.a1 && r.b0 < r.b1 && a_[r.a0] == b_[r.b0])
            Pair(r.a0++, r.b0++);
        while (r.a0 < r.a1 && r.b0 < r.b1 && a_[r.a1 - 1] == b_[r.b1 - 1])
            Pair(--r.a1, --r.b1);
        if (r.a0 == r.a1 || r.b0 == r.b1)
            return;
        const std::vector<std::pair<int, int>> anchors = UniqueAnchors(r);
        if (anchors.empty()) {
            Myers(r);
            return;
        }
        int a = r.a0, b = r.b0;
        for (const auto& [i, j] : anchors) {
            Pair(i, j);
            work.push_back({a, i, b, j});
            a = i + 1;
            b = j + 1;
        }
        work.push_back({a, r.a1, b, r.b1});
    }

    // The longest run, in order on both sides, of lines unique to each side.
    std::vector<std::pair<int, int>> UniqueAnchors(const Range& r)
    {
        for (int i = r.a0; i < r.a1; ++i)
            ++countA_[a_[i]];
        for (int j = r.b0; j < r.b1; ++j) {
            ++countB_[b_[j]];
            whereB_[b_[j]] = j;
        }
        std::vector<std::pair<int, int>> unique;
        for (int i = r.a0; i < r.a1; ++i) {
            if (countA_[a_[i]] == 1 && countB_[a_[i]] == 1)
                unique.emplace_back(i, whereB_[a_[i]]);
        }
        for (int i = r.a0; i < r.a1; ++i)
            countA_[a_[i]] = 0;
        for (int j = r.b0; j < r.b1; ++j)
            countB_[b_[j]] = 0;

        // Patience sorting: tails[k] ends the best run of length k + 1.
        std::vector<int> tails, before(unique.size(), -1);
        for (int u = 0; u < static_cast<int>(unique.size()); ++u) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), unique[u].second,
                                             [&](int t, int j) { return unique[t].second < j; });
            if (at != tails.begin())
                before[u] = *(at - 1);
            if (at == tails.end())
                tails.push_back(u);
            else
                *at = u;
        }
        std::vector<std::pair<int, int>> run;
        for (int u = tails.empty() ? -1 : tails.back(); u >= 0; u = before[u])
            run.push_back(unique[u]);
        std::reverse(run.begin(), run.end());
        return run;
    }

    // Greedy shortest edit script, kept only when it needs few edits.
    void Myers(const Range& r)
    {
        const int n = r.a1 - r.a0, m = r.b1 - r.b0;
        const int maxD = std::min(n + m, kMaxEdits);
        const int offset = maxD + 1;
        std::vector<int> v(2 * maxD + 3, 0);
        std::vector<std::vector<int>> trace;
        for (int d = 0; d <= maxD; ++d) {
            trace.push_back(v);
            for (int k = -d; k <= d; k += 2) {
                const bool down = k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]);
                int x = down ? v[offset + k + 1] : v[offset + k - 1] + 1;
                while (x < n && x - k < m && a_[r.a0 + x] == b_[r.b0 + x - k])
                    ++x;
                v[offset + k] = x;
                if (k == n - m && x >= n) {
                    Backtrack(r, trace, d);
                    return;
                }
            }
        }
        Walk(r);
    }

    // Pairs equal lines in order, going down both sides at once; at a
    // difference, the nearest pair of equal lines ahead (the fewest lines
    // stepped over) carries on, and without one both lines count as changed.
    // Not the shortest script, but a short one for the usual replacement:
    // lines changed in place, some split or joined.
    void Walk(const Range& r)
    {
        int i = r.a0, j = r.b0;
        while (i < r.a1 && j < r.b1) {
            if (a_[i] == b_[j]) {
                Pair(i++, j++);
                continue;
            }
            bool resumed = false;
            for (int ahead = 1; ahead <= 2 * kLookAhead && !resumed; ++ahead) {
                for (int x = std::max(0, ahead - kLookAhead); x <= std::min(ahead, kLookAhead); ++x) {
                    const int y = ahead - x;
                    if (i + x < r.a1 && j + y < r.b1 && a_[i + x] == b_[j + y]) {
                        i += x;
                        j += y;
                        resumed = true;
                        break;
                    }
                }
            }
            if (!resumed) {
                ++i;
                ++j;
            }
        }
    }

    // Walks the script back from the end, pairing the lines of each snake.
    void Backtrack(const Range& r, const std::vector<std::vector<int>>& trace, int d)
    {
        const int offset = static_cast<int>(trace[0].size() - 1) / 2;
        int x = r.a1 - r.a0, y = r.b1 - r.b0;
        for (; d >= 0; --d) {
            int prevX = 0, prevY = 0, moveX = 0, moveY = 0;  // before and after the edit
            if (d > 0) {
                const std::vector<int>& v = trace[d];
                const int k = x - y;
                const bool down = k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]);
                const int prevK = down ? k + 1 : k - 1;
                prevX = v[offset + prevK];
                prevY = prevX - prevK;
                moveX = down ? prevX : prevX + 1;
                moveY = down ? prevY + 1 : prevY;
            }
            while (x > moveX && y > moveY)
                Pair(r.a0 + --x, r.b0 + --y);
            x = prevX;
            y = prevY;
        }
    }

    std::vector<int> a_, b_;
    std::vector<bool> changedA_, changedB_;
    std::vector<int> countA_, countB_, whereB_;
};

// A hunk header's range: the first line and the count, the count left out
// when it is one; an empty range starts at the line before it.
std::string HunkRange(int start, int count)
{
    if (count == 0)
        return std::to_string(start) + ",0";
    if (count == 1)
        return std::to_string(start + 1);
    return std::to_string(start + 1) + "," + std::to_string(count);
}

void AppendLine(std::string& out, char mark, std::string_view line)
{
    out += mark;
    out += line;
    if (line.empty() || line.back() != '\n')
        out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string PatchPathLabel(std::string_view nativePath)
{
    static constexpr std::string_view kEscaped = "\"\\\a\b\t\n\v\f\r", kLetters = "\"\\abtnvfr";
    std::string quoted = "\"";
    bool plain = true;
    for (size_t i = 0; i < nativePath.size();) {
        const unsigned char c = nativePath[i];
        if (const size_t utf8 = c >= 0x80 ? Utf8SequenceLength(nativePath.substr(i)) : 0) {
            quoted += nativePath.substr(i, utf8);
            i += utf8;
            continue;
        }
        ++i;
        const size_t escape = kEscaped.find(static_cast<char>(c));
        if (c > ' ' && c < 0x7F && escape == std::string_view::npos) {
            quoted += static_cast<char>(c);
            continue;
        }
        plain = false;
        if (escape != std::string_view::npos) {
            quoted += {'\\', kLetters[escape]};
        } else if (c == ' ') {
            quoted += ' ';
        } else {
            quoted += {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                       static_cast<char>('0' + (c & 7))};
        }
    }
    return plain ? std::string(nativePath) : quoted + '"';
}

std::string UnifiedDiff(std::string_view label, std::string_view oldBytes, std::string_view newBytes, int context)
{
    if (oldBytes == newBytes)
        return {};
    const std::vector<std::string_view> oldLines = SplitLines(oldBytes), newLines = SplitLines(newBytes);
    const int n = static_cast<int>(oldLines.size()), m = static_cast<int>(newLines.size());
    context = std::clamp(context, 0, std::max(n, m));
    std::vector<int> a, b;
    const int distinct = NumberLines(oldLines, newLines, a, b);
    const LineMatcher matcher(std::move(a), std::move(b), distinct);
    const std::vector<bool>& changedA = matcher.changedA();
    const std::vector<bool>& changedB = matcher.changedB();

    // Each block: old lines [a0, a1) replaced by new lines [b0, b1).
    struct Block {
        int a0, a1, b0, b1;
    };
    std::vector<Block> blocks;
    for (int i = 0, j = 0; i < n || j < m;) {
        if (i < n && j < m && !changedA[i] && !changedB[j]) {
            ++i, ++j;
            continue;
        }
        Block block{i, i, j, j};
        while (i < n && changedA[i])
            ++i;
        while (j < m && changedB[j])
            ++j;
        block.a1 = i;
        block.b1 = j;
        blocks.push_back(block);
    }

    std::string out = "--- " + std::string(label) + "\n+++ " + std::string(label) + "\n";
    for (size_t first = 0; first < blocks.size();) {
        // Blocks whose context would touch or overlap share a hunk.
        size_t last = first;
        while (last + 1 < blocks.size() && blocks[last + 1].a0 - blocks[last].a1 <= 2 * context)
            ++last;
        const int lead = std::min(context, blocks[first].a0);
        const int trail = std::min(context, n - blocks[last].a1);
        const int a0 = blocks[first].a0 - lead, a1 = blocks[last].a1 + trail;
        const int b0 = blocks[first].b0 - lead, b1 = blocks[last].b1 + trail;
        out += "@@ -" + HunkRange(a0, a1 - a0) + " +" + HunkRange(b0, b1 - b0) + " @@\n";
        int at = a0;
        for (size_t k = first; k <= last; ++k) {
            const Block& block = blocks[k];
            for (; at < block.a0; ++at)
                AppendLine(out, ' ', oldLines[at]);
            for (int i = block.a0; i < block.a1; ++i)
                AppendLine(out, '-', oldLines[i]);
            for (int j = block.b0; j < block.b1; ++j)
                AppendLine(out, '+', newLines[j]);
            at = block.a1;
        }
        for (; at < a1; ++at)
            AppendLine(out, ' ', oldLines[at]);
        first = last + 1;
    }
    return out;
}

}  // namespace sorvane
