// What the next start does with a rewrite in place that was cut short: it
// puts the original back only where that is provably right, and otherwise
// keeps the original for the user, says so once, and touches nothing.
#include "text/error.h"
#include "files/rewrite.h"
#include "text/text.h"
#include "support/cut_short.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace sorvane {
namespace {

using testing::CutShortInPlace;
using testing::Exists;
using testing::ReadBytes;
using testing::TempDir;

// A text of several blocks, and a new content that differs all along it.
std::string Lines(const std::string& word, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += word + " line " + std::to_string(i) + "\n";
    return text;
}

// `name` in `dir`, holding `original` and with a second name (which makes a
// rewrite go in place), as a rewrite to `replaced` cut short after `written`
// bytes left it, its recovery copy in dir/recovery. Returns its path.
std::string CutShortLinked(const TempDir& dir, const std::string& name, const std::string& original,
                           const std::string& replaced, std::size_t written)
{
    const std::string file = dir.Write(name, original);
    std::filesystem::create_hard_link(file, dir / "second-name");
    CutShortInPlace(file, replaced, written, dir / "recovery");
    return file;
}

enum class After { Nothing, NameIsALink, SavedInPlace, SavedByRename, CopyCutShort, FileDeleted, WriteHadEnded };

struct RecoveryRow {
    const char* name;
    After after;
    bool restored;   // the original is put back
    bool kept;       // reported as kept, the copy left for the user
    bool waiting;    // reported as out of reach, the recovery copy left for a later start
};

class RecoveryTest : public ::testing::TestWithParam<RecoveryRow> {
protected:
    TempDir dir;
    const std::string original = Lines("cat", 20000);  // about 300 KB
    const std::string replaced = Lines("a much longer dog", 20000);

