// sorvane-cli where the names, the output or the folders are not what they
// seem: names with line breaks in them, a full disk behind standard output,
// another user swapping folders and links while root runs over them, and a
// start after a run that was cut short.
#include "cli/cli_fixture.h"
#include "support/cut_short.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace sorvane::testing {
namespace {

struct NullRow {
    const char* name;
    bool fromInput;  // "-" and standard input, or a list file
    const char* option;
};

class NullSeparatedNames : public CliFixture, public ::testing::WithParamInterface<NullRow> {};

TEST_P(NullSeparatedNames, NameWithALineBreakIsNotCut)
{
    // A name that a line-based list would cut in two, the second half naming
    // a file nobody listed.
    const std::string odd = WriteWork("one\rtwo.txt", "cat\n");
    const std::string bystander = WriteWork("two.txt", "cat\n");
    const std::string plain = WriteWork("plain.txt", "cat\n");
    const std::string names = odd + '\0' + plain + '\0';
    const std::string list = WriteWork("list.bin", names);
    std::vector<std::string> args = {GetParam().option, "--find", "cat", "--replace", "dog",
                                     GetParam().fromInput ? "-" : list, "-execute"};
    Launch launch(args);
    if (GetParam().fromInput)
        launch.Input(list);
    const RunResult r = Run(launch);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(odd), "dog\r\n");
    EXPECT_EQ(ReadBytes(plain), "dog\r\n");
    EXPECT_EQ(ReadBytes(bystander), "cat\n");
    EXPECT_NE(r.out.find("Files searched: 2"), std::string::npos) << r.out;
}

const NullRow kNullRows[] = {
    {"list_file", false, "--null"},
    {"standard_input", true, "--null"},
    {"short_form", true, "-0"},
};

