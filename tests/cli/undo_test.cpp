// Taking a run back with sorvane-cli --undo: every file the run changed goes
// back to exactly what it was (the same file, where a second name of it was
// kept), and a file someone changed since is left as it is, with its reason.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvane::testing {
namespace {

struct Stat {
    struct stat st {};
    bool ok = false;
};

Stat StatOf(const std::string& path)
{
    Stat s;
    s.ok = ::lstat(path.c_str(), &s.st) == 0;
    return s;
}

void AppendBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

std::vector<nlohmann::json> JsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        lines.push_back(nlohmann::json::parse(out.substr(start, end - start)));
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

class Undo : public CliFixture {
public:
    using CliFixture::WriteWork;

protected:
    // Runs over the files named, with the options, and checks it changed them.
    RunResult Replace(const std::vector<std::string>& names, const std::string& find, const std::string& replace,
                      std::vector<std::string> options = {})
    {
        std::string list;
        for (const std::string& name : names)
            list += Work(name) + "\n";
        dir.Write("work/list.txt", list);
        options.insert(options.end(), {"-e", find, "-r", replace, Work("list.txt"), "-execute"});
        return Run(options);
    }
    std::vector<nlohmann::json> ListRuns() { return JsonLines(Run({"--list-runs", "--json"}).out); }
    void Settings(const std::string& lines) { dir.Write("config/ZANDREL/Sorvane.ini", "[Settings]\n" + lines); }
};

// A run, then --undo: every file exactly as before, the same file where it
// was kept by a second name, with its mode and times.
struct RoundTripRow {
    const char* name;
    std::string bytes;  // the file before
    const char* find;
    const char* replace;
    std::vector<std::string> options;
};

const RoundTripRow kRoundTrips[] = {
    {"Literal", "colour and Colour\n", "colour", "color", {}},
    {"Pattern", "a1 b22 c333\n", "[0-9]+", "#", {"--regex"}},
    {"KeepLineEndings", "colour\nmixed\r\ncolour", "colour", "color", {"--keep-line-endings"}},
    {"Backup", "colour\n", "colour", "color", {"--backup"}},
    {"Utf16WithMark", std::string("\xFF\xFE" "c\0o\0l\0o\0u\0r\0\n\0", 16), "colour", "color", {}},
    {"Utf8WithMark", "\xEF\xBB\xBF" "colour caf\xC3\xA9\n", "colour", "color", {}},
    {"NotUtf8Bytes", "colour \xE9t\xE9\n", "colour", "color", {"--keep-line-endings"}},
    {"Binary", std::string("\0\x01" "colour\0", 9), "colour", "color", {}},
};

class UndoRoundTrip : public Undo, public ::testing::WithParamInterface<RoundTripRow> {};

TEST_P(UndoRoundTrip, PutsEveryFileBackAsItWas)
{
    const RoundTripRow& row = GetParam();
    const std::string a = WriteWork("a.txt", row.bytes);
    ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
    const struct timespec old[2] = {{1000000000, 0}, {1100000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), old, 0), 0);
    const Stat before = StatOf(a);
    const RunResult run = Replace({"a.txt"}, row.find, row.replace, row.options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_NE(ReadBytes(a), row.bytes);
    const std::vector<nlohmann::json> runs = ListRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["changed"], 1);
    EXPECT_EQ(runs[0]["can_take_back"], 1);
    EXPECT_EQ(runs[0]["find"], row.find);