    std::string Recovery() const { return dir / "recovery"; }
    std::string File() const { return dir / "a.txt"; }
    std::vector<std::string> Copies() const
    {
        std::vector<std::string> names;
        if (Exists(Recovery()))
            for (const auto& entry : std::filesystem::directory_iterator(Recovery()))
                names.push_back(entry.path().string());
        return names;
    }
    WriteSetup Setup() const { return WriteSetup{FromNativePath(Recovery())}; }
};

TEST_P(RecoveryTest, PutsBackOnlyWhatTheCutShortRewriteLeft)
{
    const RecoveryRow& row = GetParam();
    dir.Write("a.txt", original);
    std::filesystem::create_hard_link(File(), dir / "second-name");
    const bool whole = row.after == After::WriteHadEnded;
    CutShortInPlace(File(), replaced, whole ? replaced.size() : 100000, Recovery());
    ASSERT_EQ(Copies().size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(Recovery().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(Copies()[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string elsewhere = dir.Write("elsewhere.txt", "someone else's file\n");
    const std::string before = ReadBytes(File());
    std::string expected = original;
    switch (row.after) {
    case After::Nothing:
        break;
    case After::NameIsALink:
        std::filesystem::remove(File());
        std::filesystem::create_symlink(elsewhere, File());
        expected = "someone else's file\n";
        break;
    case After::SavedInPlace: {
        expected = before;
        expected[200000] = '!';
        dir.Write("a.txt", expected);  // the same file, one byte changed far from the cut
        break;
    }
    case After::SavedByRename:
        expected = "newer work\n";
        dir.Write("saved.tmp", expected);
        std::filesystem::rename(dir / "saved.tmp", File());
        break;
    case After::CopyCutShort:
        expected = before;
        ASSERT_EQ(::truncate(Copies()[0].c_str(), 999), 0);
        break;
    case After::FileDeleted:
        std::filesystem::remove(File());
        std::filesystem::remove(dir / "second-name");
        break;
    case After::WriteHadEnded:
        expected = replaced;
        break;
    }

    const RecoveryReport report = RecoverInterruptedRewrites(Setup());
    EXPECT_EQ(report.restored.size(), row.restored ? 1u : 0u);
    EXPECT_EQ(report.kept.size(), row.kept ? 1u : 0u);
    EXPECT_EQ(report.waiting.size(), row.waiting ? 1u : 0u);
    EXPECT_TRUE(report.refused.empty());
    if (row.after != After::FileDeleted) {
        EXPECT_EQ(ReadBytes(File()), expected);
    }
    EXPECT_EQ(ReadBytes(elsewhere), "someone else's file\n");
    if (row.waiting) {
        ASSERT_EQ(Copies().size(), 1u) << "the only copy of the original is never removed on a guess";
        EXPECT_EQ(FromNativePath(Copies()[0]), report.waiting[0].copy);
        EXPECT_EQ(ReadBytes(Copies()[0]).substr(0, original.size()), original);
    } else if (row.kept) {
        ASSERT_EQ(Copies().size(), 1u);
        EXPECT_EQ(FromNativePath(Copies()[0]), report.kept[0].copy);
        EXPECT_FALSE(report.kept[0].reason.empty());
        if (row.after != After::CopyCutShort) {
            EXPECT_EQ(ReadBytes(Copies()[0]), original) << "kept as the plain original";
        }
    } else {
        EXPECT_FALSE(Exists(Recovery())) << "an empty recovery folder does not stay";
    }

    // Said once: the next start has nothing to say and changes nothing.
    const RecoveryReport again = RecoverInterruptedRewrites(Setup());
    EXPECT_TRUE(again.restored.empty() && again.kept.empty() && again.waiting.empty() && again.refused.empty());
    if (row.after != After::FileDeleted) {
        EXPECT_EQ(ReadBytes(File()), expected);
    }
}

const RecoveryRow kRecoveryRows[] = {
    {"cut_short_is_put_back", After::Nothing, true, false, false},
    {"name_now_a_link_is_not_followed", After::NameIsALink, false, true, false},
    {"file_saved_again_in_place_is_kept", After::SavedInPlace, false, true, false},
    {"file_saved_again_by_rename_is_kept", After::SavedByRename, false, true, false},
    {"truncated_copy_is_not_applied", After::CopyCutShort, false, true, false},
    {"deleted_file_keeps_its_copy_and_is_reported_once", After::FileDeleted, false, false, true},
    {"finished_write_stays_new", After::WriteHadEnded, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, RecoveryTest, ::testing::ValuesIn(kRecoveryRows),
                         [](const auto& row) { return std::string(row.param.name); });

// A save of the same length after a cut-short run: the user's edit is kept
// wherever it falls, byte for byte, and only an untouched cut-short state is
// put back.
struct SameSizeRow {
    const char* name;
    std::size_t cut;     // bytes of the new content the rewrite had written
    long editAt;         // where the user's save changes one byte; < 0 for no save
    bool restored;
    bool shorter = false;  // the new content shorter than the original
};

class SameSizeSave : public ::testing::TestWithParam<SameSizeRow> {
protected:
    TempDir dir;
    const std::string original = Lines("cat", 20000);  // about 300 KB
    const std::string replaced = GetParam().shorter ? Lines("ox", 20000) : Lines("a much longer dog", 20000);
};

TEST_P(SameSizeSave, KeepsTheUsersEditWhereverItFalls)
{
    const SameSizeRow& row = GetParam();
    const std::string file = CutShortLinked(dir, "a.txt", original, replaced, row.cut);
    std::string saved = ReadBytes(file);
    if (row.editAt >= 0) {
        ASSERT_LT(static_cast<std::size_t>(row.editAt), saved.size());
        saved[static_cast<std::size_t>(row.editAt)] ^= 0x20;  // a letter's case, as an edit would
        dir.Write("a.txt", saved);
    }
    const RecoveryReport report = RecoverInterruptedRewrites(WriteSetup{dir.u16("recovery")});
    EXPECT_EQ(report.restored.size(), row.restored ? 1u : 0u);
    EXPECT_EQ(report.kept.size(), row.restored ? 0u : 1u);
    EXPECT_EQ(ReadBytes(file), row.restored ? original : saved);
}

const SameSizeRow kSameSizeRows[] = {
    {"untouched_cut_at_100", 100, -1, true},
    {"untouched_cut_in_a_later_block", 200000, -1, true},
    {"edit_at_the_start", 100, 0, false},
    {"edit_just_before_the_cut", 100, 99, false},
    {"edit_just_after_the_cut", 100, 101, false},
    {"edit_in_the_cuts_block", 100, 40000, false},
    {"edit_far_from_the_cut", 100, 250000, false},
    {"edit_at_the_start_of_a_file_not_yet_written", 0, 0, false},
    {"edit_past_the_original_in_a_longer_cut", 400000, 350000, false},
    {"edit_at_the_end_of_a_longer_cut", 400000, 399999, false},
    {"untouched_longer_cut", 400000, -1, true},
    {"shorter_untouched_cut_at_100", 100, -1, true, true},
    // Every byte of the shorter content written, the cut to its length not yet made.
    {"shorter_written_not_yet_cut", Lines("ox", 20000).size(), -1, true, true},
    {"shorter_edit_in_the_original_tail", Lines("ox", 20000).size(), 280000, false, true},
    {"shorter_edit_in_the_new_part", Lines("ox", 20000).size(), 1000, false, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, SameSizeSave, ::testing::ValuesIn(kSameSizeRows),
                         [](const auto& row) { return std::string(row.param.name); });

// A file out of reach at start (its folder renamed, or a file where its
// folder was, as a disk not mounted leaves the mount point) keeps its copy,
// is reported once, and is put back by the start that finds it again.
struct ReachRow {
    const char* name;
    bool folderBecomesAFile;
};

class OutOfReach : public ::testing::TestWithParam<ReachRow> {};

TEST_P(OutOfReach, KeepsTheCopyUntilTheFileIsBack)
{
    TempDir dir;
    const std::string original = Lines("cat", 20000);
    const std::string file = CutShortLinked(dir, "mnt/a.txt", original, Lines("dog", 20000), 100000);
    const WriteSetup setup{dir.u16("recovery")};

    std::filesystem::rename(dir / "mnt", dir / "mnt.away");
    if (GetParam().folderBecomesAFile)
        dir.Write("mnt", "");
    const RecoveryReport away = RecoverInterruptedRewrites(setup);
    ASSERT_EQ(away.waiting.size(), 1u);
    EXPECT_TRUE(away.restored.empty() && away.kept.empty());
    EXPECT_EQ(away.waiting[0].path, FromNativePath(file));
    EXPECT_TRUE(Exists(ToNativePath(away.waiting[0].copy)));
    const RecoveryReport again = RecoverInterruptedRewrites(setup);
    EXPECT_TRUE(again.waiting.empty() && again.restored.empty() && again.kept.empty()) << "said once";

    std::filesystem::remove(dir / "mnt");
    std::filesystem::rename(dir / "mnt.away", dir / "mnt");
    const RecoveryReport back = RecoverInterruptedRewrites(setup);
    ASSERT_EQ(back.restored.size(), 1u);
    EXPECT_EQ(ReadBytes(file), original);
    EXPECT_FALSE(Exists(dir / "recovery"));
}

INSTANTIATE_TEST_SUITE_P(Rows, OutOfReach,
                         ::testing::Values(ReachRow{"folder_renamed", false}, ReachRow{"mount_gone", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// Two instances at once, driven at the moment one has proven a file half
// written and is about to put it back.
class PutBackRace : public ::testing::Test {
protected:
    TempDir dir;
    const std::string original = Lines("cat", 20000);
    std::string file;

    void SetUp() override
    {
        file = CutShortLinked(dir, "a.txt", original, Lines("dog", 20000), 100000);
    }
    WriteSetup Plain() const { return WriteSetup{dir.u16("recovery")}; }
};

struct AtPutBack {
    std::function<void()> action;
    static void Hook(WriteStep step, void* context)
    {
        if (step == WriteStep::PutBackChecked)
            static_cast<AtPutBack*>(context)->action();
    }
};

TEST_F(PutBackRace, RunStartedDuringAPutBackLeavesTheFileAlone)
{
    const std::string half = ReadBytes(file);
    bool ran = false;
    AtPutBack other{[&] {
        ran = true;
        // The other instance starts: the copy is held, so it settles nothing...
        const RecoveryReport report = RecoverInterruptedRewrites(Plain());
        EXPECT_TRUE(report.restored.empty() && report.kept.empty() && report.waiting.empty());
        ASSERT_EQ(report.held.size(), 1u);
        EXPECT_EQ(report.held[0].path, FromNativePath(file));
        // ...and its run does not touch the file.
        WriteSetup run = Plain();
        run.heldElsewhere = std::make_shared<std::vector<FileIdentity>>(
            std::vector<FileIdentity>{report.held[0].identity});
        try {
            FileLock lock(FromNativePath(file), std::chrono::milliseconds(0), run);
            ADD_FAILURE() << "the run took a file another instance is putting back";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), kHeldByAnotherInstance);
        }
        EXPECT_EQ(ReadBytes(file), half);
    }};
    WriteSetup setup = Plain();
    setup.stepHook = AtPutBack::Hook;
    setup.stepContext = &other;
    const RecoveryReport report = RecoverInterruptedRewrites(setup);
    EXPECT_TRUE(ran);
    EXPECT_EQ(report.restored.size(), 1u);
    EXPECT_EQ(ReadBytes(file), original);
}

TEST_F(PutBackRace, FileARunHoldsIsLeftForALaterStart)
{
    const std::string half = ReadBytes(file);
    {
        FileLock running(FromNativePath(file), std::chrono::milliseconds(0), Plain());
        const RecoveryReport report = RecoverInterruptedRewrites(Plain());
        EXPECT_TRUE(report.restored.empty() && report.kept.empty() && report.waiting.empty());
        EXPECT_EQ(report.held.size(), 1u);
        EXPECT_EQ(ReadBytes(file), half);
    }
    EXPECT_EQ(RecoverInterruptedRewrites(Plain()).restored.size(), 1u);
    EXPECT_EQ(ReadBytes(file), original);
}

TEST_F(PutBackRace, SaveBetweenTheProofAndThePutBackIsKept)
{
    AtPutBack save{[&] { dir.Write("a.txt", "the user's newer work\n"); }};
    WriteSetup setup = Plain();
    setup.stepHook = AtPutBack::Hook;
    setup.stepContext = &save;
    const RecoveryReport report = RecoverInterruptedRewrites(setup);
    EXPECT_TRUE(report.restored.empty());
    EXPECT_EQ(report.kept.size(), 1u);
    EXPECT_EQ(ReadBytes(file), "the user's newer work\n");
}

TEST(RecoveryFolder, IsNotMadeWhenNothingNeedsIt)
{
    TempDir dir;
    const RecoveryReport report = RecoverInterruptedRewrites(WriteSetup{dir.u16("recovery")});
    EXPECT_TRUE(report.refused.empty());
    EXPECT_FALSE(Exists(dir / "recovery"));
}

TEST(RecoveryFolder, OpenToOthersIsRefusedAndLeftAlone)
{
    TempDir dir;
    CutShortLinked(dir, "a.txt", Lines("cat", 100), Lines("dog", 100), 10);
    const std::string half = ReadBytes(dir / "a.txt");
    ASSERT_EQ(::chmod((dir / "recovery").c_str(), 0777), 0);
    const RecoveryReport report = RecoverInterruptedRewrites(WriteSetup{dir.u16("recovery")});
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_NE(report.refused[0].find(u"is not this user's alone"), std::u16string::npos);
    EXPECT_TRUE(report.restored.empty());
    EXPECT_EQ(ReadBytes(dir / "a.txt"), half);
    EXPECT_TRUE(RecoverInterruptedRewrites(WriteSetup{dir.u16("recovery")}).refused.empty()) << "said once";
    // Set right, the copy is settled and the record of what was said goes.
    ASSERT_EQ(::chmod((dir / "recovery").c_str(), 0700), 0);
    EXPECT_EQ(RecoverInterruptedRewrites(WriteSetup{dir.u16("recovery")}).restored.size(), 1u);
    EXPECT_EQ(ReadBytes(dir / "a.txt"), Lines("cat", 100));
    EXPECT_FALSE(Exists(dir / "recovery.refused"));
}

TEST(RecoveryFolder, CopyOpenToOthersIsNamedAndLeftAlone)
{
    TempDir dir;
    CutShortLinked(dir, "a.txt", Lines("cat", 100), Lines("dog", 100), 10);
    std::string copy;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "recovery"))
        copy = entry.path().string();
    ASSERT_EQ(::chmod(copy.c_str(), 0644), 0);
    const RecoveryReport report = RecoverInterruptedRewrites(WriteSetup{dir.u16("recovery")});
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].rfind(u"The recovery copy " + FromNativePath(copy) + u" is not this user's alone", 0), 0u)
        << ToUtf8(report.refused[0]);
    EXPECT_TRUE(Exists(copy));
}

TEST(RecoveryFolder, ThatIsALinkIsNamedInTheMessage)
{
    TempDir dir;
    dir.MakeFolder("elsewhere");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "recovery");
    const RecoveryReport report = RecoverInterruptedRewrites(WriteSetup{dir.u16("recovery")});
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_NE(report.refused[0].find(dir.u16("recovery")), std::u16string::npos);
    EXPECT_NE(report.refused[0].find(u"symbolic link"), std::u16string::npos);
}

}  // namespace
}  // namespace sorvane
