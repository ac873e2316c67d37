// sorvane-cli against what endangers a user's files: other writers, other
// runs, special files, signals and kills. Every file must end exactly old or
// exactly new, and nothing of the program's may be left beside it.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

namespace sorvane::testing {
namespace {

// Each test works in files/ under the fixture's folder. Logs are looked for both beside the
// program (bin/log.txt) and under the redirected per-user data folder.
class Safety : public CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        dir.MakeFolder("files");
        // Two programs starting at the same moment can each see the other's
        // probe file and take the program folder for unwritable: their log
        // then goes to the per-user data folder, kept inside the test.
        ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
    }
    // Removes the variable set in SetUp, so later tests in the same process do not inherit it.
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    // Files named 0000.txt ... in files/, each holding `content`, and a list of them.
    std::vector<std::string> MakeFiles(int count, const std::string& content, const std::string& list = "list.txt")
    {
        std::vector<std::string> files;
        std::string listed;
        for (int i = 0; i < count; ++i) {
            char name[32];
            // %04d gives 0000.txt to 0999.txt for up to 10000 files. The list holds the full paths
            // Write returns.
            std::snprintf(name, sizeof name, "files/%04d.txt", i);
            files.push_back(dir.Write(name, content));
            listed += files.back() + "\n";
        }
        dir.Write(list, listed);
        return files;
    }
    // Writes the find and replace strings to files named after the list (list.txt.find,
    // list.txt.replace). The command is then program, list, find file, replace file, -execute:
    // five elements, the program first. Runs with different lists keep their own find and replace
    // files.
    std::vector<std::string> Args(const std::string& find, const std::string& replace,
                                  const std::string& list = "list.txt")
    {
        dir.Write(list + ".find", find);
        dir.Write(list + ".replace", replace);
        return {program, dir / list, dir / (list + ".find"), dir / (list + ".replace"), "-execute"};
    }
    // Starts the command Args gives (the program first) without waiting for it.
    std::unique_ptr<StartedProgram> Start(const std::vector<std::string>& command)
    {
        // Drops the program element, since Launch supplies the program itself.
        return CliFixture::Start(Launch({command.begin() + 1, command.end()}));
    }
    static int Wait(const std::unique_ptr<StartedProgram>& started) { return started->Finish().exitCode; }
    // Files the program left in files/: temporary files (hidden, named
    // after the file) and backups.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> extra;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "files")) {
            const std::string name = entry.path().filename().string();
            // A leading dot catches the hidden temporary files, and ".bak" anywhere in the name
            // catches backups.
            if (name[0] == '.' || name.find(".bak") != std::string::npos)
                extra.push_back(name);
        }
        return extra;
    }
    std::size_t LogLinesAbout(const std::string& find) const
    {
        std::string log;
        // Reads both places a log can land, skipping any that does not exist.
        for (const std::string& file : {dir / "bin/log.txt", dir / "share/ZANDREL/Sorvane/log.txt"})
            log += Exists(file) ? ReadBytes(file) : std::string();
        std::size_t n = 0;
        for (std::size_t at = log.find(" - " + find + " found in "); at != std::string::npos;
             at = log.find(" - " + find + " found in ", at + 1))
            ++n;
        return n;
    }
};

