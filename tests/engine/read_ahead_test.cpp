// The read-ahead of the next file: a read that went ahead of a write to the
// same file is done again.
#include "engine/read_ahead.h"
#include "platform/fileio.h"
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
        return ahead.Take(path, tellWhatWasWritten ? written : std::nullopt, std::nullopt).text;
    }
};

TEST_F(ReadAheadTest, FileReplacedByRenameUnderAnotherNameIsReadAgain)
{
    dir.Write("a.txt", "old\n");
    ASSERT_EQ(::symlink((dir / "a.txt").c_str(), (dir / "link.txt").c_str()), 0);
    const auto rewrite = [&] {
        const auto identity = IdentityOf(dir.u16("a.txt"));
        WriteFileReplacing(dir.u16("a.txt"), "new\r\n");
        return identity;
    };
    EXPECT_EQ(ReadAheadThen("link.txt", rewrite, true), u"new\r\n");
    WriteFileReplacing(dir.u16("a.txt"), "old\n");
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
    EXPECT_EQ(ahead.Take(dir.u16("b.txt"), std::nullopt, std::nullopt).text, u"b\r\n");
    EXPECT_EQ(ahead.Take(dir.u16("a.txt"), std::nullopt, std::nullopt).text, u"a\r\n");
    EXPECT_THROW(ahead.Take(dir.u16("missing.txt"), std::nullopt, std::nullopt), std::exception);
}

}  // namespace
}  // namespace sorvane
