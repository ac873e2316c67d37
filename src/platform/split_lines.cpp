#include "platform/split_lines.h"

namespace sorvane {

std::vector<std::u16string> SplitLines(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // The test sits at the start of a line, not after the break: that is what
    // makes a final break add no empty line while "\n\n" still gives one.
    while (i < n && text[i] != u'\0') {
        const std::size_t start = i;
        while (i < n && text[i] != u'\r' && text[i] != u'\n' && text[i] != u'\0')
            ++i;
        lines.emplace_back(text.substr(start, i - start));
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
    }
    return lines;
}

std::u16string JoinLines(const std::vector<std::u16string>& lines)
{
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
