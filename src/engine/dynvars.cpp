#include "engine/dynvars.h"

#include <utility>

namespace sorvane {

std::u16string DynamicVariablesHint()
{
    return u"$fullfilename\r$filedir\r$fileext\r$filename\r$file";
}

std::u16string ExpandDynamicVariables(ReplaceContext& context, const std::u16string& text, const std::u16string& path,
                                      const PathRules& rules)
{
    // "$file" begins three of the other names, so it must come last; each
    // step works on the result of the one before. Going through ReplaceStr
    // makes the names follow the mode: found in plain mode only, and in any
    // case when Case Sensitive is off.
    const std::pair<std::u16string, std::u16string> variables[] = {
        {u"$fullfilename", path},
        {u"$filedir", FileDirOf(path, rules)},
        {u"$fileext", ExtWithoutDot(path, rules)},
        {u"$filename", FileNameOf(path, rules)},
        {u"$file", FileNameWithoutExt(path, rules)},
    };
    std::u16string result = text;
    for (const auto& [name, value] : variables)
        result = ReplaceStr(context, result, name, value);
    return result;
}

}  // namespace sorvane
