// Descriptors closed on threads of their own, and read to their end.
#include "files/fd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace sorvane {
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

TEST(ReadSizedFile, StopsAtTheSizeGivenOrTheEndWhicheverComesFirst)
{
    // What a pipe holds is what one read brings, as a regular file's does.
    struct Row {
        std::string written;
        std::size_t size;
        std::string read;
    };
    for (const Row& row : {Row{"abcdef", 6, "abcdef"}, Row{"abcdef", 3, "abcdef"}, Row{"abc", 6, "abc"},
                           Row{"", 0, ""}, Row{"abc", 0, "abc"}}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(::write(ends[1], row.written.data(), row.written.size()),
                  static_cast<ssize_t>(row.written.size()));
        ::close(ends[1]);
        EXPECT_EQ(ReadSizedFile(ends[0], row.size), row.read) << row.written << " of size " << row.size;
        ::close(ends[0]);
    }
    // Once the size was read, the read that would only find the end is not made.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "abc", 3), 3);
    EXPECT_EQ(ReadSizedFile(ends[0], 3), "abc") << "it would wait for more with the pipe still open";
    ::close(ends[1]);
    ::close(ends[0]);
}

}  // namespace
}  // namespace sorvane
