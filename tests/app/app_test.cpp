// Start-up pieces: the data folder, the activity log and the command line.
#include "app/application.h"
#include "app/data_folder.h"
#include "app/desktop_program.h"
#include "engine/activity_log.h"
#include "net/service_host.h"
#include "text/error.h"
#include "text/text.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace sorvane {
namespace {

using testing::FakeWindow;
using testing::ReadBytes;
using testing::TempDir;

// Sets an environment variable for its scope, then puts back the earlier value, or removes the
// variable when it had none before; old_ is empty exactly in that case.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A writable executable folder is itself the data folder, returned with a trailing "/", and the
// chk.tmp probe written to find that out is removed again.
TEST(DataFolder, WritableFolderIsTheExecutablesFolder)
{
    TempDir dir;
    EXPECT_TRUE(IsFolderWritable(FromNativePath(dir.path())));
    EXPECT_FALSE(testing::Exists(dir / "chk.tmp")) << "the probe file must not stay behind";
    EXPECT_EQ(ChooseDataFolder(FromNativePath(dir.path()), u"ZANDREL", u"Sorvane"), FromNativePath(dir.path() + "/"));
}

TEST(DataFolder, ExistingProbeFileMeansNotWritableAndUsesPerUserFolder)
{
    TempDir dir;
    // A chk.tmp already in bin makes the probe fail, so the folder counts as not writable and the
    // per-user base from XDG_DATA_HOME is used, with the company and product folders nested under
    // it.
    dir.Write("bin/chk.tmp", "");
    ScopedEnv xdg("XDG_DATA_HOME", dir / "share");
    const std::u16string exeFolder = FromNativePath(dir / "bin");
    EXPECT_FALSE(IsFolderWritable(exeFolder));
    EXPECT_TRUE(testing::Exists(dir / "bin/chk.tmp")) << "someone else's chk.tmp is left alone";

    const std::u16string chosen = ChooseDataFolder(exeFolder, u"ZANDREL", u"Sorvane");
    EXPECT_EQ(chosen, FromNativePath(dir / "share/ZANDREL/Sorvane/"));
    // stat shows that the nested folder was really made as a directory, not only named in the
    // returned path.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "share/ZANDREL/Sorvane").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The second start finds the folders there and reuses them.
    EXPECT_EQ(ChooseDataFolder(exeFolder, u"ZANDREL", u"Sorvane"), chosen);
}

// Root with XDG_DATA_HOME left pointing at a folder another user can change
// (`sudo -E`, or a base in a folder everyone writes): whatever that user
// planted there, nothing is made or written through it, and the account's
// own base is used instead, with a word why.
struct PlantedRow {
    const char* name;
    // Makes the base under `dir` and plants what the other user would; returns the base.
    std::string (*plant)(const TempDir& dir);
    // The phrase the warning must contain to say why the planted base was passed over.
    const char* reason;
};

class PlantedDataFolder : public ::testing::TestWithParam<PlantedRow> {};

// Hands the path to another account; a failed hand-over is reported with the path, since the row
// would otherwise check nothing.
void Plant(const std::string& path) { ASSERT_TRUE(testing::GiveToOther(path)) << path; }

// A base of root's in a folder everyone may write, as /tmp is.
std::string SharedBase(const TempDir& dir)
{
    // Mode 01777 lets everyone write but, with the sticky bit, not remove another's entries.
    const std::string base = dir.MakeFolder("shared");
    ::chmod(base.c_str(), 01777);
    return base;
}

const PlantedRow kPlantedRows[] = {
    {"the_other_users_own_base",
     [](const TempDir& dir) {
         const std::string base = dir.MakeFolder("home/other/.local/share");
         for (const char* name : {"home/other", "home/other/.local", "home/other/.local/share"})
             Plant(dir / name);
         return base;
     },
     "another user owns it"},
    {"company_folder_is_the_other_users_link",
     [](const TempDir& dir) {
         const std::string base = SharedBase(dir);
         // The company folder becomes a link into dir/secret, a folder only root may enter, which
         // holds root's log.txt; writing through the link would reach it.
         EXPECT_EQ(::symlink((dir / "secret").c_str(), (base + "/ZANDREL").c_str()), 0);
         Plant(base + "/ZANDREL");
         return base;
     },
     "it is a symbolic link that another user owns"},
    {"company_folder_is_the_other_users",
     [](const TempDir& dir) {
         const std::string base = SharedBase(dir);
         std::filesystem::create_directories(base + "/ZANDREL/Sorvane");
         Plant(base + "/ZANDREL");
         Plant(base + "/ZANDREL/Sorvane");
         return base;
     },
     "another user owns it"},
    {"data_folder_open_to_everyone",
     [](const TempDir& dir) {
         // Here nothing belongs to another user: the data folder itself is simply left writable by
         // everyone.
         const std::string base = SharedBase(dir);
         std::filesystem::create_directories(base + "/ZANDREL/Sorvane");
         ::chmod((base + "/ZANDREL/Sorvane").c_str(), 01777);
         return base;
     },
     "everyone may change it"},
};

TEST_P(PlantedDataFolder, IsPassedOverForTheAccountsOwn)
{
    // Giving a file to another account takes root, so every row is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting for another user needs root";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string secret = dir.Write("secret/log.txt", "root's own\n");
    ::chmod((dir / "secret").c_str(), 0700);
    const std::string base = GetParam().plant(dir);
    const std::string own = dir / "root-home/.local/share";

    std::u16string warning;
    // The bases are tried in order: the planted one first, then `own`, which stands for the
    // account's own base and must be the one chosen.
    const std::u16string chosen = ChooseDataFolder({}, {FromNativePath(base), FromNativePath(own)}, u"ZANDREL",
                                                   u"Sorvane", &warning);
    EXPECT_EQ(chosen, FromNativePath(own + "/ZANDREL/Sorvane/"));
    // The warning must name the data folder it passed over and give the row's reason.
    EXPECT_NE(warning.find(FromNativePath(base + "/ZANDREL/Sorvane")), std::u16string::npos) << ToUtf8(warning);
    EXPECT_NE(warning.find(FromUtf8(GetParam().reason)), std::u16string::npos) << ToUtf8(warning);
    // A line written through the chosen folder, with secret still holding only its one unchanged
    // file, shows nothing was made or written through the planted base.
    LogWriteLine(chosen + u"log.txt", u"a line");
    EXPECT_EQ(ReadBytes(secret), "root's own\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "secret"), {}), 1) << "nothing made there";
    struct stat made {};
    ASSERT_EQ(::stat((own + "/ZANDREL/Sorvane").c_str(), &made), 0);
    // The data folder made in the account's own base is private to its owner: mode 0700.
    EXPECT_EQ(made.st_mode & 0777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlantedDataFolder, ::testing::ValuesIn(kPlantedRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DataFolder, NoneTrustedIsEmptyAndSaysWhy)
{
    TempDir dir;
    // Mode 0777 without the sticky bit: the only base is refused, so the result is an empty path,
    // the warning says why, and no company folder is made inside.
    const std::string open = dir.MakeFolder("open");
    ::chmod(open.c_str(), 0777);
    std::u16string warning;
    EXPECT_EQ(ChooseDataFolder({}, {FromNativePath(open)}, u"ZANDREL", u"Sorvane", &warning), u"");
    EXPECT_NE(warning.find(u"everyone may change it"), std::u16string::npos) << ToUtf8(warning);
    EXPECT_FALSE(testing::Exists(open + "/ZANDREL"));
}

TEST(ActivityLog, MarkOnlyOnNewOrEmptyFileAndCrLfAfterEveryLine)
{
    TempDir dir;
    const std::u16string log = dir.u16("log.txt");
    LogWriteLine(log, u"first \u00e7");
    LogWriteLine(log, u"second");
    // The first line on a new file gets the mark; every line, the last one included, is followed
    // by CR LF.
    EXPECT_EQ(ReadBytes(dir / "log.txt"), "\xEF\xBB\xBF" "first \xC3\xA7\r\nsecond\r\n");

    // An existing but empty file gets the mark as well; a file with content gets none, even though
    // it has no mark.
    dir.Write("empty.txt", "");
    LogWriteLine(dir.u16("empty.txt"), u"x");
    EXPECT_EQ(ReadBytes(dir / "empty.txt"), "\xEF\xBB\xBFx\r\n");

    dir.Write("old.txt", "old\r\n");
    LogWriteLine(dir.u16("old.txt"), u"new");
    EXPECT_EQ(ReadBytes(dir / "old.txt"), "old\r\nnew\r\n");
}

TEST(ActivityLog, ConcurrentWriterIsWaitedForThenTheLineFollowsItsOwn)
{
    TempDir dir;
    // The file ends in a line with no break yet, while another descriptor holds an exclusive flock
    // on it.
    const std::string path = dir.Write("log.txt", "\xEF\xBB\xBFheld");
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The holder ends its line after 200 ms and then lets go; LogWriteLine has to wait for the
    // lock, so "after" starts a line of its own instead of joining "held".
    std::thread holder([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(::write(fd, "\r\n", 2), 2);  // the other writer finishes its line
        ::close(fd);
    });
    LogWriteLine(FromNativePath(path), u"after");
    holder.join();
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBFheld\r\nafter\r\n");
}

TEST(ActivityLog, WriterThatNeverLetsGoFailsTheLineAfterAWait)
{
    TempDir dir;
    const std::string path = dir.Write("log.txt", "\xEF\xBB\xBFheld\r\n");
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // This lock is released only after the call, so LogWriteLine has to give up after its wait,
    // throw Error and leave the bytes untouched.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_THROW(LogWriteLine(FromNativePath(path), u"blocked"), Error);
    ::close(fd);
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBFheld\r\n");
}

TEST(ActivityLog, ALineTakenBackLeavesTheLogAsItWasUnlessSomethingFollowedIt)
{
    struct Row {
        // before: null means no log file at all, "" an empty file.
        const char* before;  // none: no log yet
        bool appendedAfter;  // another writer added bytes after the line
    };
    for (const Row row : {Row{nullptr, false}, Row{"", false}, Row{"\xEF\xBB\xBFold\r\n", false},
                          Row{"\xEF\xBB\xBFold\r\n", true}}) {
        TempDir dir;
        if (row.before)
            dir.Write("log.txt", row.before);
        // Writes the line and returns what TakeBack needs to remove it again.
        const LoggedLine line = LogWriteLineUndoably(dir.u16("log.txt"), u"line");
        std::string expected = row.before ? row.before : "";
        if (row.appendedAfter) {
            const int fd = ::open((dir / "log.txt").c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "x\r\n", 3), 3);
            ::close(fd);
            // Once another writer has added bytes after the line, the expected content is the file
            // as it stands, our line included: TakeBack must then leave it alone.
            expected = ReadBytes(dir / "log.txt");
        }
        TakeBack(line);
        EXPECT_EQ(ReadBytes(dir / "log.txt"), expected) << (row.before ? row.before : "(no log)");
    }
}

TEST(ActivityLog, MissingFolderThrows)
{
    TempDir dir;
    // No folder is made for the log: a path into folders that do not exist throws Error.
    EXPECT_THROW(LogWriteLine(dir.u16("no/such/log.txt"), u"x"), Error);
}

TEST(ActivityLog, TimeStampIsDateSpaceTime)
{
    // Under LC_ALL=C the short date is mm/dd/yy and the long time hh:mm:ss.
    const std::string stamp = ToUtf8(LogTimeStamp());
    // 8 characters of date, one space and 8 of time make 17; the first "/" is at index 2, the
    // space at 8 and the first ":" at 8 + 1 + 2 = 11.
    ASSERT_EQ(stamp.size(), 17u) << stamp;
    EXPECT_EQ(stamp[2], '/');
    EXPECT_EQ(stamp[8], ' ');
    EXPECT_EQ(stamp[11], ':');
}

struct FlattenRow {
    const char* name;
    std::u16string in, out;
};

class FlattenLogLineTest : public ::testing::TestWithParam<FlattenRow> {};

TEST_P(FlattenLogLineTest, Rows)
{
    const FlattenRow& row = GetParam();
    // Each CR and each LF becomes a space, so CR LF gives two; then spaces, tabs and other control
    // characters are trimmed from both ends.
    EXPECT_EQ(FlattenLogLine(row.in), row.out);
}

const FlattenRow kFlattenRows[] = {
    {"CrLfBecomesTwoSpaces", u"a\r\nb", u"a  b"},
    {"CrAndLfBecomeSpaces", u"a\rb\nc", u"a b c"},
    {"EndsTrimmed", u"  \t x y \r\n", u"x y"},
    {"ControlCharactersTrimmed", u"\x01 in \x1f", u"in"},
    {"Empty", u"", u""},
};

INSTANTIATE_TEST_SUITE_P(Rows, FlattenLogLineTest, ::testing::ValuesIn(kFlattenRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct SwitchRow {
    const char* name;
    std::u16string arg;
    bool execute;
};

class ExecuteSwitchTest : public ::testing::TestWithParam<SwitchRow> {};

TEST_P(ExecuteSwitchTest, ExecuteSwitchIgnoresAsciiCaseOnly)
{
    const SwitchRow& row = GetParam();
    // Only "-execute" itself matches, in any ASCII case; another leading sign, a second dash or a
    // trailing space makes it an ordinary argument.
    EXPECT_EQ(IsExecuteSwitch(row.arg), row.execute);
}

const SwitchRow kSwitchRows[] = {
    {"LowerCase", u"-execute", true},
    {"UpperCase", u"-EXECUTE", true},
    {"Capitalized", u"-Execute", true},
    {"NoDash", u"execute", false},
    {"Slash", u"/execute", false},
    {"TwoDashes", u"--execute", false},
    {"TrailingSpace", u"-execute ", false},
    {"Empty", u"", false},
};

INSTANTIATE_TEST_SUITE_P(Rows, ExecuteSwitchTest, ::testing::ValuesIn(kSwitchRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CommandLine, LineBreaksBecomeCrLfAndAFinalBreakStays)
{
    // LF, a lone CR and CR LF each become CR LF; "\n\r" counts as two breaks, because the CR comes
    // after the LF rather than before it.
    EXPECT_EQ(NormalizeLineBreaks(u"a\nb\rc\r\nd\n"), u"a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(NormalizeLineBreaks(u"\n\r"), u"\r\n\r\n");
    EXPECT_EQ(NormalizeLineBreaks(u"x\0y"), u"x\0y");
}

class CommandLineRun : public ::testing::Test {
protected:
    TempDir dir;
    FakeWindow window;
    ProgramContext context;
    // Application and DesktopProgram both drive the same fake window, which plays every window
    // role; presses counts the button presses the command line makes.
    Application program{window, context};
    DesktopProgram app{window, program};
    int presses = 0;

    void SetUp() override
    {
        window.onPressReplace = [this] { ++presses; };
    }
    std::u16string Arg(const std::string& name) { return dir.u16(name); }
};

TEST_F(CommandLineRun, ListFileAddsEveryLineOnceIncludingBlankAndMissing)
{
    const std::string a = dir.Write("a.txt", "x");
    // The list has a mark, the same path twice, a blank line and a missing file ending in a lone
    // CR: the duplicate is added once, the blank line becomes an empty red entry, and the missing
    // path is red.
    dir.Write("list.txt", "\xEF\xBB\xBF" + a + "\r\n" + a + "\n\n" + dir / "missing.txt" + "\r");
    app.HandleCommandLine({Arg("list.txt")});
    ASSERT_EQ(window.list.Count(), 3u);
    EXPECT_EQ(window.list.Entry(0).path, FromNativePath(a));
    EXPECT_EQ(window.list.Entry(0).textColor, EntryColor::Black);
    EXPECT_EQ(window.list.Entry(1).path, u"");
    EXPECT_EQ(window.list.Entry(1).textColor, EntryColor::Red);
    EXPECT_EQ(window.list.Entry(2).textColor, EntryColor::Red);
    // With only a list on the command line, the Find text stays empty and nothing is pressed.
    EXPECT_EQ(window.findText, u"");
    EXPECT_EQ(presses, 0);
}

TEST_F(CommandLineRun, TextFilesKeepTheirFinalBreakAsCrLf)
{
    using namespace std::string_literals;
    dir.Write("list.txt", "");
    dir.Write("find.txt", "one\ntwo\n");
    // A UTF-16 LE replace file: its lone CR becomes CR LF, and the break stays at the end of the
    // text.
    dir.Write("replace.txt", "\xFF\xFEu\0\r\0"s);  // UTF-16 LE: "u" and a lone CR
    app.HandleCommandLine({Arg("list.txt"), Arg("find.txt"), Arg("replace.txt")});
    EXPECT_EQ(window.findText, u"one\r\ntwo\r\n");
    EXPECT_EQ(window.replaceText, u"u\r\n");
    EXPECT_EQ(presses, 0);
    // Without a fourth argument the switch is off.
    EXPECT_FALSE(app.ExecuteFromCommandLine());
}

TEST_F(CommandLineRun, FourthArgumentPressesTheButtonOnlyWhenItIsTheSwitch)
{
    dir.Write("list.txt", "");
    dir.Write("t.txt", "x");
    // Only the fourth argument counts: "/execute" there is not the switch, and a "-execute" in
    // fifth place changes nothing.
    app.HandleCommandLine({Arg("list.txt"), Arg("t.txt"), Arg("t.txt"), u"/execute", u"-execute"});
    EXPECT_EQ(presses, 0);
    bool switchDuringPress = false;
    window.onPressReplace = [&] {
        ++presses;
        // The switch is read during the press, where it is still on; afterwards it reads false.
        switchDuringPress = app.ExecuteFromCommandLine();
    };
    app.HandleCommandLine({Arg("list.txt"), Arg("t.txt"), Arg("t.txt"), u"-ExEcUtE"});
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(switchDuringPress);
    EXPECT_FALSE(app.ExecuteFromCommandLine()) << "the switch ends with its own press";
}

TEST_F(CommandLineRun, MissingListFileThrowsWithTheSystemsReasonAndAddsNothing)
{
    try {
        app.HandleCommandLine({Arg("nope.txt"), Arg("nope.txt")});
        FAIL() << "expected an error";
    } catch (const Error& e) {
        // The message quotes the path, then gives the system's reason after ". ".
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + dir / "nope.txt" + "\". No such file or directory");
    }
    EXPECT_EQ(window.list.Count(), 0u);
}

TEST_F(CommandLineRun, MissingFindFileLeavesTheListAddedAndTheTextsUntouched)
{
    const std::string a = dir.Write("a.txt", "x");
    dir.Write("list.txt", a);
    // The list is added before the find file fails, so its entry stays, the Replace text stays
    // empty and the switch never presses.
    EXPECT_THROW(app.HandleCommandLine({Arg("list.txt"), Arg("nope.txt"), Arg("list.txt"), u"-execute"}), Error);
    EXPECT_EQ(window.list.Count(), 1u);
    EXPECT_EQ(window.replaceText, u"");
    EXPECT_EQ(presses, 0);
}

// The desktop program over a fake window, with a data folder of its own.
class ReplaceAllFilesPress : public ::testing::Test {
protected:
    TempDir dir;
    FakeWindow window;
    ProgramContext context;
    // The temp folder is the data folder, so log.txt is written there.
    Application program{window, context, FromNativePath(dir / "")};
    DesktopProgram app{window, program};
};

TEST_F(ReplaceAllFilesPress, CommandLineSwitchClosesTheWindowEvenWhenEveryEntryFailed)
{
    RunSummary lastRun;
    window.onPressReplace = [&] { app.RunReplacement([&](const RunSummary& summary) { lastRun = summary; }); };
    // Both entries name missing files: one message each, no results dialog, and the switch still
    // closes the window once.
    dir.Write("list.txt", dir / "missing1" + "\n" + dir / "missing2" + "\n");
    dir.Write("find.txt", "x");
    dir.Write("replace.txt", "y");
    app.HandleCommandLine({dir.u16("list.txt"), dir.u16("find.txt"), dir.u16("replace.txt"), u"-execute"});
    EXPECT_EQ(window.closed, 1);
    EXPECT_FALSE(window.results);
    EXPECT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(lastRun.searched, 2u);
    EXPECT_EQ(lastRun.failed, 2u);
}

TEST_F(ReplaceAllFilesPress, APressByHandAfterTheSwitchStoppedAtAWarningShowsTheResults)
{
    window.onPressReplace = [this] { app.RunReplacement(); };
    const std::string a = dir.Write("a.txt", "x");
    dir.Write("list.txt", a);
    dir.Write("blank.txt", "");
    dir.Write("replace.txt", "y");
    // An empty find file stops the switch's run at a warning, before any file, and the window
    // stays open.
    app.HandleCommandLine({dir.u16("list.txt"), dir.u16("blank.txt"), dir.u16("replace.txt"), u"-execute"});
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.closed, 0);

    window.findText = u"x";
    // A press by hand with a Find text now runs through the list: one file searched, one changed,
    // and the results are shown.
    app.RunReplacement();
    EXPECT_EQ(window.closed, 0);
    ASSERT_TRUE(window.results);
    EXPECT_EQ(*window.results, std::make_pair(std::uint64_t{1}, std::uint64_t{1}));
    // With KeepLineBreaks off, every changed line ends in CR LF, so "x" becomes "y" plus CR LF.
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "y\r\n");
}

TEST_F(ReplaceAllFilesPress, UserPressShowsTheResultsAndKeepsTheWindow)
{
    const std::string a = dir.Write("a.txt", "x");
    window.AppendFile({FromNativePath(a), EntryColor::Black});
    window.findText = u"x";
    window.replaceText = u"y";
    app.RunReplacement();
    EXPECT_EQ(window.closed, 0);
    ASSERT_TRUE(window.results);
    EXPECT_EQ(*window.results, std::make_pair(std::uint64_t{1}, std::uint64_t{1}));
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "y\r\n");
    // The run's activity goes to log.txt in the data folder.
    EXPECT_NE(ReadBytes(dir / "log.txt").find("x found in"), std::string::npos);
}

TEST_F(ReplaceAllFilesPress, ACloseDuringTheRunClosesTheWindowWithoutTheResults)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        window.AppendFile({FromNativePath(dir.Write(name, "x")), EntryColor::Black});
    window.findText = u"x";
    window.replaceText = u"y";
    // The close box and Yes during the first file: the run stops after it.
    window.stopBeforeEntry = 1;
    window.closeAfterRun = true;
    RunSummary summary;
    app.RunReplacement([&summary](const RunSummary& ended) { summary = ended; });
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.searched, 1u);
    EXPECT_FALSE(window.results) << "no results dialog";
    EXPECT_EQ(window.closed, 1);
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "y\r\n");
    EXPECT_EQ(ReadBytes(dir / "b.txt"), "x");
}

TEST(OnlineHelp, AddressUsesTheLowerCaseHyphenatedProductName)
{
    ::setenv("SORVANE_SERVICE_HOST", "127.0.0.1:8080", 1);
    EXPECT_EQ(OnlineHelpUrl(u"Sorvane"), u"http://127.0.0.1:8080/help/sorvane/");
    EXPECT_EQ(OnlineHelpUrl(u"Big Tool Pro"), u"http://127.0.0.1:8080/help/big-tool-pro/");
    ::unsetenv("SORVANE_SERVICE_HOST");
}

}  // namespace
}  // namespace sorvane
