// What the next start does with a rewrite in place that was cut short: it
// puts the original back only where that is provably right, and otherwise
// keeps the original for the user, says so once, and touches nothing.
#include "platform/rewrite.h"
#include "platform/text.h"
#include "support/cut_short.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace sorvane {
namespace {

using testing::CutShortInPlace;
using testing::Exists;
using testing::ReadBytes;
using testing::TempDir;

// A text of several blocks, and a new content that differs all along it.
std::string Lines(const std::string& word, int count)
{
    // Each line carries its number, so no two lines are alike. With a count of 20000 the text is
    // long enough for a 100000-byte cut and a change at offset 200000 to land inside it.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += word + " line " + std::to_string(i) + "\n";
    return text;
}

// What happens between the interrupted rewrite and the next start; each value selects one branch
// of the switch in the test.
enum class After { Nothing, NameIsALink, SavedInPlace, SavedByRename, CopyCutShort, FileDeleted, WriteHadEnded };

// The three flags say which report list should hold exactly one entry; a row with all of them
// false expects every list to be empty.
struct RecoveryRow {
    const char* name;
    After after;
    bool restored;   // the original is put back
    bool kept;       // reported as kept, the copy left for the user
    bool gone;       // reported as gone
};

// Each test gets a fresh TempDir. Copies lists whatever is left in the recovery folder and is
// empty when that folder does not exist.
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
    // Recovery is pointed at the folder through its UTF-16 form, decoded from the native path
    // bytes.
    WriteSetup Setup() const { return WriteSetup{FromNativePath(Recovery())}; }
};

TEST_P(RecoveryTest, PutsBackOnlyWhatTheCutShortRewriteLeft)
{
    const RecoveryRow& row = GetParam();
    dir.Write("a.txt", original);
    // The second name is a hard link to the same file; the FileDeleted case removes both names so
    // that nothing of the file remains.
    std::filesystem::create_hard_link(File(), dir / "second-name");
    const bool whole = row.after == After::WriteHadEnded;
    // For WriteHadEnded the whole new content goes out before the stop; otherwise only 100000
    // bytes do, so the file is left part new and part old.
    CutShortInPlace(File(), replaced, whole ? replaced.size() : 100000, Recovery());
    // The cut-short rewrite must leave exactly one copy, in a folder open only to the user (0700)
    // and readable and writable only by them (0600).
    ASSERT_EQ(Copies().size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(Recovery().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(Copies()[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file that recovery must never write; it is checked after every case, including the one
    // where a.txt becomes a link to it.
    const std::string elsewhere = dir.Write("elsewhere.txt", "someone else's file\n");
    // The half-rewritten content exactly as the cut left it.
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
    // Writes the same file again with one byte changed at offset 200000, past the 100000-byte cut.
    // The expected result is that recovery keeps the copy and leaves this content alone.
    case After::SavedInPlace: {
        expected = before;
        expected[200000] = '!';
        dir.Write("a.txt", expected);  // the same file, one byte changed far from the cut
        break;
    }
    // Rename puts a different file under the name, so the name no longer refers to the file that
    // was cut short.
    case After::SavedByRename:
        expected = "newer work\n";
        dir.Write("saved.tmp", expected);
        std::filesystem::rename(dir / "saved.tmp", File());
        break;
    // Truncating the copy to 999 bytes makes it far shorter than the original, so it must not be
    // applied and the file stays as the cut left it.
    case After::CopyCutShort:
        expected = before;
        ASSERT_EQ(::truncate(Copies()[0].c_str(), 999), 0);
        break;
    // With both names removed there is nothing left to put back, and the content checks below skip
    // this case.
    case After::FileDeleted:
        std::filesystem::remove(File());
        std::filesystem::remove(dir / "second-name");
        break;
    // The write had finished before the stop, so the new content has to stay.
    case After::WriteHadEnded:
        expected = replaced;
        break;
    }

    // Every case expects nothing refused and at most one entry in each of the other lists.
    const RecoveryReport report = RecoverInterruptedRewrites(Setup());
    EXPECT_EQ(report.restored.size(), row.restored ? 1u : 0u);
    EXPECT_EQ(report.kept.size(), row.kept ? 1u : 0u);
    EXPECT_EQ(report.gone.size(), row.gone ? 1u : 0u);
    EXPECT_TRUE(report.refused.empty());
    if (row.after != After::FileDeleted) {
        EXPECT_EQ(ReadBytes(File()), expected);
    }
    EXPECT_EQ(ReadBytes(elsewhere), "someone else's file\n");
    // A kept copy must be the single file left in the folder, named in the report with a reason.
    // Unless it was truncated, it still holds the whole original.
    if (row.kept) {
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
    // A second run must find nothing at all, which shows that each case is reported only once.
    EXPECT_TRUE(again.restored.empty() && again.kept.empty() && again.gone.empty() && again.refused.empty());
    if (row.after != After::FileDeleted) {
        EXPECT_EQ(ReadBytes(File()), expected);
    }
}

// One row per After value. Only the untouched cut-short file is restored, and the finished write
// appears in no list.
const RecoveryRow kRecoveryRows[] = {
    {"cut_short_is_put_back", After::Nothing, true, false, false},
    {"name_now_a_link_is_not_followed", After::NameIsALink, false, true, false},
    {"file_saved_again_in_place_is_kept", After::SavedInPlace, false, true, false},
    {"file_saved_again_by_rename_is_kept", After::SavedByRename, false, true, false},
    {"truncated_copy_is_not_applied", After::CopyCutShort, false, true, false},
    {"deleted_file_is_reported_once", After::FileDeleted, false, false, true},
    {"finished_write_stays_new", After::WriteHadEnded, false, false, false},
};

// The name generator labels each instance by the row's name field, for example
// Rows/RecoveryTest.PutsBackOnlyWhatTheCutShortRewriteLeft/cut_short_is_put_back.
INSTANTIATE_TEST_SUITE_P(Rows, RecoveryTest, ::testing::ValuesIn(kRecoveryRows),
                         [](const auto& row) { return std::string(row.param.name); });

// With no interrupted rewrite to handle, recovery must not create the folder.
TEST(RecoveryFolder, IsNotMadeWhenNothingNeedsIt)
{
    TempDir dir;
    const RecoveryReport report = RecoverInterruptedRewrites(WriteSetup{dir.u16("recovery")});
    EXPECT_TRUE(report.refused.empty());
    EXPECT_FALSE(Exists(dir / "recovery"));
}

// After the folder is opened to everyone with mode 0777, recovery refuses it with a message
// containing is not this user's alone. The file keeps the half-written content left by the 10-byte
// cut.
TEST(RecoveryFolder, OpenToOthersIsRefusedAndLeftAlone)
{
    TempDir dir;
    dir.Write("a.txt", Lines("cat", 100));
    std::filesystem::create_hard_link(dir / "a.txt", dir / "b.txt");
    CutShortInPlace(dir / "a.txt", Lines("dog", 100), 10, dir / "recovery");
    const std::string half = ReadBytes(dir / "a.txt");
    ASSERT_EQ(::chmod((dir / "recovery").c_str(), 0777), 0);
    const RecoveryReport report = RecoverInterruptedRewrites(WriteSetup{dir.u16("recovery")});
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_NE(report.refused[0].find(u"is not this user's alone"), std::u16string::npos);
    EXPECT_TRUE(report.restored.empty());
    EXPECT_EQ(ReadBytes(dir / "a.txt"), half);
}

}  // namespace
}  // namespace sorvane
