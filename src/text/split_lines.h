#pragma once
// The one rule by which a text is cut into lines: list files, the clipboard
// and the command line's list all go through it, so a path reads the same
// whichever way it arrives; and the one way lines are joined into a text.
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// CR LF, a lone LF and a lone CR each end a line; LF CR ends a line and then
// an empty one. A line break at the very end adds no empty line, and a zero
// character ends the text (whatever follows it is dropped).
std::vector<std::u16string> SplitLines(std::u16string_view text);

// Calls `line(piece)` for each line of `text` by the rule of SplitLines, in
// order; for a text of code units or of bytes in which every CR, LF and zero
// byte stands for that character.
template <typename Char, typename Line>
void ForEachLine(std::basic_string_view<Char> text, Line&& line)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    // The test sits at the start of a line, not after the break: that is what
    // makes a final break add no empty line while "\n\n" still gives one.
    while (i < n && text[i] != Char('\0')) {
        const std::size_t start = i;
        while (i < n && text[i] != Char('\r') && text[i] != Char('\n') && text[i] != Char('\0'))
            ++i;
        line(text.substr(start, i - start));
        if (i < n && text[i] == Char('\r'))
            ++i;
        if (i < n && text[i] == Char('\n'))
            ++i;
    }
}

// Whether a text whose lines end in LF or CR LF also holds a lone CR with
// more text after it, up to its first zero character: by the rule of
// SplitLines that CR ends a line too, so a name holding one (which a file
// name may) would be cut in two. A text that ends its lines with lone CRs
// throughout holds no LF; a lone CR at the very end cuts nothing.
template <typename Char>
bool HasLoneCarriageReturnAmongLineFeeds(std::basic_string_view<Char> text)
{
    text = text.substr(0, text.find(Char('\0')));
    if (text.find(Char('\n')) == std::basic_string_view<Char>::npos)
        return false;
    for (std::size_t at = text.find(Char('\r')); at != std::basic_string_view<Char>::npos;
         at = text.find(Char('\r'), at + 1)) {
        if (at + 1 != text.size() && text[at + 1] != Char('\n'))
            return true;
    }
    return false;
}

// The lines each followed by CR LF, the last one too: the text SplitLines
// cuts back into the same lines when none of them holds a line break or a
// zero character.
std::u16string JoinLines(const std::vector<std::u16string>& lines);

}  // namespace sorvane
