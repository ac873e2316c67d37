/*
 * Splits a text into lines by ForEachLine's rule and joins lines back, each followed by CR LF.
 */
#include "text/split_lines.h"

namespace sorvane {

std::vector<std::u16string> SplitLines(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    ForEachLine(text, [&lines](std::u16string_view line) { lines.emplace_back(line); });
    return lines;
}

std::u16string JoinLines(const std::vector<std::u16string>& lines)
{
    // Two more units per line for its CR LF: lines "a" and "bc" reserve 7.
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::u16string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

}  // namespace sorvane
