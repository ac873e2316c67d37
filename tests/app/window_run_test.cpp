// The replace run over the file list as a window shows it, through a fake window.
#include "app/window_run.h"
#include "text/text.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace sorvane {
namespace {

using testing::Exists;
using testing::FakeWindow;
using testing::ReadBytes;
using testing::TempDir;

// Each test gets its own temporary folder, where the log file log.txt is written, and its own
// FakeWindow.
class ReplaceRun : public ::testing::Test {
protected:
    TempDir dir;
    FakeWindow window;

    std::u16string LogFile() const { return dir.u16("log.txt"); }
    void Add(const std::string& nativePath, EntryColor color = EntryColor::Black)
    {
        window.AppendFile({FromNativePath(nativePath), color});
    }
    RunSummary Run(bool fromCommandLine = false) { return RunOn(window, LogFile(), fromCommandLine); }
    // A press of "Replace All Files" on `w`: by the user (results shown), or by the command line.
    static RunSummary RunOn(FakeWindow& w, const std::u16string& logFile, bool fromCommandLine)
    {
        // The find and replace texts and the options come from the window; the log file is then
        // pointed into the test's folder.
        RunInputs inputs = ReadRunInputs(w);
        inputs.logFile = logFile;
        RunSummary summary;
        // The fake serves all four roles of RunWindow. The third argument is true for a user's
        // press, which shows results. The summary is read right after the call, so the test relies
        // on the end callback having run by the time ReplaceAllFiles returns.
        ReplaceAllFiles(RunWindow{w, w, w, w}, std::move(inputs), !fromCommandLine, CarryHere,
                        [&summary](const RunSummary& ended) { summary = ended; });
        return summary;
    }
    // A missing log reads as "", so comparing with "" covers both no file and an empty one.
    std::string Log() const { return Exists(dir / "log.txt") ? ReadBytes(dir / "log.txt") : std::string(); }
    static size_t CountLines(const std::string& text)
    {
        size_t n = 0;
        // Only CRLF pairs are counted, so a final line without CRLF adds nothing; the search
        // resumes two bytes past each hit, e.g. "a\r\nb\r\n" gives 2.
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++n;
        return n;
    }
};

TEST_F(ReplaceRun, EmptyListShowsNothingAndRestoresThePointer)
{
    window.findText = u"a";
    const RunSummary s = Run();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_FALSE(window.results);
    EXPECT_FALSE(s.wentThroughList);
    // Even an empty list shows the hourglass and then restores the default pointer.
    EXPECT_EQ(window.pointers, (std::vector<PointerShape>{PointerShape::Hourglass, PointerShape::Default}));
}

struct ValidationRow {
    const char* name;
    std::u16string find, replace, message;
};

class ReplaceRunValidationTest : public ReplaceRun, public ::testing::WithParamInterface<ValidationRow> {};

TEST_P(ReplaceRunValidationTest, ValidationWarningsTouchNoFile)
{
    const ValidationRow& row = GetParam();
    const std::string file = dir.Write("a.txt", "same\r\n");
    // Each row builds its own window and runs it as from the command line, to show a warning still
    // leaves the window open.
    FakeWindow w;
    w.AppendFile({FromNativePath(file), EntryColor::Black});
    w.findText = row.find;
    w.replaceText = row.replace;
    const RunSummary s = RunOn(w, LogFile(), true);
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].text, row.message);
    EXPECT_EQ(w.messages[0].caption, u"Warning");
    EXPECT_EQ(w.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(s.ValidationFailed());
    EXPECT_EQ(w.closed, 0) << "a warning keeps the window open even under the command line";
    EXPECT_EQ(w.pointers.back(), PointerShape::Default);
    EXPECT_EQ(ReadBytes(file), "same\r\n");
    EXPECT_EQ(Log(), "");
}

