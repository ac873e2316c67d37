#include "text/paths.h"

namespace sorvane {
namespace {

bool IsSeparator(char16_t c, const PathRules& rules)
{
    return c == u'/' || (rules.backslashSeparates && c == u'\\');
}

// A separator, or the colon that ends a drive part where drives exist.
bool IsDelimiter(char16_t c, const PathRules& rules)
{
    return IsSeparator(c, rules) || (rules.driveColon && c == u':');
}

// Index just past the last delimiter: where the file name starts.
size_t NameStart(std::u16string_view path, const PathRules& rules)
{
    for (size_t i = path.size(); i > 0; --i)
        if (IsDelimiter(path[i - 1], rules))
            return i;
    return 0;
}

}  // namespace

const PathRules& NativePathRules()
{
    return kPosixPathRules;
}

std::u16string FileDirOf(std::u16string_view path, const PathRules& rules)
{
    size_t end = NameStart(path, rules);
    // The last separator goes, unless it is all that is left of a root
    // (C:\, \, //): C:\x.txt gives C:\, C:\docs\a.txt gives C:\docs.
    if (end >= 2 && IsSeparator(path[end - 1], rules) && !IsDelimiter(path[end - 2], rules))
        --end;
    return std::u16string(path.substr(0, end));
}

std::u16string FileNameOf(std::u16string_view path, const PathRules& rules)
{
    return std::u16string(path.substr(NameStart(path, rules)));
}

std::u16string FileNameWithoutExt(std::u16string_view path, const PathRules& rules)
{
    const std::u16string name = FileNameOf(path, rules);
    if (name.size() < 2)
        return name;
    // A dot that ends the name does not start an extension: "file." stays whole.
    const size_t dot = name.rfind(u'.', name.size() - 2);
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string ExtWithoutDot(std::u16string_view path, const PathRules& rules)
{
    const std::u16string_view name = path.substr(NameStart(path, rules));
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return {};
    size_t start = dot + 1;
    while (start < name.size() && name[start] <= u' ')
        ++start;
    return std::u16string(name.substr(start));
}

PathSplit SplitForNumbering(std::u16string_view path, const PathRules& rules)
{
    const size_t nameStart = NameStart(path, rules);
    const std::u16string_view name = path.substr(nameStart);
    const size_t dot = name.rfind(u'.');
    PathSplit split;
    split.folder = std::u16string(path.substr(0, nameStart));
    split.stem = std::u16string(name.substr(0, dot));
    if (dot != std::u16string_view::npos)
        split.extension = std::u16string(name.substr(dot));
    return split;
}

}  // namespace sorvane
