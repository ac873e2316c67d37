// sorvane-cli end to end: a copy of the program in a fresh folder (so its
// log lands beside it), run on real files, checked byte by byte.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

class Cli : public CliFixture {
protected:
    // Runs the program with the given arguments and extra environment entries, none by default.
    // The name hides CliFixture::Run, so the base call has to be qualified.
    RunResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        return CliFixture::Run(Launch(args).Env(env));
    }
    // Writes the list, find and replace files and runs with -execute.
    RunResult Execute(const std::vector<std::string>& files, const std::string& find, const std::string& replace,
                      const std::vector<std::string>& options = {})
    {
        // Each listed name gets its own line ended by CR LF. For example, {a, b} gives
        // "a\r\nb\r\n", and an empty vector gives an empty list file.
        std::string list;
        for (const auto& f : files)
            list += f + "\r\n";
        dir.Write("list.txt", list);
        dir.Write("find.txt", find);
        dir.Write("replace.txt", replace);
        // Options go first because the program refuses an option placed after the first file name.
        std::vector<std::string> args = options;
        for (const char* name : {"list.txt", "find.txt", "replace.txt"})
            args.push_back(dir / name);
        // -execute comes last. Without it the program only says that no run was asked for and
        // changes nothing.
        args.push_back("-execute");
        return Run(args);
    }
    // Only lines ended by CR LF are returned, so any text after the last CR LF is dropped. For
    // example, "A\r\nB\r\n" gives {"A", "B"}.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::string log = Log();
        // rfind with position 0 only matches at the start, so this removes a UTF-8 byte order mark
        // found there and nowhere else.
        if (log.rfind("\xEF\xBB\xBF", 0) == 0)
            log.erase(0, 3);
        // end is set anew in each condition, and start moves past the two-byte CR LF.
        for (size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(log.substr(start, end - start));
        return lines;
    }
};

// The size check comes first so that s.size() - tail.size() cannot wrap around as an unsigned
// value.
bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(Cli, ExecuteReplacesLogsAndReportsTheCounts)
{
    const std::string a = dir.Write("docs/a.txt", "Hello world\nhello again");
    const std::string b = dir.Write("docs/b.txt", "nothing\n");
    const RunResult r = Execute({a, b}, "hello", "Bye");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Files searched: 2\nFiles found & replaced: 1\n");
    EXPECT_EQ(r.err, "");
    // Both "Hello" and "hello" change. Each line of the rewritten file ends in CR LF, and the last
    // line, which had no ending, gains one.
    EXPECT_EQ(ReadBytes(a), "Bye world\r\nBye again\r\n") << "case-insensitive by default";
    // b.txt has no match, so its bytes and its LF ending stay as they were.
    EXPECT_EQ(ReadBytes(b), "nothing\n");

    ASSERT_EQ(Log().substr(0, 3), "\xEF\xBB\xBF");
    const auto lines = LogLines();
    // There are three lines: the start, one line for a.txt only, and the close. The unchanged
    // b.txt gets no line.
    ASSERT_EQ(lines.size(), 3u) << Log();
    EXPECT_TRUE(EndsWith(lines[0], " - Application Started"));
    EXPECT_TRUE(EndsWith(lines[1], " - hello found in \"" + a + "\" and replaced to Bye"));
    EXPECT_TRUE(EndsWith(lines[2], " - Application Closed"));
}

// Each row gives the name for both the file and the test instance, the options placed before the
// file names, the file's text, the find and replace texts, and the file's exact bytes after the
// run.
struct ModeRow {
    const char* name;
    std::vector<std::string> options;
    std::string text, find, replace, expected;
};

class CliModeTest : public Cli, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(CliModeTest, OptionsPickTheMode)
{
    const ModeRow& row = GetParam();
    const std::string file = dir.Write(std::string(row.name) + ".txt", row.text);
    const RunResult r = Execute({file}, row.find, row.replace, row.options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(file), row.expected);
}

// In the Regex row, $2 and $1 swap the two groups, so "ann@example" becomes "example at ann". In
// the case-sensitive regex row only "ab" matches, and the expected "B" shows \U1 giving group 1 in
// upper case. In the last row, "--" ends the options.
const ModeRow kModeRows[] = {
    {"Caseless", {}, "Cat cat", "cat", "dog", "dog dog\r\n"},
    {"CaseSensitive", {"--case-sensitive"}, "Cat cat", "cat", "dog", "Cat dog\r\n"},
    {"WholeWord", {"--whole-word"}, "cat catalog", "cat", "dog", "dog catalog\r\n"},
    {"Regex", {"--regex"}, "ann@example bob@host", "(\\w+)@(\\w+)", "$2 at $1", "example at ann host at bob\r\n"},
    {"RegexCaseSensitive", {"--regex", "--case-sensitive"}, "Ab ab", "a(b)", "\\U1", "Ab B\r\n"},
    {"EndOfOptions", {"--", }, "x", "x", "y", "y\r\n"},
};

