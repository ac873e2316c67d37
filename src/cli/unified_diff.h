#pragma once
// Unified diffs of a file's bytes, as `patch -p0` and `git apply` read them.
#include <string>
#include <string_view>

namespace sorvane {

// The path as a patch header names it: unchanged when it holds nothing a
// patch reader would split or misread, otherwise in double quotes with C
// escapes (octal for bytes that are not printable ASCII or not UTF-8).
std::string PatchPathLabel(std::string_view nativePath);

// A unified diff that turns `oldBytes` into `newBytes`: "--- label" and
// "+++ label", then hunks with `context` lines around each change. Lines end
// at LF; a CR before it belongs to the line, so the patch restores every
// byte. A last line without LF is followed by "\ No newline at end of file".
// Empty when the two are equal.
std::string UnifiedDiff(std::string_view label, std::string_view oldBytes, std::string_view newBytes,
                        int context = 3);

}  // namespace sorvane