const ValidationRow kValidationRows[] = {
    {"BlankFindText", u"", u"x", u"Find text can't be blank!"},
    {"SameTexts", u"same", u"same", u"Find and replace texts can't be the same!"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceRunValidationTest, ::testing::ValuesIn(kValidationRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReplaceRun, RawTextsAreComparedCaseSensitively)
{
    const std::string file = dir.Write("a.txt", "abc\n");
    Add(file);
    window.findText = u"abc";
    window.replaceText = u"ABC";
    Run();
    EXPECT_TRUE(window.messages.empty());
    // The rewritten file also gets CRLF line ends: "abc\n" becomes "ABC\r\n".
    EXPECT_EQ(ReadBytes(file), "ABC\r\n");
}

TEST_F(ReplaceRun, CountsChangedFilesReportsFailuresAndLeavesUnchangedFilesAlone)
{
    const std::string changed = dir.Write("changed.txt", "one two one\nlast");
    const std::string unchanged = dir.Write("unchanged.txt", "nothing here\n");
    const std::string missing = dir / "missing.txt";
    ::utimensat(AT_FDCWD, unchanged.c_str(), nullptr, 0);
    struct stat before {};
    ::stat(unchanged.c_str(), &before);
    Add(changed);
    Add(missing, EntryColor::Red);
    Add(unchanged);
    window.findText = u"one";
    window.replaceText = u"1";

    const RunSummary s = Run();

    // Each "\n" becomes "\r\n", and the unterminated last line gains one too.
    EXPECT_EQ(ReadBytes(changed), "1 two 1\r\nlast\r\n");
    EXPECT_EQ(ReadBytes(unchanged), "nothing here\n");
    struct stat after {};
    ::stat(unchanged.c_str(), &after);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged file is not rewritten";

    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, u"Cannot open file: " + FromNativePath(missing) + u"!");
    EXPECT_EQ(window.messages[0].icon, MessageIcon::None);
    ASSERT_TRUE(window.results);
    // The pair is (entries searched, files changed): three entries, of which only changed.txt was
    // changed.
    EXPECT_EQ(*window.results, std::make_pair(std::uint64_t{3}, std::uint64_t{1}));
    EXPECT_EQ(s.failed, 1u);
    // The current row is set to 0 first, then to each entry in turn, and goes back to 0 at the
    // end.
    EXPECT_EQ(window.currentHistory, (std::vector<std::ptrdiff_t>{0, 0, 1, 2, 0}));
    EXPECT_FALSE(Exists(changed + ".bak"));

    const std::string log = Log();
    EXPECT_EQ(CountLines(log), 1u);
    // Only the changed file gets a log line; the missing and the unchanged ones write none.
    EXPECT_NE(log.find(" - one found in \"" + changed + "\" and replaced to 1\r\n"), std::string::npos) << log;
}

TEST_F(ReplaceRun, CommandLineRunShowsNoResultsEvenWhenEveryEntryFailed)
{
    Add(dir / "missing1");
    Add(dir / "missing2");
    window.findText = u"x";
    const RunSummary s = Run(true);
    EXPECT_FALSE(window.results);
    // Each failed entry still shows its message under the command line; only the results are left
    // out.
    EXPECT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(s.searched, 2u);
    EXPECT_EQ(s.failed, 2u);
}

struct InvalidPatternRow {
    const char* name;
    bool regex, wholeWord;
};

class ReplaceRunInvalidPatternTest : public ReplaceRun, public ::testing::WithParamInterface<InvalidPatternRow> {};

TEST_P(ReplaceRunInvalidPatternTest, InvalidPatternIsOneWarningBeforeAnyFile)
{
    const InvalidPatternRow& row = GetParam();
    const std::string a = dir.Write("a.txt", "a(b\n");
    FakeWindow w;
    w.AppendFile({FromNativePath(a), EntryColor::Black});
    // The second entry is a Red path that does not exist; it gets no message because the pattern
    // fails before any entry is opened.
    w.AppendFile({FromNativePath(a) + u"2", EntryColor::Red});
    w.findText = u"a(b";
    w.replaceText = u"x";
    w.useRegex = row.regex;
    w.wholeWord = row.wholeWord;
    const RunSummary s = RunOn(w, LogFile(), false);
    ASSERT_EQ(w.messages.size(), 1u);
    // The offset counts characters of the pattern: "a(b" ends at offset 3 without a closing
    // parenthesis.
    EXPECT_EQ(w.messages[0].text, u"Invalid regular expression: missing closing parenthesis at offset 3");
    EXPECT_EQ(w.messages[0].caption, u"Warning");
    EXPECT_EQ(w.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(s.ValidationFailed());
    EXPECT_FALSE(w.results);
    EXPECT_TRUE(w.currentHistory.empty()) << "no entry was touched";
    EXPECT_EQ(ReadBytes(a), "a(b\n");
}

const InvalidPatternRow kInvalidPatternRows[] = {
    {"Regex", true, false},
    {"WholeWordKeepsTheTextUnescaped", false, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceRunInvalidPatternTest, ::testing::ValuesIn(kInvalidPatternRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReplaceRun, OutcomeSaysWhetherEveryEntryWentWell)
{
    const std::string a = dir.Write("a.txt", "x\n");
    Add(a);
    window.findText = u"x";
    window.replaceText = u"y";
    Run();
    EXPECT_EQ(window.outcome, RunOutcome::Finished);

    // a.txt now holds "y", so the second run changes nothing (2 searched, 0 changed), and the
    // missing file makes the outcome FinishedWithErrors.
    Add(dir / "missing.txt", EntryColor::Red);
    Run();
    EXPECT_EQ(window.outcome, RunOutcome::FinishedWithErrors);
    EXPECT_EQ(*window.results, std::make_pair(std::uint64_t{2}, std::uint64_t{0}));
}

TEST_F(ReplaceRun, StopBetweenEntriesKeepsTheCountsSoFarAndLeavesTheRestAlone)
{
    std::vector<std::string> files;
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) {
        files.push_back(dir.Write(name, "x\n"));
        Add(files.back());
    }
    window.findText = u"x";
    window.replaceText = u"y";
    // The fake answers the stop question before the entry with index 2, after two entries have
    // been done.
    window.stopBeforeEntry = 2;  // asked before the third entry
    const RunSummary s = Run();
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(window.outcome, RunOutcome::Stopped);
    // Both entries done before the stop were changed, giving (2, 2), and the log has two lines.
    EXPECT_EQ(*window.results, std::make_pair(std::uint64_t{2}, std::uint64_t{2}));
    EXPECT_EQ(ReadBytes(files[1]), "y\r\n");
    EXPECT_EQ(ReadBytes(files[2]), "x\n");
    EXPECT_EQ(ReadBytes(files[3]), "x\n");
    EXPECT_EQ(CountLines(Log()), 2u);
    // Each entry reports twice as {entry number, total, changed so far}: {1,4,0} when the first
    // starts, {1,4,1} after it changes, then {2,4,1} and {2,4,2}.
    EXPECT_EQ(window.progress, (std::vector<std::array<std::uint64_t, 3>>{{1, 4, 0}, {1, 4, 1}, {2, 4, 1}, {2, 4, 2}}));
}

}  // namespace
}  // namespace sorvane
