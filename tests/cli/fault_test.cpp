// sorvane-cli with one system call failing at a time (a preloaded library
// fails the Nth call of one function): whatever fails, the listed file is
// exactly old or exactly new, the log has its line exactly when it is new,
// the counts say no more than happened, and nothing is left beside it.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace sorvane::testing {
namespace {

#ifdef SORVANE_FAULT_SHIM

struct FaultRow {
    const char* name;
    bool backup;
    bool hardLinked;  // a second name makes the write-back go in place, behind a recovery copy
};

class FaultInjection : public CliFixture, public ::testing::WithParamInterface<FaultRow> {
protected:
    const std::string oldText = "the cat sat\n";
    const std::string newText = "the dog sat\r\n";

    void SetUp() override
    {
        CliFixture::SetUp();
        dir.MakeFolder("files");
        dir.Write("list.txt", dir / "files/a.txt" + "\n");
        dir.Write("find.txt", "cat");
        dir.Write("replace.txt", "dog");
        dir.Write("empty-list.txt", "");
    }
    void Reset()
    {
        std::filesystem::remove_all(dir / "files");
        dir.MakeFolder("files");
        dir.Write("files/a.txt", oldText);
        if (GetParam().hardLinked)
            std::filesystem::create_hard_link(dir / "files/a.txt", dir / "files/second-name");
        std::filesystem::remove(dir / "bin/log.txt");
        std::filesystem::remove_all(dir / "share");
        std::filesystem::remove(Work("log.txt"));
    }
    RunResult Run(const std::vector<std::string>& env)
    {
        std::vector<std::string> args;
        if (GetParam().backup)
            args.push_back("--backup");
        for (const char* name : {"list.txt", "find.txt", "replace.txt"})
            args.push_back(dir / name);
        args.push_back("-execute");
        std::vector<std::string> full = env;
        full.push_back(std::string("LD_PRELOAD=") + SORVANE_FAULT_SHIM);
        full.push_back("XDG_DATA_HOME=" + dir / "share");
        // In work/, a folder of its own: a start-up that fails before it has
        // chosen the data folder writes its log in the current folder.
        return CliFixture::Run(Launch(args).Env(full));
    }
    std::map<std::string, long> CountCalls()
    {
        Reset();
        Run({"SORVANE_FAULT_COUNT=" + dir / "counts.txt"});
        std::map<std::string, long> counts;
        std::istringstream in(ReadBytes(dir / "counts.txt"));
        std::string name;
        long n = 0;
        while (in >> name >> n)
            counts[name] = n;
        return counts;
    }
    // What a failed or successful run may leave: the file old or new, its
    // log line exactly when new, its backup only when new and then the old
    // text, no other file, and counts that match.
    void CheckOutcome(const RunResult& r)
    {
        // 3: its own output could not be written (the failing call was a write to it).
        ASSERT_TRUE(r.exitCode >= 0 && r.exitCode <= 3) << "exit " << r.exitCode << ": " << r.err;
        // A recovery folder stays only while it holds a copy.
        for (const std::string& recovery : {dir / "bin/recovery", dir / "share/ZANDREL/Sorvane/recovery"})
            EXPECT_TRUE(!Exists(recovery) || !std::filesystem::is_empty(recovery)) << "left empty: " << recovery;
        // The next start puts back what an in-place rewrite left half done.
        RunProgram(program, {"--", dir / "empty-list.txt"}, {"XDG_DATA_HOME=" + dir / "share"});
        const std::string bytes = ReadBytes(dir / "files/a.txt");
        ASSERT_TRUE(bytes == oldText || bytes == newText) << "half written: " << bytes;
        const bool changed = bytes == newText;
        // The log is beside the program, or, when that folder looked
        // unwritable (a failed probe), in the per-user data folder.
        std::string log;
        for (const std::string& file : {dir / "bin/log.txt", dir / "share/ZANDREL/Sorvane/log.txt", Work("log.txt")})
            log += Exists(file) ? ReadBytes(file) : std::string();
        EXPECT_EQ(log.find(" - cat found in ") != std::string::npos, changed) << log;
        const bool whole =
            log.find("found in") == std::string::npos || log.find("replaced to dog\r\n") != std::string::npos;
        EXPECT_TRUE(whole) << "no fragment of a line: " << log;
        const bool counted = r.out.find("Files found & replaced: 1") != std::string::npos;
        EXPECT_TRUE(!counted || changed) << "counted but not written";
        for (const auto& entry : std::filesystem::directory_iterator(dir / "files")) {
            const std::string name = entry.path().filename().string();
            if (name == "a.txt" || (name == "second-name" && GetParam().hardLinked)) {
                EXPECT_EQ(ReadBytes(entry.path().string()), bytes) << "both names are one file";
                continue;
            }
            const bool keptBackup = GetParam().backup && changed && name == "a.txt.bak";
            ASSERT_TRUE(keptBackup) << "left behind: " << name;
            EXPECT_EQ(ReadBytes(entry.path().string()), oldText);
        }
    }
};

TEST_P(FaultInjection, EveryFailingCallLeavesTheFileOldOrNew)
{
    const std::map<std::string, long> counts = CountCalls();
    ASSERT_FALSE(counts.empty());
    for (const auto& [name, count] : counts) {
        std::vector<std::string> errors = {"EIO", "ENOSPC"};
        if (name == "write" || name == "pwrite")
            errors.push_back("SHORT");
        for (long n = 1; n <= std::min(count, 40L); ++n) {
            for (const std::string& error : errors) {
                const std::string fault = name + ":" + std::to_string(n) + ":" + error;
                SCOPED_TRACE(fault);
                Reset();
                CheckOutcome(Run({"SORVANE_FAULT=" + fault}));
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

const FaultRow kFaultRows[] = {
    {"renamed", false, false},
    {"renamed_with_backup", true, false},
    {"in_place", false, true},
    {"in_place_with_backup", true, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, FaultInjection, ::testing::ValuesIn(kFaultRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The flush that makes a run's changes durable can fail (an I/O error on
// the device): the run says so and its status is not success.
using FaultReported = CliFixture;

TEST_F(FaultReported, FailedFlushOfTheChangesIsReported)
{
    const std::string file = dir.Write("a.txt", "the cat sat\n");
    dir.Write("list.txt", file + "\n");
    const RunResult r = Run(Launch({"--find", "cat", "--replace", "dog", dir / "list.txt", "-execute"})
                                .Env({std::string("LD_PRELOAD=") + SORVANE_FAULT_SHIM, "SORVANE_FAULT=syncfs:1:EIO"}));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("The changed files may not have reached the disk: Input/output error"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadBytes(file), "the dog sat\r\n");
}

#endif

// The log's opening line that cannot be written says which file and why, and
// the run that goes on ends with a status that is not success.
using StartUpReported = CliFixture;

TEST_F(StartUpReported, LogThatCannotBeWrittenIsNamedAndFailsTheStatus)
{
    dir.MakeFolder("bin/log.txt");  // a folder where the log would go
    const std::string file = dir.Write("a.txt", "the cat sat\n");
    dir.Write("list.txt", file + "\n");
    const RunResult r = Run({"--find", "dog", "--replace", "cat", dir / "list.txt", "-execute"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("Cannot write the activity log " + dir / "bin/log.txt" + ": Is a directory"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace sorvane::testing
