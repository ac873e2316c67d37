// Descriptors closed on threads of their own.
#include "platform/fd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace sorvane::fd_detail {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(BackgroundCloser, EverythingHandedOverIsClosedWhenItEnds)
{
    // More than it keeps waiting at once: the rest the caller closes itself.
    std::vector<int> handed;
    {
        BackgroundCloser closer;
        for (std::size_t i = 0; i != BackgroundCloser::kPending + 8; ++i) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ::close(ends[1]);
            handed.push_back(ends[0]);
            closer.Close(Fd(ends[0]));
        }
        closer.Close(Fd());  // none: nothing to do
    }
    for (const int fd : handed)
        EXPECT_FALSE(IsOpen(fd)) << fd;
}

}  // namespace
}  // namespace sorvane::fd_detail
