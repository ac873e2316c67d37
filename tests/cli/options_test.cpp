// The option table and what is made from it: the usage text, the shell
// completions shipped in contrib/, and the progress line's text.
#include "cli/options.h"
#include "cli/progress_line.h"
#include "text/error.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using testing::ReadBytes;
using testing::RunProgram;

// For each option, finds its usage line and checks that the help text sits between that point and
// the next newline. The trailing space after the name keeps --find from matching a longer name
// that starts with it.
TEST(CliOptions, UsageListsEveryOptionOnOneLine)
{
    const std::string usage = UsageText();
    for (const CliOption& option : CliOptions()) {
        SCOPED_TRACE(std::string(option.name));
        // "  --name" alone, or "  -X, --name" with its short form.
        const std::string shortForm =
            option.shortName ? std::string("  -") + option.shortName + ", --" : std::string("  --");
        const std::size_t at = usage.find(shortForm + std::string(option.name) + " ");
        ASSERT_NE(at, std::string::npos);
        // On the last line no newline is found, so end is npos and substr runs to the end of the
        // text.
        const std::size_t end = usage.find('\n', at);
        EXPECT_NE(usage.substr(at, end - at).find(option.help), std::string::npos);
    }
}

// The shipped scripts are the generated ones: a new option reaches them.
TEST(CliOptions, ShippedCompletionsAreTheGeneratedOnes)
{
    // Each shipped contrib script is compared byte for byte with CompletionScript's output, so any
    // change to the option table fails here until the scripts are regenerated.
    const struct {
        const char* file;
        CompletionShell shell;
    } shipped[] = {{"contrib/sorvane-cli.bash", CompletionShell::Bash}, {"contrib/_sorvane-cli", CompletionShell::Zsh}};
    for (const auto& s : shipped) {
        SCOPED_TRACE(s.file);
        EXPECT_EQ(ReadBytes(std::string(SORVANE_SOURCE_DIR) + "/" + s.file), CompletionScript(s.shell))
            << "regenerate with: build/tools/sorvane-cli-completion contrib";
    }
    // bash -n parses the script without running it, which catches syntax errors in the shipped
    // file.
    const auto check = RunProgram("/bin/bash", {"-n", std::string(SORVANE_SOURCE_DIR) + "/contrib/sorvane-cli.bash"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // The zsh script writes each long option starting with a single quote, as '--name.
    for (const CliOption& option : CliOptions())
        EXPECT_NE(CompletionScript(CompletionShell::Zsh).find("'--" + std::string(option.name)), std::string::npos);
}

// The shipped manual page is the generated one, and renders without a
// warning with every option and its short form in it.
TEST(CliOptions, ManPageIsTheGeneratedOneAndRenders)
{
    const std::string page = ManPage();
    EXPECT_EQ(ReadBytes(std::string(SORVANE_SOURCE_DIR) + "/contrib/sorvane-cli.1"), page)
        << "regenerate with: build/tools/sorvane-cli-completion contrib";
    testing::TempDir dir;
    const std::string file = dir.Write("sorvane-cli.1", page);
    // Plain text: no overstriking for bold and underline.
    const auto render = RunProgram("/usr/bin/groff", {"-man", "-Tascii", "-ww", "-P-c", "-P-b", "-P-u", file});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    EXPECT_EQ(render.err, "") << "groff's warnings";
    EXPECT_NE(render.out.find("sorvane-cli - replace a text in many files"), std::string::npos) << render.out;
    for (const CliOption& option : CliOptions()) {
        SCOPED_TRACE(std::string(option.name));
        const std::string name = "--" + std::string(option.name);
        // Expects "-X, --name" for an option with a short form, otherwise "--name" alone.
        EXPECT_NE(render.out.find(option.shortName ? std::string("-") + option.shortName + ", " + name : name),
                  std::string::npos);
    }
    // man -l reads the local file. Setting MANPAGER and PAGER to cat avoids an interactive pager,
    // and MANWIDTH fixes the line width.
    const auto man = RunProgram("/usr/bin/man", {"-l", file}, {"MANPAGER=cat", "PAGER=cat", "MANWIDTH=80"});
    EXPECT_EQ(man.exitCode, 0) << man.err;
    EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos);
}

// What bash offers: options only before the first file name, nothing for an
// option's value (also when given as --find=TEXT), names with spaces whole.
TEST(CliOptions, BashCompletesOptionsAndFileNames)
{
    testing::TempDir dir;
    // A name with a space shows whether completion offers it as one whole word.
    dir.Write("my files.txt", "");
    const struct {
        std::string words;
        std::string offered;
    } rows[] = {
        {"sorvane-cli --dr", "[--dry-run]"},
        {"sorvane-cli --find --", "[]"},
        {"sorvane-cli --find = foo --j", "[--json]"},
        {"sorvane-cli --find foo --j", "[--json]"},
        {"sorvane-cli list.txt --j", "[]"},
        {"sorvane-cli --quiet my", "[my files.txt]"},
        {"sorvane-cli -e --", "[]"},
        {"sorvane-cli -se foo --j", "[--json]"},
        {"sorvane-cli -sq --dr", "[--dry-run]"},
        {"sorvane-cli -efoo --j", "[--json]"},
        {"sorvane-cli - --j", "[]"},
        {"sorvane-cli -e foo -r bar - -ex", "[-execute]"},
        {"sorvane-cli list.txt find.txt replace.txt -", "[-execute]"},
        {"sorvane-cli --find foo list.txt my", "[my files.txt]"},
    };
    // The script runs in the scratch folder, sources the completion file, and splits the row into
    // COMP_WORDS on spaces. The last word is completed, and each COMPREPLY entry is printed in
    // brackets; an empty reply prints "[]". The "--find = foo" row spells out the separate "="
    // word that bash produces for --find=foo.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        const auto r = RunProgram(
            "/bin/bash", {"-c", "cd \"$1\" && source \"$2\" && COMP_WORDS=($3) && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) "
                                "&& _sorvane_cli && printf '[%s]' \"${COMPREPLY[@]}\"",
                          "bash", dir.path(), std::string(SORVANE_SOURCE_DIR) + "/contrib/sorvane-cli.bash", row.words});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, row.offered);
    }
}