// The row's name becomes the test's name, so every row needs a unique name made of valid test-name
// characters.
INSTANTIATE_TEST_SUITE_P(Rows, CliModeTest, ::testing::ValuesIn(kModeRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Cli, FailedEntryIsReportedOnStandardErrorAndTheRunGoesOn)
{
    const std::string a = dir.Write("a.txt", "x\n");
    const std::string missing = dir / "missing.txt";
    // The missing file is listed first, to show that the run carries on to a.txt after a failure.
    const RunResult r = Execute({missing, a}, "x", "y");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Cannot open file: " + missing + "!\n  No such file or directory\n");
    // The missing file still counts as searched, so the total is 2. Only a.txt counts as replaced.
    EXPECT_EQ(r.out, "Files searched: 2\nFiles found & replaced: 1\n");
    EXPECT_EQ(ReadBytes(a), "y\r\n");
}

TEST_F(Cli, BackupKeepsTheOriginalBeside)
{
    const std::string a = dir.Write("a.txt", "old\n");
    const RunResult r = Execute({a}, "old", "new", {"--backup"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The backup holds the original bytes with their LF ending. Only the rewritten file gets CR
    // LF.
    EXPECT_EQ(ReadBytes(a + ".bak"), "old\n");
    EXPECT_EQ(ReadBytes(a), "new\r\n");
}

TEST_F(Cli, DynamicVariablesExpandPerFile)
{
    const std::string a = dir.Write("docs/a.txt", "see a.txt here\n");
    const RunResult r = Execute({a}, "$filename", "$filedir/$file.bak", {"--dynamic-variables"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The expected text shows $filename as "a.txt", $filedir as the file's folder without a
    // trailing slash, and $file as the name without its extension. So "a.txt" in the text becomes
    // "<dir>/docs/a.bak".
    EXPECT_EQ(ReadBytes(a), "see " + dir / "docs" + "/a.bak here\r\n");
}

TEST_F(Cli, WarningsAndUnreadableFilesExitWithTwo)
{
    const std::string a = dir.Write("a.txt", "x\n");
    // A blank find text and identical find and replace texts are each refused with exit code 2.
    // The file is not touched, as the check below confirms.
    RunResult r = Execute({a}, "", "y");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Find text can't be blank!\n");
    r = Execute({a}, "same", "same");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Find and replace texts can't be the same!\n");
    EXPECT_EQ(ReadBytes(a), "x\n");

    // The find and replace files left by the Execute calls above still exist, so only the
    // unreadable list causes the failure. No counts are printed because no file was searched.
    r = Run({dir / "no-list.txt", dir / "find.txt", dir / "replace.txt", "-execute"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Cannot open file \"" + dir / "no-list.txt" + "\". No such file or directory\n");
    EXPECT_EQ(r.out, "");
}

struct InvalidPatternRow {
    const char* name;
    const char* option;
    const char* find;
    const char* message;
};

class CliInvalidPatternTest : public Cli, public ::testing::WithParamInterface<InvalidPatternRow> {};

TEST_P(CliInvalidPatternTest, AnInvalidPatternIsOneWarningBeforeAnyFile)
{
    const InvalidPatternRow& row = GetParam();
    const std::string a = dir.Write("a.txt", "(hello a(b\n");
    const std::string missing = dir / "missing.txt";
    // The missing file comes after a.txt. The error output holds only the pattern message and no
    // "Cannot open file", so the pattern is checked once, before any file is opened.
    const RunResult r = Execute({a, missing}, row.find, "x", {row.option});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, row.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes(a), "(hello a(b\n");
}

// In both rows the reported offset equals the find text's length: 6 for "(hello" and 3 for "a(b".
const InvalidPatternRow kInvalidPatternRows[] = {
    {"Regex", "--regex", "(hello", "Invalid regular expression: missing closing parenthesis at offset 6\n"},
    {"WholeWord", "--whole-word", "a(b", "Invalid regular expression: missing closing parenthesis at offset 3\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, CliInvalidPatternTest, ::testing::ValuesIn(kInvalidPatternRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Cli, EmptyListOrNoSwitchRunsNothing)
{
    const std::string a = dir.Write("a.txt", "x\n");
    // An empty list with -execute exits with 0 and prints nothing at all.
    RunResult r = Execute({}, "x", "y");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out + r.err, "");
    // A script reading JSON still gets its counts.
    r = Execute({}, "x", "y", {"--json"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "{\"searched\": 0, \"changed\": 0}\n");
    EXPECT_EQ(r.err, "");

    // The list now names a.txt with no line ending, and the run below leaves out -execute.
    dir.Write("list.txt", a);
    r = Run({dir / "list.txt", dir / "find.txt", dir / "replace.txt"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sorvane-cli: no run was asked for: add -execute to run, or --dry-run to preview\n");
    EXPECT_EQ(ReadBytes(a), "x\n");
    // Each start leaves exactly one start and one close line.
    EXPECT_EQ(LogLines().size(), 6u);
}

// Usage errors exit with 2, while --help and --version exit with 0. None of these runs creates
// bin/log.txt, which is where the log goes beside the program.
TEST_F(Cli, UsageErrorsAndInformation)
{
    RunResult r = Run({"--bogus", "list.txt"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("unknown option '--bogus'"), std::string::npos);
    EXPECT_EQ(Run({}).exitCode, 2);
    r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Usage: sorvane-cli"), std::string::npos);
    r = Run({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // The version line is compared whole, including its trailing line break.
    EXPECT_EQ(r.out, "ZANDREL - Sorvane 2.3\n");
    EXPECT_FALSE(Exists(dir / "bin/log.txt")) << "usage and information runs do not start the program";
}

// A program folder that is no place for the log sends it to the per-user data folder.
struct PerUserLogRow {
    const char* name;
    const char* marker;  // the file that makes the program's folder no place for the log
    // These are the bytes written into the marker file. The row that makes the folder look
    // read-only uses an empty file.
    const char* markerBytes;
    // This folder, inside the test folder, is passed as XDG_DATA_HOME. The log is expected at
    // <dataHome>/ZANDREL/Sorvane/log.txt.
    const char* dataHome;
};

class CliPerUserLogTest : public Cli, public ::testing::WithParamInterface<PerUserLogRow> {};

TEST_P(CliPerUserLogTest, LogsInThePerUserFolder)
{
    const PerUserLogRow& row = GetParam();
    dir.Write(row.marker, row.markerBytes);
    const std::string a = dir.Write("a.txt", "x\n");
    dir.Write("list.txt", a);
    // The run passes only a list and no switch, so it changes nothing, but the start still writes
    // the log.
    const RunResult r = Run({dir / "list.txt"}, {"XDG_DATA_HOME=" + dir / row.dataHome});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(Exists(dir / "bin/log.txt"));
    EXPECT_TRUE(Exists(dir / (std::string(row.dataHome) + "/ZANDREL/Sorvane/log.txt")));
}

// In the installed row, the marker sits under share/ while XDG_DATA_HOME points to data/. The log
// still lands under data/, so it follows the variable rather than the marker's folder.
const PerUserLogRow kPerUserLogRows[] = {
    // The probe's file already there: the folder looks read-only.
    {"ReadOnlyProgramFolder", "bin/chk.tmp", "", "share"},
    {"InstalledProgram", "share/applications/sorvane.desktop", "[Desktop Entry]\n", "data"},
};

INSTANTIATE_TEST_SUITE_P(Rows, CliPerUserLogTest, ::testing::ValuesIn(kPerUserLogRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Runs the program as an unprivileged user where needed, since root writes anywhere.
class CliUnprivileged : public Cli {
protected:
    void SetUp() override
    {
        Cli::SetUp();
        // GTEST_SKIP in SetUp keeps the test body from running.
        if (!CanRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root privileges";
    }
    // Replaces "keep" in ro/a.txt ("keep me\n") with `replacement`, run by a
    // user who may not write the folder ro/, nor, unless `fileWritable`, the file.
    RunResult ReplaceInReadOnlyFolder(const std::string& replacement, bool fileWritable)
    {
        // All the files are written before the modes are narrowed. After that, ro/ becomes 0555,
        // and a.txt becomes 0444 unless fileWritable is set.
        const std::string a = dir.Write("ro/a.txt", "keep me\n");
        dir.Write("list.txt", a);
        dir.Write("find.txt", "keep");
        dir.Write("replace.txt", replacement);
        // Ownership changes before the chmod calls, so the modes apply to the user the program
        // runs as.
        GiveAway();
        if (!fileWritable)
            ::chmod(a.c_str(), 0444);
        ::chmod((dir / "ro").c_str(), 0555);
        return RunUnprivileged({dir / "list.txt", dir / "find.txt", dir / "replace.txt", "-execute"});
    }

private:
    void GiveAway()
    {
        // When not running as root, the files already belong to the user who runs the program.
        if (!RunsAsRoot())
            return;
        // lchown changes a symbolic link itself rather than its target. A failed ASSERT here
        // returns only from GiveAway, not from the test.
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            ASSERT_EQ(::lchown(e.path().c_str(), kOther, kOther), 0) << e.path();
        // The recursive iterator skips the root folder, so that folder is handed over separately.
        ASSERT_EQ(::chown(dir.path().c_str(), kOther, kOther), 0);
    }
};

TEST_F(CliUnprivileged, FileThatCannotBeWrittenBackStaysIntact)
{
    // Neither ro/ nor a.txt can be written, so the replacement can neither replace the file nor
    // rewrite it.
    const RunResult r = ReplaceInReadOnlyFolder("lose", false);
    const std::string a = dir / "ro/a.txt";
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "Cannot open file: " + a + "!\n  Permission denied\n");
    EXPECT_EQ(ReadBytes(a), "keep me\n");
    // A file whose write-back failed is neither counted nor logged.
    EXPECT_EQ(r.out, "Files searched: 1\nFiles found & replaced: 0\n");
}

TEST_F(CliUnprivileged, ReadOnlyFolderRewritesTheFileInPlace)
{
    const RunResult r = ReplaceInReadOnlyFolder("change", true);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The folder cannot take a new file, but the writable file still receives the new text and CR
    // LF endings.
    EXPECT_EQ(ReadBytes(dir / "ro/a.txt"), "change me\r\n");
}

}  // namespace
}  // namespace sorvane::testing
