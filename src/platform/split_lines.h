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

// The lines each followed by CR LF, the last one too: the text SplitLines
// cuts back into the same lines when none of them holds a line break or a
// zero character.
std::u16string JoinLines(const std::vector<std::u16string>& lines);

}  // namespace sorvane