TEST(CliOptions, ParsesValuesAndTheEndOfOptions)
{
    // --replace=x=y splits only at the first "=", giving the value "x=y". The "--" ends option
    // parsing, so --json after it stays an argument.
    const ParsedCommandLine parsed =
        ParseCommandLine({"--find", "a b", "--replace=x=y", "--regex", "--", "--list", "--json"});
    EXPECT_EQ(parsed.Value("find"), "a b");
    EXPECT_EQ(parsed.Value("replace"), "x=y");
    EXPECT_TRUE(parsed.Has("regex"));
    // Shows grouped flags, a value attached to its letter ("-etext"), and a value taken from the
    // next word even when it starts with "-". A lone "-" is a file name, and it ends option
    // parsing.
    const ParsedCommandLine shorts = ParseCommandLine({"-sw", "-etext", "-r", "-x", "-n0", "-", "-EXECUTE"});
    EXPECT_EQ(shorts.Value("find"), "text");
    EXPECT_EQ(shorts.Value("replace"), "-x") << "a value may look like an option";
    for (const char* name : {"case-sensitive", "whole-word", "dry-run", "null"})
        EXPECT_TRUE(shorts.Has(name)) << name;
    EXPECT_EQ(shorts.arguments, (std::vector<std::string>{"-", "-EXECUTE"})) << "- is standard input, a file name";
    EXPECT_THROW(ParseCommandLine({"list.txt", "-q"}), Error) << "an option after the first file name";
    // The whole word -execute is an argument, never read as -e with the value "xecute".
    EXPECT_EQ(ParseCommandLine({"-execute"}).arguments, std::vector<std::string>{"-execute"}) << "never -e xecute";
    EXPECT_FALSE(parsed.Has("json")) << "after --, and after the first argument, nothing is an option";
    EXPECT_EQ(parsed.arguments, (std::vector<std::string>{"--list", "--json"}));
    EXPECT_EQ(ParseCommandLine({"--find", "--regex"}).Value("find"), "--regex") << "a value may look like an option";
}

// The prefix "3/10 files, 1 changed  " is 23 columns, and each row fits in width minus one
// columns. At width 30 that leaves 6 columns: "..." plus the last 3 columns "txt". At width 20 the
// prefix itself is cut to 19 columns. A newline, a tab and the \xC2\x9B sequence each show as "?".
TEST(ProgressText, FitsTheWidthCuttingThePathFromItsStart)
{
    const struct {
        std::size_t width;
        std::string path;
        std::string text;
    } rows[] = {
        {80, "/home/u/a.txt", "3/10 files, 1 changed  /home/u/a.txt"},
        {30, "/home/u/docs/a.txt", "3/10 files, 1 changed  ...txt"},
        {34, "/home/u/caf\xC3\xA9/a.txt", "3/10 files, 1 changed  ...\xC3\xA9/a.txt"},
        {20, "/home/u/a.txt", "3/10 files, 1 chang"},
        {80, "a\nb\tc\xC2\x9B.txt", "3/10 files, 1 changed  a?b?c?.txt"},
        // Wide characters take two columns each; a combining mark none.
        {34, "/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE6\x96\x87\xE6\x9B\xB8.txt",
         "3/10 files, 1 changed  ...\xE6\x9B\xB8.txt"},
        {36, "/cafe\xCC\x81/a.txt", "3/10 files, 1 changed  /cafe\xCC\x81/a.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(ProgressText(3, 10, 1, row.path, row.width), row.text);
    }
}

}  // namespace
}  // namespace sorvane
