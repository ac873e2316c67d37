// The dynamic variables over any file's path: expanding never fails, a text
// without '$' stays as it is, and in a path without '$' "$fullfilename"
// is the path itself, "$filedir" one of its beginnings and "$filename" one
// of its ends, without a folder separator.
#include "engine/dynvars.h"
#include "fuzz_target.h"

#include <string>

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte: case-sensitive or not; then the path and a text, two
    // bytes a unit, cut at the first 0xFFFF unit.
    ReplaceContext context;
    context.options.caseSensitive = (data[0] & 1) != 0;
    const auto [path, text] = CutAtFirstFFFF(UnitsOf(data + 1, size - 1));

    const std::u16string expanded = ExpandDynamicVariables(context, text, path);
    if (text.find(u'$') == std::u16string::npos)
        FUZZ_CHECK(expanded == text);
    if (path.find(u'$') == std::u16string::npos) {
        FUZZ_CHECK(ExpandDynamicVariables(context, u"$fullfilename", path) == path);
        const std::u16string folder = ExpandDynamicVariables(context, u"$filedir", path);
        const std::u16string name = ExpandDynamicVariables(context, u"$filename", path);
        FUZZ_CHECK(path.starts_with(folder));
        FUZZ_CHECK(path.ends_with(name));
        FUZZ_CHECK(name.find(u'/') == std::u16string::npos);
    }
    return 0;
}
