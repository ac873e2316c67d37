/*
 * Leaves a file as a rewrite in place would if the process died halfway. A forked child runs a
 * PendingRewrite whose WriteSetup hook, on WriteStep::InPlaceBegun, writes the first `written`
 * bytes of the new content over the file itself and calls _exit, so nothing is cleaned up. The
 * parent waits and requires exit code 42, which the hook uses to show it ran and its write
 * succeeded. Code 1 means the hook's own write failed, and 2 means Commit returned or threw
 * without reaching the hook.
 */
#include "support/cut_short.h"

#include "files/rewrite.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvane::testing {
namespace {

// Passed to the hook through the void* context; it lives on the child's stack until _exit.
struct CutShort {
    std::string path;
    std::string bytes;
    std::size_t written;
};

void DieHalfway(WriteStep step, void* context)
{
    if (step != WriteStep::InPlaceBegun)
        return;
    const auto* cut = static_cast<const CutShort*>(context);
    const int fd = ::open(cut->path.c_str(), O_WRONLY);
    // Writing at offset 0 puts bytes [0, written) of the new content in place while the rest of
    // the file keeps its old bytes.
    const bool ok = fd >= 0 && ::pwrite(fd, cut->bytes.data(), cut->written, 0) == static_cast<ssize_t>(cut->written);
    ::_exit(ok ? 42 : 1);
}

}  // namespace

void CutShortInPlace(const std::string& path, const std::string& newBytes, std::size_t written,
                     const std::string& recoveryFolder)
{
    // A child process is needed because _exit ends the whole process, which would otherwise take
    // the test runner with it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CutShort cut{path, newBytes, written};
        const WriteSetup setup{FromNativePath(recoveryFolder), DieHalfway, &cut};
        try {
            PendingRewrite(FromNativePath(path), newBytes, setup).Commit(std::nullopt);
        } catch (...) {
        }
        ::_exit(2);  // the rewrite did not go in place
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << "the rewrite did not die where it should";
}

}  // namespace sorvane::testing
