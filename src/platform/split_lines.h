#pragma once
// The one rule by which a text is cut into lines: list files, the clipboard
// and the command line's list all go through it, so a path reads the same
// whichever way it arrives.
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// CR LF, a lone LF and a lone CR each end a line; LF CR ends a line and then
// an empty one. A line break at the very end adds no empty line, and a zero
// character ends the text (whatever follows it is dropped).
std::vector<std::u16string> SplitLines(std::u16string_view text);

}  // namespace sorvane
