#pragma once
// Parts of a path, over the separator rules of a platform: on Windows "\" and
// "/" with a drive colon, here "/" alone. Both rule sets are available so the
// rules can be tested side by side.
#include <string>
#include <string_view>

namespace sorvane {

struct PathRules {
    bool backslashSeparates;  // "\" is a separator (and "/" too)
    bool driveColon;          // ":" ends a drive part
};

inline constexpr PathRules kWindowsPathRules{true, true};
inline constexpr PathRules kPosixPathRules{false, false};
const PathRules& NativePathRules();

// "$filedir": the folder part without its last separator unless that follows a colon or another separator.
std::u16string FileDirOf(std::u16string_view path, const PathRules& rules);
// "$filename": everything after the last separator or drive colon.
std::u16string FileNameOf(std::u16string_view path, const PathRules& rules);
// "$file": FileNameWithoutExt.
std::u16string FileNameWithoutExt(std::u16string_view path, const PathRules& rules);
// "$fileext": ExtWithoutDot.
std::u16string ExtWithoutDot(std::u16string_view path, const PathRules& rules);

// Folder part up to and including the last separator, name without its last
// extension, last extension with its dot (for numbered backup names).
struct PathSplit {
    std::u16string folder;
    std::u16string stem;
    std::u16string extension;
};
PathSplit SplitForNumbering(std::u16string_view path, const PathRules& rules);

}  // namespace sorvane