    const RunResult undo = Run({"--undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(ReadBytes(a), row.bytes);
    const Stat after = StatOf(a);
    EXPECT_EQ(after.st.st_ino, before.st.st_ino) << "the very file the run replaced";
    EXPECT_EQ(after.st.st_mode, before.st.st_mode);
    EXPECT_EQ(after.st.st_mtim.tv_sec, before.st.st_mtim.tv_sec);
    EXPECT_EQ(after.st.st_mtim.tv_nsec, before.st.st_mtim.tv_nsec);
    EXPECT_FALSE(Exists(Work("a.txt.bak"))) << "the run's backup goes with it";
    EXPECT_TRUE(ListRuns().empty()) << "a run taken back drops its journal";
    EXPECT_NE(Log().find("put back as it was before"), std::string::npos);
    EXPECT_EQ(Run({"--undo"}).exitCode, 2) << "nothing is left to take back";
}

INSTANTIATE_TEST_SUITE_P(Rows, UndoRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& row) { return std::string(row.param.name); });

// What happened to a file after the run: it is left exactly so, with its reason.
struct AfterRow {
    const char* name;
    void (*act)(Undo& test, const std::string& path);
    const char* status;  // as --json says it
};

const AfterRow kAfterRows[] = {
    {"Changed", [](Undo&, const std::string& p) { AppendBytes(p, "mine\n"); }, "changed"},
    {"ChangedInSize0", [](Undo&, const std::string& p) { std::filesystem::resize_file(p, 0); }, "changed"},
    {"Deleted", [](Undo&, const std::string& p) { std::filesystem::remove(p); }, "gone"},
    {"RenamedOver",
     [](Undo& t, const std::string& p) { std::filesystem::rename(t.WriteWork("other", "other\n"), p); },
     "another file"},
    {"ReplacedByALink",
     [](Undo& t, const std::string& p) {
         t.WriteWork("target", "target\n");
         std::filesystem::remove(p);
         std::filesystem::create_symlink("target", p);
     },
     "link"},
};

class UndoAfter : public Undo, public ::testing::WithParamInterface<AfterRow> {};

TEST_P(UndoAfter, LeavesNewerWorkAsItIs)
{
    const std::string a = WriteWork("a.txt", "colour a\n");
    const std::string b = WriteWork("b.txt", "colour b\n");
    ASSERT_EQ(Replace({"a.txt", "b.txt"}, "colour", "color").exitCode, 0);
    GetParam().act(*this, a);
    const Stat touched = StatOf(a);
    const std::string bytes = touched.ok ? ReadBytes(a) : std::string();

    const RunResult undo = Run({"--undo", "--json"});
    EXPECT_EQ(undo.exitCode, 1) << undo.err;
    const std::vector<nlohmann::json> lines = JsonLines(undo.out);
    ASSERT_EQ(lines.size(), 3u) << undo.out;
    EXPECT_EQ(lines[0]["path"], b);
    EXPECT_EQ(lines[0]["status"], "put back");
    EXPECT_EQ(lines[1]["path"], a);
    EXPECT_EQ(lines[1]["status"], GetParam().status);
    EXPECT_TRUE(lines[1]["reason"].is_string());
    EXPECT_EQ(lines[2]["put_back"], 1);
    EXPECT_EQ(lines[2]["left"], 1);
    EXPECT_EQ(ReadBytes(b), "colour b\n");
    const Stat now = StatOf(a);
    ASSERT_EQ(now.ok, touched.ok);
    if (now.ok) {
        EXPECT_EQ(now.st.st_ino, touched.st.st_ino);
        EXPECT_EQ(now.st.st_mode, touched.st.st_mode);
        EXPECT_EQ(ReadBytes(a), bytes);
    }
    if (std::string(GetParam().status) == "link") {
        EXPECT_EQ(ReadBytes(Work("target")), "target\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UndoAfter, ::testing::ValuesIn(kAfterRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Undo, HardLinkedFileRewrittenInPlaceGetsEveryNameBack)
{
    const std::string a = WriteWork("a.txt", "colour\n");
    ASSERT_EQ(::link(a.c_str(), Work("second").c_str()), 0);
    const Stat before = StatOf(a);
    ASSERT_EQ(Replace({"a.txt"}, "colour", "color").exitCode, 0);
    ASSERT_EQ(ReadBytes(Work("second")), "color\r\n");
    ASSERT_EQ(Run({"--undo"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(a), "colour\n");
    EXPECT_EQ(ReadBytes(Work("second")), "colour\n");
    EXPECT_EQ(StatOf(a).st.st_ino, before.st.st_ino);
    EXPECT_EQ(StatOf(a).st.st_nlink, 2u);
}

TEST_F(Undo, TwoRunsGoBackNewestFirst)
{
    const std::string a = WriteWork("a.txt", "one\n");
    ASSERT_EQ(Replace({"a.txt"}, "one", "two").exitCode, 0);
    ASSERT_EQ(Replace({"a.txt"}, "two", "three").exitCode, 0);
    const std::vector<nlohmann::json> runs = ListRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["find"], "two") << "the newest first";
    ASSERT_EQ(Run({"--undo"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(a), "two\r\n");
    ASSERT_EQ(Run({"--undo"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(a), "one\n");
}

TEST_F(Undo, ARunGivenByItsId)
{
    const std::string a = WriteWork("a.txt", "one\n");
    ASSERT_EQ(Replace({"a.txt"}, "on", "onon").exitCode, 0);
    const std::string b = WriteWork("b.txt", "x\n");
    ASSERT_EQ(Replace({"b.txt"}, "x", "y").exitCode, 0);
    const std::string first = ListRuns()[1]["id"];
    EXPECT_EQ(Run({"--undo", "19990101-000000-000000"}).exitCode, 2);
    const RunResult undo = Run({"--undo", first});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(ReadBytes(a), "one\n");
    EXPECT_EQ(ReadBytes(b), "y\r\n") << "the other run stays";
    EXPECT_EQ(ListRuns().size(), 1u);
}

// The preview is a patch that GNU patch applies to take the run back.
TEST_F(Undo, PreviewIsAPatchThatTakesTheRunBack)
{
    const std::string a = WriteWork("a.txt", "colour\nkeep\ncolour\n");
    const std::string b = WriteWork("b.txt", "a colour\n");
    ASSERT_EQ(Replace({"a.txt", "b.txt"}, "colour", "color", {"--keep-line-endings"}).exitCode, 0);
    const RunResult preview = Run({"--undo", "--dry-run"});
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_EQ(ReadBytes(a), "color\nkeep\ncolor\n") << "a preview changes nothing";
    EXPECT_EQ(ListRuns().size(), 1u);
    dir.Write("undo.patch", preview.out);
    ASSERT_EQ(RunProgram("/bin/sh", {"-c", "cd / && patch -s -p0 < " + dir / "undo.patch"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(a), "colour\nkeep\ncolour\n");
    EXPECT_EQ(ReadBytes(b), "a colour\n");
}

TEST_F(Undo, NoUndoKeepsNoJournal)
{
    WriteWork("a.txt", "colour\n");
    ASSERT_EQ(Replace({"a.txt"}, "colour", "color", {"--no-undo"}).exitCode, 0);
    Settings("KeepUndo=0\n");
    WriteWork("b.txt", "colour\n");
    ASSERT_EQ(Replace({"b.txt"}, "colour", "color").exitCode, 0);
    EXPECT_TRUE(ListRuns().empty());
    EXPECT_EQ(Run({"--undo"}).exitCode, 2);
}

TEST_F(Undo, JournalIsPrivateToTheUser)
{
    WriteWork("a.txt", "colour\n");
    ASSERT_EQ(Replace({"a.txt"}, "colour", "color").exitCode, 0);
    const std::string run = JournalFolder() + "/" + ListRuns()[0]["id"].get<std::string>();
    EXPECT_EQ(StatOf(JournalFolder()).st.st_mode & 0777, 0700u);
    EXPECT_EQ(StatOf(run).st.st_mode & 0777, 0700u);
    for (const char* name : {"run", "entries"})
        EXPECT_EQ(StatOf(run + "/" + name).st.st_mode & 0777, 0600u) << name;
}

TEST_F(Undo, LimitsDropTheOldestRuns)
{
    Settings("UndoKeepRuns=2\n");
    const std::string a = WriteWork("a.txt", "0\n");
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Replace({"a.txt"}, std::to_string(i), std::to_string(i + 1)).exitCode, 0);
    std::vector<nlohmann::json> runs = ListRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["find"], "3");
    EXPECT_EQ(runs[1]["find"], "2");
    // A space budget smaller than one run's: only the newest stays.
    Settings("UndoSpaceMiB=1\n");
    WriteWork("big.txt", std::string(3 << 20, 'x') + "\n");
    ASSERT_EQ(Replace({"big.txt"}, "x", "y").exitCode, 0);
    ASSERT_EQ(Replace({"a.txt"}, "4", "5").exitCode, 0);
    runs = ListRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["find"], "4");
}

// Where the journal cannot hold a second name of a file (another file system),
// it keeps a copy within its budget; a file beyond it cannot be taken back,
// which the run's summary says.
TEST_F(Undo, AnotherFileSystemKeepsCopiesWithinTheBudget)
{
    const char* shm = "/dev/shm";
    if (!std::filesystem::is_directory(shm) || StatOf(shm).st.st_dev == StatOf(dir.path()).st.st_dev)
        GTEST_SKIP() << "no second file system to keep the journal on";
    const std::string state = std::string(shm) + "/sorvane-undo-test-" + std::to_string(::getpid());
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    struct Cleanup {
        std::string folder;
        ~Cleanup() { std::filesystem::remove_all(folder); }
    } cleanup{state};
    Settings("UndoCopyBudgetMiB=1\n");
    const std::string small = WriteWork("small.txt", "colour\n");
    const std::string big = WriteWork("big.txt", std::string(2 << 20, '.') + "colour\n");
    const RunResult run = Replace({"small.txt", "big.txt"}, "colour", "color", {"--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json summary = JsonLines(run.out).back();
    ASSERT_EQ(summary["undo"]["not_kept"].size(), 1u);
    EXPECT_EQ(summary["undo"]["not_kept"][0], big);
    const std::vector<nlohmann::json> runs = ListRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["changed"], 2);
    EXPECT_EQ(runs[0]["can_take_back"], 1);
    const RunResult text = Replace({"small.txt"}, "color", "colour");
    EXPECT_EQ(text.out.find("cannot be taken back"), std::string::npos) << "a small file fits";
    ASSERT_EQ(Run({"--undo"}).exitCode, 0);  // the second run
    const RunResult undo = Run({"--undo", "--json"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(ReadBytes(small), "colour\n");
    EXPECT_EQ(JsonLines(undo.out)[0]["status"], "not kept");
    EXPECT_EQ(ReadBytes(big), std::string(2 << 20, '.') + "color\r\n");
}

// A run killed at any moment can be taken back for the files it changed.
TEST_F(Undo, RunKilledHalfwayIsTakenBack)
{
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        WriteWork(names.back(), std::string(20000, '.') + "colour\n");
    }
    std::string list;
    for (const std::string& name : names)
        list += Work(name) + "\n";
    dir.Write("work/list.txt", list);
    for (const int wait : {30, 80, 150}) {
        auto started = Start(Launch({"-e", "colour", "-r", "color", Work("list.txt"), "-execute"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        ::kill(started->pid(), SIGKILL);
        started->Finish();
        const RunResult undo = Run({"--undo"});
        if (undo.exitCode == 2)
            continue;  // killed before its first file
        EXPECT_EQ(undo.exitCode, 0) << undo.err;
        for (const std::string& name : names)
            ASSERT_EQ(ReadBytes(Work(name)), std::string(20000, '.') + "colour\n") << name;
    }
}

// A run killed between keeping a file and replacing it left the journal's
// name as a second one of the live file: the next run takes it back first,
// so that the file is not taken for one with other names.
TEST_F(Undo, NextRunSettlesARunKilledBeforeItsCommit)
{
    const std::string a = WriteWork("a.txt", "colour\n");
    ASSERT_EQ(Replace({"a.txt"}, "colour", "color").exitCode, 0);
    const std::string run = JournalFolder() + "/" + ListRuns()[0]["id"].get<std::string>();
    // As the killed run would have left it: no totals, and k1 a second name of the file.
    std::string header = ReadBytes(run + "/run");
    header.erase(header.find("held="));
    dir.Write(run.substr(dir.path().size() + 1) + "/run", header);
    ASSERT_EQ(::unlink((run + "/k1").c_str()), 0);
    ASSERT_EQ(::link(a.c_str(), (run + "/k1").c_str()), 0);
    ASSERT_EQ(StatOf(a).st.st_nlink, 2u);

    WriteWork("b.txt", "colour\n");
    ASSERT_EQ(Replace({"b.txt"}, "colour", "color").exitCode, 0);
    EXPECT_EQ(StatOf(a).st.st_nlink, 1u) << "the journal's second name is gone";
    const std::vector<nlohmann::json> runs = ListRuns();
    ASSERT_EQ(runs.size(), 1u) << "the settled run had nothing left to take back";
    const ino_t before = StatOf(a).st.st_ino;
    ASSERT_EQ(Replace({"a.txt"}, "color", "colour").exitCode, 0);
    EXPECT_NE(StatOf(a).st.st_ino, before) << "replaced by rename, as a file with one name is";
}

// As root over a folder another user owns, who swaps a name for a link to a
// file of root's after the run: the link's target is never written.
TEST_F(Undo, RootOverAnotherUsersFolderWritesNoLinkTarget)
{
    if (!RunsAsRoot())
        GTEST_SKIP() << "needs root";
    dir.MakeFolder("work/theirs");
    const std::string theirs = Work("theirs");
    ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);
    const std::string a = WriteWork("theirs/a.txt", "colour\n");
    ASSERT_EQ(::chown(a.c_str(), kOther, kOther), 0);
    const std::string secret = dir.Write("secret", "color\r\n");  // what the run wrote, in a file of root's
    ASSERT_EQ(Replace({"theirs/a.txt"}, "colour", "color").exitCode, 0);
    // The other user swaps the name for a link to root's file.
    std::filesystem::remove(a);
    std::filesystem::create_symlink(secret, a);
    ASSERT_EQ(::lchown(a.c_str(), kOther, kOther), 0);
    const RunResult undo = Run({"--undo", "--json"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(ReadBytes(secret), "color\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(a));
}

}  // namespace
}  // namespace sorvane::testing
