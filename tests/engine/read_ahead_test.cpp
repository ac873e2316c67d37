// The read-ahead of the next file: a read that went ahead of a write to the
// same file is done again.
#include "engine/read_ahead.h"
#include "files/fileio.h"
#include "files/rewrite.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace sorvane {
namespace {

using testing::TempDir;

// Tells which files the worker has read: a test acts on the disk only once
// the read it means to outrun has happened.
class ReadSignal : public TextPreparer {
public:
    void Prepare(const std::u16string& path, FileText&, const OpenedFile&) override
    {
        std::lock_guard lock(mutex_);
        read_.push_back(path);
        changed_.notify_all();
    }
    // False when the worker has not read `path` within the deadline.
    bool WaitFor(const std::u16string& path)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return std::find(read_.begin(), read_.end(), path) != read_.end(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::u16string> read_;
};

class ReadAheadTest : public ::testing::Test {
protected:
    TempDir dir;
    ReadSignal* signal = new ReadSignal;  // owned by the read-ahead
    ReadAhead ahead{ReadAhead::kDepth, ReadAhead::kBudgetUnits, false, nullptr,
                    ReadAheadPreparers{std::unique_ptr<TextPreparer>(signal), nullptr}};

    // Has the worker read every path queued so far, failed reads too: it
    // reads in order, so a marker queued last and read says so. The marker
    // is taken again before the caller's next Take.
    [[nodiscard]] std::u16string ReadQueued()
    {
        const std::u16string marker = FromNativePath(dir.Write("marker-" + std::to_string(markers_++), "m"));
        ahead.Start(marker);
        EXPECT_TRUE(signal->WaitFor(marker)) << "the read-ahead read nothing within the deadline";
        return marker;
    }

    // Reads `name` ahead, then lets `change` write to the disk before the text is taken.
    template <typename Change>
    std::u16string ReadAheadThen(const std::string& name, Change change, bool tellWhatWasWritten)
    {
        const std::u16string path = dir.u16(name);
        ahead.Start(path);
        const std::u16string marker = ReadQueued();
        const std::optional<FileIdentity> written = change();
        if (tellWhatWasWritten)
            ahead.NoteWrite(written);
        std::u16string text = ahead.Take(path).text;
        ahead.Take(marker);
        return text;
    }

private:
    int markers_ = 0;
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
    (void)ReadQueued();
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
