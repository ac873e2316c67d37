// The read-ahead of the next file: a read that went ahead of a write to the
// same file is done again.
#include "engine/read_ahead.h"
#include "platform/fileio.h"
#include "platform/rewrite.h"
#include "platform/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace sorvane {
namespace {

using testing::TempDir;

class ReadAheadTest : public ::testing::Test {
protected:
    TempDir dir;
    ReadAhead ahead;

    // Reads `name` ahead, then lets `change` write to the disk before the text is taken.
    template <typename Change>
    std::u16string ReadAheadThen(const std::string& name, Change change, bool tellWhatWasWritten)
    {
        const std::u16string path = dir.u16(name);
        ahead.Start(path);
        ahead.Wait();
        const std::optional<FileIdentity> written = change();
        if (tellWhatWasWritten)
            ahead.NoteWrite(written);
        return ahead.Take(path).text;
    }
};

TEST_F(ReadAheadTest, FileReplacedByRenameUnderAnotherNameIsReadAgain)
{
    dir.Write("a.txt", "old\n");
    ASSERT_EQ(::symlink((dir / "a.txt").c_str(), (dir / "link.txt").c_str()), 0);
    const auto rewrite = [&] {
        const auto identity = IdentityOf(dir.u16("a.txt"));
        WriteFileReplacing(dir.u16("a.txt"), "new\r\n", WriteSetup{});
        return identity;
    };
    EXPECT_EQ(ReadAheadThen("link.txt", rewrite, true), u"new\r\n");
    WriteFileReplacing(dir.u16("a.txt"), "old\n", WriteSetup{});
    EXPECT_EQ(ReadAheadThen("link.txt", rewrite, false), u"old\r\n") << "the stale text shows what the hint prevents";
}

TEST_F(ReadAheadTest, FileAppendedInPlaceIsReadAgain)
{
    dir.Write("log.txt", "one\r\n");
    const auto append = [&] {
        dir.Write("log.txt", "one\r\ntwo\r\n");
        return IdentityOf(dir.u16("log.txt"));
    };
    EXPECT_EQ(ReadAheadThen("log.txt", append, true), u"one\r\ntwo\r\n");
    dir.Write("log.txt", "one\r\n");
    EXPECT_EQ(ReadAheadThen("log.txt", append, false), u"one\r\n") << "the stale text shows what the hint prevents";
}

TEST_F(ReadAheadTest, WritesOnlyMakeReadsOfTheSameFileStale)
{
    dir.Write("a.txt", "a1");
    dir.Write("b.txt", "b1");
    ahead.Start(dir.u16("a.txt"));
    ahead.Start(dir.u16("b.txt"));
    ahead.Wait();
    const auto a = IdentityOf(dir.u16("a.txt"));
    dir.Write("a.txt", "a2");
    dir.Write("b.txt", "b2");  // not noted: the read of b.txt stays as it was
    ahead.NoteWrite(a);
    EXPECT_EQ(ahead.Take(dir.u16("a.txt")).text, u"a2\r\n");
    EXPECT_EQ(ahead.Take(dir.u16("b.txt")).text, u"b1\r\n");
}

TEST_F(ReadAheadTest, ManyFilesComeBackInOrderWithinASmallBudget)
{
    ReadAhead small(4, 8);
    std::vector<std::u16string> paths;
    for (int i = 0; i < 50; ++i)
        paths.push_back(FromNativePath(dir.Write("f" + std::to_string(i), std::to_string(i))));
    std::size_t queued = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        for (queued = std::max(queued, i); queued < paths.size() && small.WantsMore(); ++queued)
            small.Start(paths[queued]);
        EXPECT_EQ(small.Take(paths[i]).text, Ascii16(std::to_string(i)) + u"\r\n");
    }
}

TEST_F(ReadAheadTest, FailedReadIsTriedAgainAtItsTurn)
{
    const auto create = [&] {
        dir.Write("later.txt", "here\n");
        return std::optional<FileIdentity>();
    };
    EXPECT_EQ(ReadAheadThen("later.txt", create, false), u"here\r\n");
}

TEST_F(ReadAheadTest, TakingAnotherPathReadsItDirectlyAndFailuresThrow)
{
    dir.Write("a.txt", "a");
    dir.Write("b.txt", "b");
    ahead.Start(dir.u16("a.txt"));
    EXPECT_EQ(ahead.Take(dir.u16("b.txt")).text, u"b\r\n");
    EXPECT_EQ(ahead.Take(dir.u16("a.txt")).text, u"a\r\n");
    EXPECT_THROW(ahead.Take(dir.u16("missing.txt")), std::exception);
}

}  // namespace
}  // namespace sorvane
