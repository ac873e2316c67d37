// The command line as people type it: nothing happens without saying so, a
// mistyped switch is a usage error of two lines, short options as the
// field's tools have them, and why each failed file failed.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sorvane {
namespace {

using testing::CliFixture;
using testing::ReadBytes;
using testing::RunResult;

using CommandLine = CliFixture;

// When file names are given without a run switch, this is all of standard error, and the exit code
// is 0.
const std::string kNoRun = "sorvane-cli: no run was asked for: add -execute to run, or --dry-run to preview\n";

// This gives two lines, the problem prefixed with the program's name and then the help hint. For
// example, Usage("unknown option '-x'") gives "sorvane-cli: unknown option '-x'\nTry 'sorvane-cli
// --help'.\n".
std::string Usage(const std::string& problem)
{
    return "sorvane-cli: " + problem + "\nTry 'sorvane-cli --help'.\n";
}

struct RequestRow {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // all of standard error
    // When true, f.txt ends as "color\r\n". Otherwise its bytes stay as written.
    bool changes;  // f.txt is replaced in
};

// The rows show that "-EXECUTE" runs, so the switch ignores case. "--execute" and "execute" are
// refused with a hint, and -e and -r give the texts directly. --dry-run sends its counts to
// standard error and leaves the file unchanged.
const RequestRow kRequestRows[] = {
    {"TextsAndListWithoutSwitch", {"--find", "colour", "--replace", "color", "list.txt"}, 0, kNoRun, false},
    {"JsonWithoutSwitch", {"--json", "--find", "colour", "--replace", "color", "list.txt"}, 0, kNoRun, false},
    {"FilesWithoutSwitch", {"list.txt", "find.txt", "replace.txt"}, 0, kNoRun, false},
    {"ListAlone", {"list.txt"}, 0, kNoRun, false},
    {"MisspeltSwitch",
     {"list.txt", "find.txt", "replace.txt", "-exectue"},
     2,
     Usage("unknown switch '-exectue' (the one that runs is -execute)"),
     false},
    {"SwitchWithTwoDashes",
     {"-e", "colour", "-r", "color", "list.txt", "--execute"},
     2,
     Usage("unknown switch '--execute' (the one that runs is -execute)"),
     false},
    {"SwitchWithoutItsDash",
     {"list.txt", "find.txt", "replace.txt", "execute"},
     2,
     Usage("unknown switch 'execute' (the one that runs is -execute)"),
     false},
    {"SwitchInPlaceOfTheFindFile",
     {"list.txt", "-execute"},
     2,
     Usage("missing FINDFILE (or --find TEXT) before -execute"),
     false},
    {"SwitchInPlaceOfTheReplaceFile",
     {"--find", "colour", "list.txt", "-execute"},
     2,
     Usage("missing REPLACEFILE (or --replace TEXT) before -execute"),
     false},
    {"SwitchAlone", {"-execute"}, 2, Usage("missing LISTFILE before -execute"), false},
    {"ArgumentAfterTheSwitch",
     {"list.txt", "find.txt", "replace.txt", "-execute", "more"},
     2,
     Usage("unexpected argument 'more' after -execute"),
     false},
    {"OptionAfterTheFirstFileName",
     {"list.txt", "find.txt", "replace.txt", "--dry-run", "-execute"},
     2,
     Usage("option '--dry-run' must come before the first file name"),
     false},
    {"ShortOptionAfterTheFirstFileName",
     {"list.txt", "-n"},
     2,
     Usage("option '-n' must come before the first file name"),
     false},
    {"NoArguments", {}, 2, Usage("no LISTFILE given (- reads the list from standard input)"), false},
    {"UnknownShortOption", {"-x", "list.txt"}, 2, Usage("unknown option '-x'"), false},
    {"ShortOptionWithoutItsValue", {"-e"}, 2, Usage("option '-e' needs a value (TEXT)"), false},
    {"DryRunIsARequest",
     {"--dry-run", "list.txt", "find.txt", "replace.txt"},
     0,
     "Files searched: 1\nFiles found & replaced: 1\n",
     false},
    {"Execute", {"list.txt", "find.txt", "replace.txt", "-EXECUTE"}, 0, "", true},
};

class RunRequest : public CliFixture, public ::testing::WithParamInterface<RequestRow> {};

TEST_P(RunRequest, SaysWhatWasNotRun)
{
    const RequestRow& row = GetParam();
    // Every row starts from the same files. find.txt and replace.txt have no line ending, so the
    // texts are exactly "colour" and "color".
    WriteWork("f.txt", "colour\n");
    WriteWork("list.txt", "f.txt\n");
    WriteWork("find.txt", "colour");
    WriteWork("replace.txt", "color");
    // The rows' relative names have to reach the files that WriteWork created.
    const RunResult r = Run(row.args);
    EXPECT_EQ(r.exitCode, row.exitCode);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(ReadBytes(Work("f.txt")), row.changes ? "color\r\n" : "colour\n");
}

INSTANTIATE_TEST_SUITE_P(Requests, RunRequest, ::testing::ValuesIn(kRequestRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct ShortRow {
    const char* name;
    std::vector<std::string> options;
    std::string after;
};

// Against "cat Cat cats\n", -s with -w changes only the first word. Without -w, "cats" becomes
// "dogs". With -E, "c(a)t" and "$1" turn each match into "a", matching both cases, and
// --keep-line-endings keeps the LF. -q0 combines -q and -0.
const ShortRow kShortRows[] = {
    {"Apart", {"-s", "-w", "-e", "cat", "-r", "dog"}, "dog Cat cats\r\n"},
    {"Together", {"-sw", "-ecat", "-rdog"}, "dog Cat cats\r\n"},
    {"ValueAfterAGroup", {"-swe", "cat", "-r", "dog"}, "dog Cat cats\r\n"},
    {"LongAndShortMixed", {"--case-sensitive", "-e", "cat", "--replace=dog"}, "dog Cat dogs\r\n"},
    {"RegexAndKeep", {"-E", "--keep-line-endings", "-e", "c(a)t", "-r", "$1"}, "a a as\n"},
    {"QuietAndNull", {"-q0", "-e", "cat", "-r", "dog"}, "dog dog dogs\r\n"},
};

class ShortOptions : public CliFixture, public ::testing::WithParamInterface<ShortRow> {};

TEST_P(ShortOptions, StandForTheirLongForms)
{
    const ShortRow& row = GetParam();
    WriteWork("f.txt", "cat Cat cats\n");
    // Only this row's -0 needs a list of names ended by NUL.
    const bool nullNames = row.name == std::string("QuietAndNull");
    // The length 6 keeps the trailing NUL, which the plain literal constructor would drop.
    WriteWork("list.txt", nullNames ? std::string("f.txt\0", 6) : "f.txt\n");
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {"list.txt", "-execute"});
    const RunResult r = Run(args);
    // ASSERT stops the test before the file is read when the run fails.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(Work("f.txt")), row.after);
}

INSTANTIATE_TEST_SUITE_P(Forms, ShortOptions, ::testing::ValuesIn(kShortRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CommandLine, HelpAndVersionHaveShortForms)
{
    const RunResult help = Run({"-h"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, Run({"--help"}).out);
    // rfind with position 0 checks that the help text starts with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: sorvane-cli [OPTIONS]", 0), 0u) << help.out;
    const RunResult version = Run({"-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "ZANDREL - Sorvane 2.3\n");
}

// Under each failed file's line (as the desktop's box says it), why it
// failed, in the system's words; --quiet drops both.
TEST_F(CommandLine, EachFailedFileSaysWhy)
{
    dir.MakeFolder("work/folder");
    // A FIFO that is opened for reading with no writer would block, so the run finishing shows
    // that the FIFO is not waited on.
    ASSERT_EQ(::mkfifo(Work("fifo").c_str(), 0600), 0);
    WriteWork("f.txt", "colour\n");
    // Three entries fail, each for a different reason, and f.txt is still replaced afterwards.
    WriteWork("list.txt", "missing.txt\nfolder\nfifo\nf.txt\n");
    const std::vector<std::string> args{"-e", "colour", "-r", "color", "list.txt", "-execute"};
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "Cannot open file: missing.txt!\n  No such file or directory\n"
              "Cannot open file: folder!\n  Not a regular file\n"
              "Cannot open file: fifo!\n  Not a regular file\n");
    // Failed entries still count as searched, so all four are counted.
    EXPECT_EQ(r.out, "Files searched: 4\nFiles found & replaced: 1\n");
    std::vector<std::string> quiet = args;
    // -q goes first because options must come before the first file name.
    quiet.insert(quiet.begin(), "-q");
    const RunResult q = Run(quiet);
    // The exit code stays at 1, so quiet hides the reasons but not the failure.
    EXPECT_EQ(q.exitCode, 1);
    EXPECT_EQ(q.err, "");
}

}  // namespace
}  // namespace sorvane
