#pragma once
// A rewrite in place that dies halfway, as a run killed at the worst moment
// would leave it: the recovery copy written, the file holding the first
// `written` bytes of its new content over the old.
#include <string>

namespace sorvane::testing {

// `path` must have a second hard link (that makes the rewrite go in place).
// The rewrite runs in a child process, with `recoveryFolder` as its recovery
// folder, and the child dies at that moment without cleaning up.
void CutShortInPlace(const std::string& path, const std::string& newBytes, std::size_t written,
                     const std::string& recoveryFolder);

}  // namespace sorvane::testing