TEST_F(Safety, PipesAndDevicesFailTheirEntryWithoutWaiting)
{
    ASSERT_EQ(::mkfifo((dir / "files/fifo").c_str(), 0600), 0);
    const std::string a = dir.Write("files/a.txt", "cat\n");
    dir.Write("list.txt", dir / "files/fifo" + "\n/dev/zero\n" + a + "\n");
    const std::vector<std::string> args = Args("cat", "dog");
    // timeout stops the run after 20 seconds, so a run that blocks on the pipe, or reads /dev/zero
    // without end, ends with timeout's status instead of hanging the suite.
    const RunResult r = RunProgram("/usr/bin/timeout", {"20", args[0], args[1], args[2], args[3], args[4]});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "Cannot open file: " + dir / "files/fifo" + "!\n  Not a regular file\n"
                     "Cannot open file: /dev/zero!\n  Not a regular file\n");
    // The two failed entries do not stop the regular file after them from changing.
    EXPECT_EQ(ReadBytes(a), "dog\r\n");
    struct stat st {};
    // lstat, not stat: the pipe itself must still be a pipe.
    ASSERT_EQ(::lstat((dir / "files/fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still a pipe";
}

TEST_F(Safety, TwoRunsAtOnceEachFileCarriesBothChanges)
{
    const std::vector<std::string> files = MakeFiles(400, "first second\n");
    // The second run has its own list with the same files, and so its own find and replace files.
    dir.Write("other.txt", ReadBytes(dir / "list.txt"));
    const auto one = Start(Args("first", "FIRST"));
    const auto two = Start(Args("second", "SECOND", "other.txt"));
    EXPECT_EQ(Wait(one), 0);
    EXPECT_EQ(Wait(two), 0);
    for (const std::string& file : files)
        ASSERT_EQ(ReadBytes(file), "FIRST SECOND\r\n") << file;
    // Each run logs each of the 400 files exactly once.
    EXPECT_EQ(LogLinesAbout("first"), files.size());
    EXPECT_EQ(LogLinesAbout("second"), files.size());
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Safety, ListNamingAFileByLatin1BytesChangesThatFile)
{
    // Two names that differ only in how é is encoded: Latin-1 byte E9 versus UTF-8 C3 A9. The list
    // names only the Latin-1 one.
    const std::string latin1 = dir.Write("files/caf\xE9.txt", "cat\n");
    const std::string utf8 = dir.Write("files/caf\xC3\xA9.txt", "cat\n");
    dir.Write("list.txt", latin1 + "\n");
    const std::vector<std::string> args = Args("cat", "dog");
    const RunResult r = RunProgram(args[0], {args[1], args[2], args[3], args[4]});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(latin1), "dog\r\n");
    EXPECT_EQ(ReadBytes(utf8), "cat\n");
}

TEST_F(Safety, SignalStopsBetweenFilesWithTheShellsExitStatus)
{
    // About 8 KB per file over 1000 files, so a run lasts long enough to be hit by a signal
    // partway through.
    const std::string content = std::string(8000, '.') + "needle\n";
    const std::vector<std::string> files = MakeFiles(1000, content);
    // A fixed seed makes the delays repeat from run to run.
    std::mt19937 random(7);
    const struct {
        int signal;
        // Shell-style status 128 plus the signal number: SIGINT 2 gives 130, SIGTERM 15 gives 143,
        // SIGHUP 1 gives 129.
        int status;
    } signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (int round = 0; round < 6; ++round) {
        const auto& sig = signals[round % 3];
        SCOPED_TRACE("round " + std::to_string(round));
        // Even rounds replace needle with pin and odd rounds replace pin with needle. Each round
        // starts from the state the previous round's finishing run left.
        const auto started = Start(Args(round % 2 ? "pin" : "needle", round % 2 ? "needle" : "pin"));
        // The signal comes 20 to 319 ms after the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 300));
        ::kill(started->pid(), sig.signal);
        const int status = Wait(started);
        // Status 0 is accepted for a run that finished before the signal arrived.
        EXPECT_TRUE(status == sig.status || status == 0) << status;
        const std::string before = round % 2 ? "pin" : "needle";
        const std::string after = round % 2 ? "needle" : "pin";
        std::size_t changed = 0;
        for (const std::string& file : files) {
            const std::string bytes = ReadBytes(file);
            if (bytes.find(after) != std::string::npos)
                ++changed;
            else
                ASSERT_NE(bytes.find(before), std::string::npos) << file << " is neither old nor new";
        }
        EXPECT_EQ(LogLinesAbout(before), changed) << "a log line for every changed file, and only those";
        EXPECT_TRUE(Leftovers().empty());
        // Bring every file to the same state for the next round.
        const std::vector<std::string> args = Args(before, after);
        // A complete run brings every file to the new state, so the next round's "before" holds
        // everywhere.
        ASSERT_EQ(RunProgram(args[0], {args[1], args[2], args[3], args[4]}).exitCode, 0);
        std::filesystem::remove(dir / "bin/log.txt");
        // Clears both logs so the next round's count starts from zero.
        std::filesystem::remove_all(dir / "share");
    }
}

TEST_F(Safety, KillAtAnyMomentLeavesEveryFileOldOrNewAndNoDebris)
{
    const std::string small = "alpha\n";
    // 1200 one-line files plus three files of at least 20 MiB (20u << 20 is 20971520 bytes).
    const std::vector<std::string> files = MakeFiles(1200, small);
    std::vector<std::string> big;
    for (int i = 0; i < 3; ++i) {
        std::string bytes;
        while (bytes.size() < (20u << 20))
            bytes += "alpha beta gamma delta\n";
        big.push_back(dir.Write("files/big" + std::to_string(i) + ".dat", bytes));
    }
    std::string listed = ReadBytes(dir / "list.txt");
    for (const auto& b : big)
        listed = b + "\n" + listed + b + "\n";  // big files first and last
    dir.Write("list.txt", listed);
    std::mt19937 random(11);
    for (int round = 0; round < 30; ++round) {
        const bool forward = round % 2 == 0;
        const auto started = Start(Args(forward ? "alpha" : "omega", forward ? "omega" : "alpha"));
        // SIGKILL comes 0 to 399 ms after the start; the run cannot clean up after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        ::kill(started->pid(), SIGKILL);
        Wait(started);
        for (const std::string& file : files) {
            const std::string bytes = ReadBytes(file);
            // A small file may be the original "alpha\n" or either CRLF form a finished write
            // leaves.
            ASSERT_TRUE(bytes == small || bytes == "alpha\r\n" || bytes == "omega\r\n") << file << ": " << bytes;
        }
        for (const std::string& file : big) {
            const std::string bytes = ReadBytes(file);
            ASSERT_TRUE(bytes.rfind("alpha beta", 0) == 0 || bytes.rfind("omega beta", 0) == 0) << file;
            // A big file must not hold both words, which would mean it was replaced only in part.
            const bool allNew = bytes.find("alpha") == std::string::npos;
            const bool allOld = bytes.find("omega") == std::string::npos;
            ASSERT_TRUE(allNew || allOld) << file << " is half replaced";
        }
        // A kill between naming the new content and renaming it over the
        // file leaves it under the file's one replacement name, whole; the
        // next write-back of that file takes it back.
        for (const std::string& name : Leftovers()) {
            ASSERT_TRUE(name.starts_with('.') && name.ends_with(".sorvane-new")) << name;
            // Strips the leading dot and the suffix: ".0001.txt.sorvane-new" gives "0001.txt".
            const std::string of = name.substr(1, name.size() - 1 - std::string(".sorvane-new").size());
            ASSERT_TRUE(Exists(dir / ("files/" + of))) << name;
            const std::string bytes = ReadBytes(dir / ("files/" + name));
            if (of.starts_with("big"))
                ASSERT_TRUE(bytes.size() > (20u << 20) && bytes.ends_with(" beta gamma delta\r\n")) << name;
            else
                ASSERT_TRUE(bytes == "alpha\r\n" || bytes == "omega\r\n") << name;
        }
    }
    // Two whole runs, so that every file is written back at least once.
    for (const auto& [find, replace] : {std::pair{"alpha", "omega"}, std::pair{"omega", "alpha"}}) {
        const std::vector<std::string> args = Args(find, replace);
        ASSERT_EQ(RunProgram(args[0], {args[1], args[2], args[3], args[4]}).exitCode, 0);
    }
    const std::vector<std::string> extra = Leftovers();
    // gtest evaluates the message only when the check fails, so front() is called only on a
    // non-empty list.
    EXPECT_TRUE(extra.empty()) << extra.front();
}

// Runs as an unprivileged user where the test runs as root.
class SafetyUnprivileged : public Safety {
protected:
    void SetUp() override
    {
        Safety::SetUp();
        if (!CanRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root privileges";
        // Lets the unprivileged user reach the folders inside the test folder.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        // Hands the program folder to kOther so that the unprivileged run can write its log there.
        ASSERT_EQ(::chown((dir / "bin").c_str(), kOther, kOther), 0);
    }
    // The command Args gives (the program first), unprivileged.
    RunResult RunAsUser(const std::vector<std::string>& command)
    {
        return RunUnprivileged({command.begin() + 1, command.end()});
    }
};

TEST_F(SafetyUnprivileged, ForeignOwnerInAStickyFolderIsKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user's file";
    ::chmod((dir / "files").c_str(), 01777);
    const std::string a = dir.Write("files/a.txt", "cat\n");
    ::chmod(a.c_str(), 0666);  // root's file, writable by everyone
    dir.Write("list.txt", a + "\n");
    const std::vector<std::string> args = Args("cat", "dog");
    const RunResult r = RunAsUser(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(a), "dog\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // The unprivileged run rewrote root's file but kept both its owner and its mode.
    EXPECT_EQ(st.st_uid, 0u) << "the owner stays";
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SafetyUnprivileged, BackupThatCannotBeMadeLeavesTheFileAsItWas)
{
    const std::string a = dir.Write("files/a.txt", "cat\n");
    ::chmod(a.c_str(), 0666);
    ::chmod((dir / "files").c_str(), 0555);  // no new file, so no backup, can be made here
    dir.Write("list.txt", a + "\n");
    std::vector<std::string> args = Args("cat", "dog");
    args.insert(args.begin() + 1, "--backup");
    const RunResult r = RunAsUser(args);
    ::chmod((dir / "files").c_str(), 0755);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The backup failure stops the entry before any write: the file keeps "cat\n", and "found &
    // replaced" stays 0.
    EXPECT_EQ(r.err, "Cannot create backup file: " + a + ".bak!\n  Permission denied\n");
    EXPECT_EQ(ReadBytes(a), "cat\n");
    EXPECT_EQ(r.out, "Files searched: 1\nFiles found & replaced: 0\n");
    EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
}  // namespace sorvane::testing