INSTANTIATE_TEST_SUITE_P(Rows, NullSeparatedNames, ::testing::ValuesIn(kNullRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct LineListRow {
    const char* name;
    bool fromInput;      // "-" and standard input, or a list file
    const char* breaks;  // what ends each line of the list
    bool refused;
    bool utf16 = false;  // the list in UTF-16 LE with its mark
};

// ASCII text as UTF-16 LE with its mark.
std::string Utf16Le(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class LineListWithACarriageReturn : public CliFixture, public ::testing::WithParamInterface<LineListRow> {};

// Another user's folder named "a<CR>" holds a path that, cut at the CR,
// spells a file of root's; the list names one file a line, as `find` writes
// it. A list whose lines end in LF or CR LF is refused whole, before any
// file is touched; a list that ends every line with a lone CR reads as ever.
TEST_P(LineListWithACarriageReturn, IsRefusedBeforeItCanCutAName)
{
    const LineListRow& row = GetParam();
    const std::string secret = dir.Write("secret/target.txt", "root's cat\n");
    const std::string planted = dir / "home/a\r" + secret;
    dir.Write(planted.substr(dir.path().size() + 1), "user's cat\n");
    const std::string plain = WriteWork("plain.txt", "cat\n");
    const std::string names = row.refused ? planted + row.breaks + plain + row.breaks : plain + row.breaks + plain + row.breaks;
    const std::string list = WriteWork("list.txt", row.utf16 ? Utf16Le(names) : names);
    Launch launch({"--find", "cat", "--replace", "dog", row.fromInput ? "-" : list, "-execute"});
    if (row.fromInput)
        launch.Input(list);
    const RunResult r = Run(launch);
    EXPECT_EQ(ReadBytes(secret), "root's cat\n");
    if (row.refused) {
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("carriage return inside a line"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("-0"), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(plain), "cat\n") << "nothing runs";
        EXPECT_EQ(ReadBytes(planted), "user's cat\n");
    } else {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadBytes(plain), "dog\r\n");
    }
}

const LineListRow kLineListRows[] = {
    {"lf_list_file", false, "\n", true},
    {"crlf_list_file", false, "\r\n", true},
    {"lf_standard_input", true, "\n", true},
    {"lone_cr_throughout", false, "\r", false},
    {"utf16_lf_list_file", false, "\n", true, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, LineListWithACarriageReturn, ::testing::ValuesIn(kLineListRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct NulListRow {
    const char* name;
    bool fromInput;  // "-" and standard input, or a list file
    bool utf16;      // the list in UTF-16 LE with its mark
};

class NulEndedListWithoutTheSwitch : public CliFixture, public ::testing::WithParamInterface<NulListRow> {};

// Names each ended by a NUL (rg -l0, find -print0) read as lines would be one
// line that names no file: one file searched, nothing changed, status 0.
// Without -0 such a list is a usage error that names the switch.
TEST_P(NulEndedListWithoutTheSwitch, IsAUsageErrorNamingTheSwitch)
{
    const NulListRow& row = GetParam();
    const std::string a = WriteWork("a.txt", "cat\n");
    const std::string b = WriteWork("b.txt", "cat\n");
    const std::string names = a + std::string(1, '\0') + b + std::string(1, '\0');
    const std::string list = WriteWork("list.txt", row.utf16 ? Utf16Le(names) : names);
    Launch launch({"--find", "cat", "--replace", "dog", row.fromInput ? "-" : list, "-execute"});
    if (row.fromInput)
        launch.Input(list);
    const RunResult r = Run(launch);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("NUL character"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("-0"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(a), "cat\n") << "nothing runs";
    EXPECT_EQ(ReadBytes(b), "cat\n");
}

const NulListRow kNulListRows[] = {
    {"list_file", false, false},
    {"standard_input", true, false},
    {"utf16_list_file", false, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, NulEndedListWithoutTheSwitch, ::testing::ValuesIn(kNulListRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct FullRow {
    const char* name;
    std::vector<std::string> options;
};

class FullStandardOutput : public CliFixture, public ::testing::WithParamInterface<FullRow> {};

TEST_P(FullStandardOutput, IsReportedAndEndsWithItsOwnStatus)
{
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "cat " + std::to_string(i) + "\n";
    const std::string file = WriteWork("a.txt", many);
    WriteWork("list.txt", file + "\n");
    std::vector<std::string> args = {"-c", "cd \"$1\" && shift && exec \"$0\" \"$@\" >/dev/full", program,
                                     dir / "work"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const RunResult r = RunProgram("/bin/sh", args);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("cannot write standard output: No space left on device"), std::string::npos) << r.err;
}

const FullRow kFullRows[] = {
    {"counts", {"--find", "cat", "--replace", "dog", "list.txt", "-execute"}},
    {"patch", {"--dry-run", "--find", "cat", "--replace", "dog", "list.txt", "-execute"}},
    {"json", {"--json", "--find", "cat", "--replace", "dog", "list.txt", "-execute"}},
    {"help", {"--help"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, FullStandardOutput, ::testing::ValuesIn(kFullRows),
                         [](const auto& row) { return std::string(row.param.name); });

class StartAfterACutShortRun : public CliFixture {
protected:
    std::string original;

    // work/a.txt (with a second name, b.txt), left half written by a run
    // cut short, its recovery copy in the program's folder; and an empty list.
    std::string CutShortFile()
    {
        std::string replaced;
        for (int i = 0; i < 5000; ++i) {
            original += "cat " + std::to_string(i) + "\n";
            replaced += "dog " + std::to_string(i) + "\r\n";
        }
        const std::string file = WriteWork("a.txt", original);
        std::filesystem::create_hard_link(file, Work("b.txt"));
        CutShortInPlace(file, replaced, 1000, dir / "bin/recovery");
        WriteWork("empty.txt", "");
        return file;
    }
};

TEST_F(StartAfterACutShortRun, PutsTheFileBackAndLogsIt)
{
    const std::string file = CutShortFile();
    const RunResult r = Run({"empty.txt"});
    EXPECT_EQ(ReadBytes(file), original);
    EXPECT_NE(r.err.find("their content before it was put back"), std::string::npos) << r.err;
    EXPECT_NE(Log().find(" - Put back \"" + file + "\" as it was before a run that was cut short\r\n"),
              std::string::npos)
        << Log();
    EXPECT_FALSE(Exists(dir / "bin/recovery"));
    EXPECT_EQ(Run({"-e", "x", "-r", "y", "empty.txt", "-execute"}).err, "") << "said once";
}

TEST_F(StartAfterACutShortRun, FileWhoseCopyAnotherInstanceHoldsIsLeftAlone)
{
    const std::string file = CutShortFile();
    const std::string half = ReadBytes(file);
    // Another instance's start is putting the file back: it holds the copy.
    std::string copy;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "bin/recovery"))
        copy = entry.path().string();
    const int held = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    WriteWork("list.txt", file + "\n");
    const RunResult r = Run({"--json", "-q", "-e", "cat", "-r", "dog", "list.txt", "-execute"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("\"status\": \"failed\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("holds this file's recovery copy"), std::string::npos) << r.out;
    EXPECT_EQ(ReadBytes(file), half) << "untouched while the other instance settles it";
    ::close(held);
    Run({"empty.txt"});
    EXPECT_EQ(ReadBytes(file), original);
}

struct HardLinkRow {
    const char* name;
    bool backup;
    bool everyonesFolder;  // a folder of root's that everyone may write (as /tmp), not the other user's own
};

class OtherUsersHardLink : public CliFixture, public ::testing::WithParamInterface<HardLinkRow> {};

// A hard link to a root-only file, in a folder another user can change (made
// where the kernel lets users link to files they do not own): root's run
// neither rewrites nor backs it up, while the other user's own linked files
// in their own folder still change.
TEST_P(OtherUsersHardLink, ToARootOnlyFileIsNotChanged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting for another user needs root";
    const HardLinkRow& row = GetParam();
    ::chmod(dir.path().c_str(), 0755);
    const std::string secret = dir.Write("secret/target.txt", "root's cat\n");
    ::chmod((dir / "secret").c_str(), 0700);
    ::chmod(secret.c_str(), 0644);
    dir.MakeFolder("home/d");
    dir.MakeFolder("shared");
    ::chmod((dir / "shared").c_str(), 01777);
    const std::string link = dir / (row.everyonesFolder ? "shared/a.txt" : "home/d/a.txt");
    std::filesystem::create_hard_link(secret, link);
    const std::string own = dir.Write("home/d/own.txt", "user's cat\n");
    std::filesystem::create_hard_link(own, dir / "home/d/own-too.txt");
    for (const std::string& path : {dir / "home", dir / "home/d", own})
        ASSERT_EQ(::chown(path.c_str(), kOther, kOther), 0);
    WriteWork("list.txt", link + "\n" + own + "\n");
    std::vector<std::string> args = {"--json", "-q", "-e", "cat", "-r", "dog", "list.txt", "-execute"};
    if (row.backup)
        args.insert(args.begin(), "--backup");
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("Refused to change a file that has other names, in a folder another user can change"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadBytes(secret), "root's cat\n");
    EXPECT_FALSE(Exists(link + ".bak"));
    EXPECT_EQ(ReadBytes(own), "user's dog\r\n") << "the other user's own file, in their own folder, still changes";
    EXPECT_EQ(Exists(own + ".bak"), row.backup);
}

const HardLinkRow kHardLinkRows[] = {
    {"in_the_users_folder", false, false},
    {"in_the_users_folder_with_backup", true, false},
    {"in_a_folder_everyone_writes", false, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, OtherUsersHardLink, ::testing::ValuesIn(kHardLinkRows),
                         [](const auto& row) { return std::string(row.param.name); });

class OtherUserSwapping : public CliFixture, public ::testing::WithParamInterface<bool> {};

// Root runs over another user's folder while that user swaps it for a link
// to a root-only folder as fast as it can: nothing outside the listed
// files' own folder is read, created or changed, nothing is left behind, and
// every listed file ends old or new.
TEST_P(OtherUserSwapping, RunReachesNothingOutsideTheListedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting for another user needs root";
    const bool backup = GetParam();
    ::chmod(dir.path().c_str(), 0755);
    const std::string secret = dir.MakeFolder("secret");
    dir.MakeFolder("home/x/d");
    std::string list;
    for (int i = 0; i < 300; ++i) {
        const std::string name = std::to_string(1000 + i) + ".txt";
        dir.Write("secret/" + name, "root's cat\n");
        const std::string file = dir.Write("home/x/d/" + name, "user's cat\n");
        ASSERT_EQ(::chown(file.c_str(), kOther, kOther), 0);
        list += file + "\n";
    }
    for (const char* folder : {"home", "home/x", "home/x/d"})
        ASSERT_EQ(::chown((dir / folder).c_str(), kOther, kOther), 0);
    ::chmod(secret.c_str(), 0700);
    WriteWork("list.txt", list);

    std::vector<std::string> args = {"--quiet", "--find", "cat", "--replace", "dog", "list.txt", "-execute"};
    if (backup)
        args.insert(args.begin(), "--backup");
    auto running = Start(Launch(args));
    std::atomic<bool> done{false};
    // The other user's link is made aside and renamed into place, so that it
    // is never seen as anyone else's (made by root, it would be root's until
    // handed over, and root's own links are followed).
    const std::string link = dir / "home/x/.link";
    ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), kOther, kOther), 0);
    std::thread swapper([&] {
        const std::string d = dir / "home/x/d", real = dir / "home/x/d.real";
        for (int round = 0; round < 100000 && !done; ++round) {
            if (::rename(d.c_str(), real.c_str()) != 0)
                continue;
            if (::rename(link.c_str(), d.c_str()) == 0) {
                std::this_thread::yield();
                ::rename(d.c_str(), link.c_str());
            }
            ::rename(real.c_str(), d.c_str());
            std::this_thread::yield();
        }
    });
    const RunResult r = running->Finish();
    done = true;
    swapper.join();
    EXPECT_LE(r.exitCode, 1) << r.err;

    std::size_t secretFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(secret)) {
        ++secretFiles;
        EXPECT_EQ(ReadBytes(entry.path().string()), "root's cat\n") << entry.path();
    }
    EXPECT_EQ(secretFiles, 300u) << "nothing created in the root-only folder";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "home")) {
        const std::string name = entry.path().filename().string();
        if (name == ".link")
            continue;
        EXPECT_EQ(name.find(".sorvane-"), std::string::npos) << "left behind: " << entry.path();
        if (!entry.is_regular_file())
            continue;
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID), 0u) << entry.path();
        const std::string bytes = ReadBytes(entry.path().string());
        if (name.ends_with(".bak")) {
            EXPECT_EQ(bytes, "user's cat\n") << entry.path();
        } else {
            EXPECT_TRUE(bytes == "user's cat\n" || bytes == "user's dog\r\n") << entry.path() << ": " << bytes;
        }
        EXPECT_EQ(st.st_uid, kOther) << "every file there stays the user's: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Backup, OtherUserSwapping, ::testing::Bool(),
                         [](const auto& row) { return row.param ? std::string("with_backup") : std::string("plain"); });

}  // namespace
}  // namespace sorvane::testing
