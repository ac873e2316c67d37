// sorvane-cli in scripts: texts on the command line, a list from a pipe, the
// JSON report, the progress line (a terminal's alone) and SIGINT mid-run.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

namespace sorvane {
namespace {

using testing::CliFixture;
using testing::Exists;
using testing::Launch;
using testing::ReadBytes;
using testing::RunResult;

using Scripting = CliFixture;

TEST_F(Scripting, ListFromStandardInputWithSpacesAndNonAsciiNames)
{
    const std::string a = WriteWork("my files/first file.txt", "colour\n");
    // A folder and a file name holding a space and multibyte UTF-8 characters.
    const std::string b = WriteWork("na\xC3\xAFve/caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt", "a colour\n");
    const std::string c = WriteWork("untouched.txt", "colour\n");
    // The list sits beside the work folder, not in it. It names the first file by its name under
    // the work folder and the second by the path WriteWork returned, while c stays off the list.
    const std::string list = dir.Write("list.txt", "my files/first file.txt\n" + b + "\n");
    // The argument "-" makes standard input the list, and Input feeds the list file to it.
    const RunResult r = Run(Launch({"--find", "colour", "--replace", "color", "-", "-execute"}).Input(list));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Files searched: 2\nFiles found & replaced: 2\n");
    // A changed file comes back with CRLF line breaks, since line breaks are rewritten unless
    // kept, while the unlisted file keeps its lone LF.
    EXPECT_EQ(ReadBytes(a), "color\r\n");
    EXPECT_EQ(ReadBytes(b), "a color\r\n");
    EXPECT_EQ(ReadBytes(c), "colour\n");
}

// Inline texts follow the line-break rules of a Find file, and take the
// place of their file among the arguments.
TEST_F(Scripting, InlineTextsTakeThePlaceOfTheirFiles)
{
    const std::string f = WriteWork("f.txt", "one\ntwo\nthree\n");
    WriteWork("list.txt", "f.txt\n");
    WriteWork("replace.txt", "1+2");
    // With --find given, the first positional argument is the list and the second the Replace
    // file. The Find text spans a line break, so it matches the first two lines, and "1+2", which
    // has no line break of its own, takes their place.
    const RunResult r = Run({"--find", "one\ntwo", "list.txt", "replace.txt", "-execute"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(f), "1+2\r\nthree\r\n");
    // The --name=value form works the same way. This run starts from the CRLF file the first one
    // left, and "three" still matches ahead of its CRLF, which stays.
    const RunResult equals = Run({"--find=three", "--replace=3", "list.txt", "-execute"});
    ASSERT_EQ(equals.exitCode, 0) << equals.err;
    EXPECT_EQ(ReadBytes(f), "1+2\r\n3\r\n");
}

// A text typed on the command line is in the locale's character set, as a
// Find file without a mark is in its code page.
TEST_F(Scripting, InlineTextsAreReadInTheLocalesCharacterSet)
{
    // Single-byte Latin-1 bytes, which are not valid UTF-8.
    const std::string f = WriteWork("f.txt", "caf\xE9 cr\xE8me\n");
    WriteWork("list.txt", "f.txt\n");
    // Under an ISO-8859-1 locale the argument bytes stand for the same characters as the file's
    // bytes, so they match. The output keeps the single-byte form and gains CRLF.
    const RunResult r = Run(Launch({"--find", "caf\xE9", "--replace", "th\xE9", "list.txt", "-execute"})
                                .Env({"LC_ALL=fr_FR.ISO-8859-1"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(f), "th\xE9 cr\xE8me\r\n");
}

TEST_F(Scripting, UsageErrors)
{
    WriteWork("f.txt", "x\n");
    WriteWork("list.txt", "f.txt\n");
    WriteWork("find.txt", "x");
    WriteWork("replace.txt", "y");
    // Each case pairs the arguments with the start of the expected first line of standard error.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--find", "x", "list.txt", "find.txt", "replace.txt", "-execute"}, "too many arguments: the Find text"},
        {{"--replace", "y", "list.txt", "find.txt", "replace.txt", "-execute"}, "too many arguments: the Replace text"},
        {{"--find", "x", "--find", "z", "list.txt"}, "option '--find' given more than once"},
        {{"--find"}, "option '--find' needs a value (TEXT)"},
        {{"--dry-run=yes", "list.txt"}, "option '--dry-run' takes no value"},
        {{"--colour", "list.txt"}, "unknown option '--colour'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult r = Run(c.args);
        // Every case must stop with status 2 before any file is touched, including the cases that
        // pass -execute.
        EXPECT_EQ(r.exitCode, 2);
        // One line naming the problem, one saying where to read more.
        EXPECT_EQ(r.err.rfind("sorvane-cli: " + c.message, 0), 0u) << r.err;
        // Everything after the first newline must be exactly the hint, so standard error holds two
        // lines. Without a newline, find gives npos, npos + 1 wraps to 0, and the whole text is
        // compared and fails.
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), "Try 'sorvane-cli --help'.\n");
        EXPECT_EQ(ReadBytes(Work("f.txt")), "x\n");
    }
}

// Decodes standard base64: each digit adds 6 bits, and once 8 or more bits are pending the top 8
// become a byte. Padding ends the loop, and leftover bits under 8 are dropped. For "TWE=": T (19)
// and W (22) give 12 bits, whose top 8 are 77, "M"; E (4) brings 10 bits, whose top 8 are 97, "a";
// "=" stops, giving "Ma".
std::string FromBase64(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        // Bits shifted past 32 are lost harmlessly, since only the lowest count + 8 bits are ever
        // read.
        bits = bits << 6 | static_cast<std::uint32_t>(digits.find(c));
        if ((count += 6) >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return out;
}

// The report holds one JSON object per listed entry, in list order, then one object of counts. The
// status is 1 because one entry could not be opened.
TEST_F(Scripting, JsonReportsEveryEntryThenTheCounts)
{
    WriteWork("changed.txt", "colour\n");
    WriteWork("same.txt", "nothing\n");
    WriteWork("caf\xE9 colour.txt", "colour\n");  // a name that is not UTF-8
    // UTF-16 LE with its byte order mark: 2 mark bytes and 6 two-byte characters make 14, with no
    // line break.
    WriteWork("wide.txt", std::string("\xFF\xFE" "c\0o\0l\0o\0u\0r\0", 14));
    // A name whose quote and backslash the JSON must escape.
    WriteWork("quote\"back\\slash.txt", "colour\n");
    WriteWork("list.txt",
              "changed.txt\nsame.txt\nmissing.txt\ncaf\xE9 colour.txt\nwide.txt\nquote\"back\\slash.txt\n");
    const RunResult r = Run({"--json", "--find", "colour", "--replace", "color", "list.txt", "-execute"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Cannot open file: missing.txt!\n  No such file or directory\n");

    std::vector<nlohmann::json> lines;
    // Splits at each newline, so a final piece without one would not be parsed.
    for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(nlohmann::json::parse(r.out.substr(start, end - start)));
    // Six entries plus the counts line make 7.
    ASSERT_EQ(lines.size(), 7u) << r.out;
    const struct {
        std::string path;
        std::string status;
        // A json value, so that nullptr compares against the null encoding of the entry that
        // failed.
        nlohmann::json encoding;
    } expected[] = {
        {"changed.txt", "changed", "UTF-8"},  {"same.txt", "unchanged", "UTF-8"},
        {"missing.txt", "failed", nullptr},   {"caf\xE9 colour.txt", "changed", "UTF-8"},
        {"wide.txt", "changed", "UTF-16 LE"}, {"quote\"back\\slash.txt", "changed", "UTF-8"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const nlohmann::json& line = lines[i];
        SCOPED_TRACE(line.dump());
        // A name comes back either base64-encoded, marked by path_encoding, or as a plain string.
        if (line.contains("path_encoding")) {
            EXPECT_EQ(line["path_encoding"], "base64");
            EXPECT_EQ(FromBase64(line["path"].get<std::string>()), expected[i].path);
        } else {
            EXPECT_EQ(line["path"], expected[i].path);
        }
        EXPECT_EQ(line["status"], expected[i].status);
        EXPECT_EQ(line["encoding"], expected[i].encoding);
        // Only a failed entry carries a non-empty error text; the others have null.
        if (expected[i].status == "failed")
            EXPECT_TRUE(line["error"].is_string() && !line["error"].get<std::string>().empty());
        else
            EXPECT_TRUE(line["error"].is_null());
    }
    EXPECT_TRUE(lines[3].contains("path_encoding")) << "the name that is not UTF-8";
    nlohmann::json counts = lines.back();
    ASSERT_TRUE(counts.contains("undo"));
    const nlohmann::json undo = counts["undo"];
    counts.erase("undo");
    // searched counts all 6 entries, the missing one too. changed is 4, since same.txt had no
    // match and missing.txt failed.
    EXPECT_EQ(counts, nlohmann::json::parse(R"({"searched": 6, "changed": 4})"));
    // An empty not_kept list means every changed file was kept for taking back.
    EXPECT_EQ(undo["not_kept"], nlohmann::json::array());
    // The run id names a folder under the journal folder.
    EXPECT_TRUE(std::filesystem::is_directory(JournalFolder() + "/" + undo["run"].get<std::string>()));
    EXPECT_EQ(ReadBytes(Work("caf\xE9 colour.txt")), "color\r\n");
}

// Quiet drops the word about each failed file, not the counts or the status.
TEST_F(Scripting, QuietKeepsTheCountsAndTheExitStatus)
{
    WriteWork("a.txt", "colour\n");
    WriteWork("list.txt", "a.txt\nmissing.txt\n");
    const RunResult r = Run({"--quiet", "--find", "colour", "--replace", "color", "list.txt", "-execute"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
    // The counts still show 2 searched, the missing file among them, and 1 replaced.
    EXPECT_EQ(r.out, "Files searched: 2\nFiles found & replaced: 1\n");
}

// Writes 300 files, each with one match, and lists them all in list.txt.
class Progress : public CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        std::string listed;
        for (int i = 0; i < 300; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            WriteWork(name, "colour\n");
            listed += name + "\n";
        }
        WriteWork("list.txt", listed);
    }
    // What the program wrote to a terminal as its standard error.
    std::string StderrOnTerminal(const std::vector<std::string>& args, RunResult& result)
    {
        // A pseudo-terminal of 60 columns by 24 rows. The program's standard error goes to its
        // slave side, so the program sees a terminal of that width.
        int master = -1, slave = -1;
        winsize size{};
        size.ws_col = 60;
        size.ws_row = 24;
        EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        const auto started = Start(Launch(args).ErrorTo(slave));
        ::close(slave);
        std::string seen;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)  // EIO once the program has closed its side
                break;
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(master);
        // Output is drained before Finish, so the program is never left waiting on a full terminal
        // buffer.
        result = started->Finish();
        return seen;
    }
};

TEST_F(Progress, DrawnOnATerminalAndErasedAtTheEnd)
{
    RunResult r;
    const std::string seen =
        StderrOnTerminal({"--find", "colour", "--replace", "color", "list.txt", "-execute"}, r);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Files searched: 300\nFiles found & replaced: 300\n");
    // The first line drawn: a carriage return, the counter and changed count, two spaces, the
    // current name, then ESC [K to erase the rest of the row.
    const std::size_t first = seen.find("\r1/300 files, 1 changed  f0.txt\x1b[K");
    EXPECT_NE(first, std::string::npos) << seen;
    EXPECT_TRUE(seen.ends_with("\r\x1b[K")) << "the line is erased at the end";
    // Every line fits the 60 columns the terminal has.
    for (std::size_t at = seen.find('\r'); at != std::string::npos; at = seen.find('\r', at + 1)) {
        const std::size_t end = seen.find("\x1b[K", at);
        ASSERT_NE(end, std::string::npos);
        // end - at - 1 is the visible width between the carriage return and the erase code. The
        // final, empty line measures 0.
        EXPECT_LT(end - at - 1, 60u);
    }
}

TEST_F(Progress, NeverWhenQuietOrNotATerminal)
{
    RunResult r;
    // On a terminal with --quiet, nothing at all reaches standard error.
    EXPECT_EQ(StderrOnTerminal({"--quiet", "--find", "colour", "--replace", "color", "list.txt", "-execute"}, r), "");
    EXPECT_EQ(r.exitCode, 0);
    // This run puts the first run's change back. Its standard error is not a terminal, so no
    // progress line appears.
    const RunResult piped = Run({"--find", "color", "--replace", "colour", "list.txt", "-execute"});
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "");
}

// Ctrl+C while the list still comes through a pipe ends the program there:
// what had come of the list is not run over.
TEST_F(Scripting, InterruptWhileTheListIsReadChangesNothing)
{
    const std::string f = WriteWork("f.txt", "colour\n");
    const std::string fifo = dir / "list.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR);  // open at both ends, so the program's open does not wait
    ASSERT_GE(writer, 0);
    // The test keeps this write end open until after the kill, so the program never sees the list
    // end.
    ASSERT_EQ(::write(writer, "f.txt\n", 6), 6);
    const auto started = Start(Launch({"--find", "colour", "--replace", "color", "-", "-execute"}).Input(fifo));
    // Polls up to 2000 times at 5 ms each, 10 seconds in all, for the program's start line in the
    // log.
    for (int wait = 0; wait < 2000 && Log().find("Application Started") == std::string::npos; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The program has taken the first line out of the pipe and waits in its
    // read for the rest of the list.
    int unread = -1;
    // FIONREAD reports the bytes still unread in the FIFO. Zero means the program has taken all 6
    // bytes, and a failing ioctl keeps the loop going.
    for (int wait = 0; wait < 2000 && (::ioctl(writer, FIONREAD, &unread) != 0 || unread != 0); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(unread, 0);
    ::kill(started->pid(), SIGINT);
    const RunResult r = started->Finish();
    ::close(writer);
    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    // No counts are printed, since no file was run over.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes(f), "colour\n");
}

// SIGINT at many moments of a run over a long list: every file is old or
// new, nothing of the program's is left beside them, the log and the printed
// counts agree with the files, and the status is 130.
TEST_F(Scripting, InterruptedRunLeavesEveryFileOldOrNewAndSaysHowFarItGot)
{
    // Each file is 6000 dots, then needle and LF.
    const std::string content = std::string(6000, '.') + "needle\n";
    std::string listed;
    std::vector<std::string> files;
    for (int i = 0; i < 800; ++i) {
        char name[32];
        // Names run from files/0000.txt to files/0799.txt.
        std::snprintf(name, sizeof name, "files/%04d.txt", i);
        files.push_back(WriteWork(name, content));
        listed += files.back() + "\n";
    }
    const std::string list = dir.Write("list.txt", listed);
    // A fixed seed gives the same pauses on every run of the test.
    std::mt19937 random(17);
    int interrupted = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Rounds alternate direction, needle to pin and back, because each round ends with every
        // file holding after, which is the next round's before.
        const std::string before = round % 2 ? "pin" : "needle";
        const std::string after = round % 2 ? "needle" : "pin";
        const auto started = Start(Launch({"--find", before, "--replace", after, "-", "-execute"}).Input(list));
        // The start line is logged once the program stops between files on a signal.
        for (int wait = 0; wait < 2000 && Log().find("Application Started") == std::string::npos; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A pause of 0 to 249 ms places the signal at a different point of the run each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 250));
        ::kill(started->pid(), SIGINT);
        const RunResult r = started->Finish();
        // Status 0 means the run ended before the signal arrived.
        ASSERT_TRUE(r.exitCode == 130 || r.exitCode == 0) << r.exitCode << r.err;
        interrupted += r.exitCode == 130;

        std::size_t changed = 0;
        for (const std::string& file : files) {
            const std::string bytes = ReadBytes(file);
            // A changed file is the dots, the new word and CRLF; anything else must still hold the
            // old word.
            if (bytes == std::string(6000, '.') + after + "\r\n")
                ++changed;
            else
                ASSERT_NE(bytes.find(before), std::string::npos) << file << " is neither old nor new";
        }
        // An entry whose name starts with a dot counts as a temporary file left behind.
        for (const auto& entry : std::filesystem::directory_iterator(dir / "work/files"))
            ASSERT_NE(entry.path().filename().string()[0], '.') << "temporary file left: " << entry.path();
        const std::string log = Log();
        std::size_t logged = 0;
        // Counts the log lines that report a match, which should be one per changed file.
        for (std::size_t at = log.find(" - " + before + " found in "); at != std::string::npos;
             at = log.find(" - " + before + " found in ", at + 1))
            ++logged;
        EXPECT_EQ(logged, changed) << "a log line for every changed file, and only those";
        // Status 130 with nothing printed means the signal came before the run began.
        if (r.exitCode == 130 && r.out.empty()) {
            EXPECT_EQ(changed, 0u) << "stopped before the run began";
        } else if (r.exitCode == 130) {
            // Otherwise the printed counts must give exactly the number of files found changed.
            EXPECT_EQ(r.out.rfind("Files searched: ", 0), 0u);
            EXPECT_NE(r.out.find("\nFiles found & replaced: " + std::to_string(changed) + "\n"), std::string::npos)
                << r.out;
        }
        // Every file to the same state for the next round.
        ASSERT_EQ(Run(Launch({"--find", before, "--replace", after, "-", "-execute"}).Input(list)).exitCode, 0);
        // Removing the log lets the next round's wait for the start line, and its count of found
        // lines, see only its own run.
        std::filesystem::remove(dir / "bin/log.txt");
    }
    // At least one of the ten rounds must have been cut short, or the checks above never saw an
    // interruption.
    EXPECT_GT(interrupted, 0) << "no round was cut short";
}

}  // namespace
}  // namespace sorvane
