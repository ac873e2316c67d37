// Rewriting a user's file: old or new content, never anything else, and
// everything the file had is kept.
#include "text/error.h"
#include "files/file_steps.h"
#include "files/rewrite.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace sorvane {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::TempDir;

// Names in the folder other than the ones a test made: leftovers.
std::vector<std::string> Names(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Sorted, because directory_iterator gives entries in no set order and the tests compare
    // against vectors written in ascending order; only the folder's top level is listed, as the
    // iterator does not descend.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PendingRewrite, ReplacesTheContentAndLeavesNoOtherFile)
{
    TempDir dir;
    const std::string a = dir.Write("a.txt", "old");
    PendingRewrite rewrite(FromNativePath(a), "new", WriteSetup{});
    EXPECT_EQ(ReadBytes(a), "old") << "nothing is in place before Commit";
    // The version comes from a read made just now, so nothing has changed since and the commit
    // must go through.
    rewrite.Commit(ReadRegularFile(FromNativePath(a)).version);
    EXPECT_EQ(ReadBytes(a), "new");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"a.txt"});
}

TEST(PendingRewrite, UncommittedPreparationLeavesNothingBehind)
{
    TempDir dir;
    const std::string a = dir.Write("a.txt", "old");
    { PendingRewrite rewrite(FromNativePath(a), "new", WriteSetup{}); }
    EXPECT_EQ(ReadBytes(a), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"a.txt"});
}

TEST(PendingRewrite, FileChangedByAnotherProgramIsLeftWithItsChange)
{
    TempDir dir;
    const std::string a = dir.Write("a.txt", "old");
    const FileVersion read = ReadRegularFile(FromNativePath(a)).version;
    PendingRewrite rewrite(FromNativePath(a), "ours", WriteSetup{});
    // The pause puts the other program's write measurably after the read; the same pause comes
    // before each change these tests expect to count as a new version.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    dir.Write("a.txt", "theirs");
    try {
        // Committed against the version read before "theirs" was written, so the commit must
        // refuse with kChangedByAnotherProgram and drop its own prepared content.
        rewrite.Commit(read);
        FAIL() << "expected the commit to refuse";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), kChangedByAnotherProgram);
    }
    EXPECT_EQ(ReadBytes(a), "theirs");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"a.txt"});
}

TEST(PendingRewrite, HardLinkedNamesKeepSharingTheNewContent)
{
    TempDir dir;
    const std::string a = dir.Write("a.txt", "old");
    ASSERT_EQ(::link(a.c_str(), (dir / "b.txt").c_str()), 0);
    // Commit with no version to check against, so only the handling of the second name is under
    // test.
    PendingRewrite(FromNativePath(a), "new, and longer", WriteSetup{}).Commit(std::nullopt);
    EXPECT_EQ(ReadBytes(dir / "b.txt"), "new, and longer");
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // A link count still at 2 shows the same file was written in place; a new file renamed over
    // a.txt would have left b.txt alone on the old content, with a count of 1 on each.
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(PendingRewrite, ExtendedAttributesAndModeAreKept)
{
    TempDir dir;
    const std::string a = dir.Write("a.txt", "old");
    if (::setxattr(a.c_str(), "user.sorvane.test", "kept", 4, 0) != 0)
        GTEST_SKIP() << "this file system takes no user attributes";
    ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
    PendingRewrite(FromNativePath(a), "new", WriteSetup{}).Commit(std::nullopt);
    char value[16] = {};
    EXPECT_EQ(::getxattr(a.c_str(), "user.sorvane.test", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // Masked with 07777 rather than 0777, so set-ID and sticky bits are compared too.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(PendingRewrite, AccessControlListIsKeptWithoutWideningTheGroup)
{
    TempDir dir;
    const std::string a = dir.Write("a.txt", "old");
    ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
    if (::access("/usr/bin/setfacl", X_OK) != 0 ||
        testing::RunProgram("/usr/bin/setfacl", {"-m", "u:65534:rw", a}).exitCode != 0)
        GTEST_SKIP() << "setfacl is missing or this file system takes no ACL";
    const auto before = testing::RunProgram("/usr/bin/getfacl", {"-c", a});
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    const mode_t modeBefore = st.st_mode & 07777;
    PendingRewrite(FromNativePath(a), "new", WriteSetup{}).Commit(std::nullopt);
    // getfacl -c prints the entries without the comment header, so the text before and after can
    // be compared whole.
    EXPECT_EQ(testing::RunProgram("/usr/bin/getfacl", {"-c", a}).out, before.out);
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, modeBefore);
}

// Whether the folder's file system has unnamed files: content is written
// ahead only into one of those.
bool TakesUnnamedFiles(const std::string& folder)
{
    // O_TMPFILE makes a file with no name in the folder; an error means the file system or kernel
    // does not offer it, and a success is closed at once, which leaves nothing behind.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A new file takes its folder's default ACL; a file written in place of one
// without an ACL, or its backup, must not gain the rights it names.
struct InheritedAclRow {
    const char* name;
    // A lambda with no captures, so it converts to this plain function pointer.
    std::string (*write)(const TempDir& dir, const std::string& file);  // returns the file written
};

const InheritedAclRow kInheritedAclRows[] = {
    {"rewrite",
     [](const TempDir&, const std::string& file) {
         PendingRewrite(FromNativePath(file), "new", WriteSetup{}).Commit(std::nullopt);
         return file;
     }},
    {"rewrite_prepared_ahead",
     [](const TempDir& dir, const std::string& file) {
         const std::u16string path = FromNativePath(file);
         // Content is prepared from the read's source before any lock is taken; Make gives a value
         // only where the folder takes unnamed files, which the next line checks.
         std::optional<PreparedTemporary> ahead = PreparedTemporary::Make(path, ReadRegularFile(path).source, "new");
         EXPECT_EQ(ahead.has_value(), TakesUnnamedFiles(dir / "d"));
         FileLock lock(path, std::chrono::milliseconds(50), WriteSetup{});
         // The prepared content and the content given here are the same, so either path must
         // produce a file without the folder's default ACL.
         PendingRewrite(lock, "new", std::move(ahead)).Commit(lock.Version());
         return file;
     }},
    {"backup",
     [](const TempDir&, const std::string& file) {
         CopyToNewFile(FromNativePath(file), FromNativePath(file + ".bak"));
         return file + ".bak";
     }},
};

class InheritedAcl : public ::testing::TestWithParam<InheritedAclRow> {};

TEST_P(InheritedAcl, FolderDefaultDoesNotReachTheFile)
{
    TempDir dir;
    const std::string file = dir.Write("d/a.txt", "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (::access("/usr/bin/setfacl", X_OK) != 0 ||
        testing::RunProgram("/usr/bin/setfacl", {"-d", "-m", "u:65534:rw", dir / "d"}).exitCode != 0)
        GTEST_SKIP() << "setfacl is missing or this file system takes no ACL";
    ASSERT_LT(::getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0), 0) << "made before the default";
    const std::string written = GetParam().write(dir, file);
    // getxattr failing means the written file has no access ACL; on failure getfacl's output shows
    // what it gained.
    EXPECT_LT(::getxattr(written.c_str(), "system.posix_acl_access", nullptr, 0), 0)
        << testing::RunProgram("/usr/bin/getfacl", {"-c", written}).out;
    struct stat st {};
    ASSERT_EQ(::stat(written.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

INSTANTIATE_TEST_SUITE_P(Rows, InheritedAcl, ::testing::ValuesIn(kInheritedAclRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PendingRewrite, NameOfTwoHundredFiftyBytes)
{
    TempDir dir;
    // The temporary name seen below, ".a.txt.sorvane-new", adds 13 bytes to the file's name; for
    // 250 bytes that would be 263, past the 255-byte name limit of common Linux file systems, yet
    // the write-back must succeed and leave only this name.
    const std::string name(250, 'n');
    const std::string a = dir.Write(name, "old");
    PendingRewrite(FromNativePath(a), "new", WriteSetup{}).Commit(std::nullopt);
    EXPECT_EQ(ReadBytes(a), "new");
    EXPECT_EQ(Names(dir), std::vector<std::string>{name});
}

// What a program killed between naming its new content and renaming it over
// the file left behind: taken back by the next write-back when it is a plain
// file, left alone when it is anything else.
struct LeftBehindRow {
    const char* what;
    void (*make)(const TempDir& dir, const std::string& at);
    bool stays;
};
const LeftBehindRow kLeftBehindRows[] = {
    {"PlainFile", [](const TempDir& dir, const std::string& at) { dir.Write(at, "new content, never renamed"); },
     false},
    {"EmptyFile", [](const TempDir& dir, const std::string& at) { dir.Write(at, ""); }, false},
    {"Folder", [](const TempDir& dir, const std::string& at) { dir.MakeFolder(at); }, true},
    {"LinkToTheFile",
     [](const TempDir& dir, const std::string& at) { ASSERT_EQ(::symlink("a.txt", (dir / at).c_str()), 0); }, true},
    {"SecondNameOfAnotherFile",
     [](const TempDir& dir, const std::string& at) {
         ASSERT_EQ(::link(dir.Write("other", "other").c_str(), (dir / at).c_str()), 0);
     },
     true},
};

class LeftBehind : public ::testing::TestWithParam<LeftBehindRow> {};

TEST_P(LeftBehind, IsTakenBackOnlyWhenItIsAPlainFile)
{
    TempDir dir;
    const std::string a = dir.Write("a.txt", "old");
    // The name a killed write-back of a.txt leaves its new content under.
    const std::string at = ".a.txt.sorvane-new";
    GetParam().make(dir, at);
    std::vector<std::string> before = Names(dir);
    PendingRewrite(FromNativePath(a), "new", WriteSetup{}).Commit(std::nullopt);
    EXPECT_EQ(ReadBytes(a), "new");
    if (!GetParam().stays)
        std::erase(before, at);
    EXPECT_EQ(Names(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, LeftBehind, ::testing::ValuesIn(kLeftBehindRows),
                         [](const auto& row) { return std::string(row.param.what); });

TEST(PendingRewrite, LongNamesSharingTheirStartLeaveNoCommonName)
{
    TempDir dir;
    const std::string one = dir.Write(std::string(240, 'n') + "1", "old");
    const std::string two = dir.Write(std::string(240, 'n') + "2", "old");
    // One killed write-back of the first left its content behind.
    dir.Write(file_detail::ReplacementNameFor(std::filesystem::path(one).filename()), "left");
    PendingRewrite(FromNativePath(two), "new", WriteSetup{}).Commit(std::nullopt);
    EXPECT_EQ(ReadBytes(two), "new");
    // Both files plus the first file's leftover: the second file's write-back must not take a name
    // that belongs to the first.
    EXPECT_EQ(Names(dir).size(), 3u) << "the second file's write-back takes nothing of the first's";
    PendingRewrite(FromNativePath(one), "new", WriteSetup{}).Commit(std::nullopt);
    // The first file's own write-back takes its leftover back, leaving just the two files.
    EXPECT_EQ(Names(dir).size(), 2u);
}

TEST(PendingRewrite, SymbolicLinkStaysALinkToTheRewrittenFile)
{
    TempDir dir;
    const std::string target = dir.Write("target.txt", "old");
    ASSERT_EQ(::symlink(target.c_str(), (dir / "link.txt").c_str()), 0);
    PendingRewrite(dir.u16("link.txt"), "new", WriteSetup{}).Commit(std::nullopt);
    EXPECT_EQ(ReadBytes(target), "new");
    struct stat st {};
    // lstat, not stat, so the name itself is checked: it is still a link, and the write went to
    // its target.
    ASSERT_EQ(::lstat((dir / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// New content written ahead of the lock is put in place only when nothing
// about the file changed since: otherwise the content given under the lock is.
struct AheadRow {
    const char* name;
    void (*meanwhile)(const TempDir& dir);  // between the preparation and the lock
    bool taken;                             // the content written ahead lands
    mode_t mode;                            // the file's mode afterwards
    const char* note;                       // its user.note attribute afterwards
};

const AheadRow kAheadRows[] = {
    {"nothing_changed", [](const TempDir&) {}, true, 0640, "kept"},
    {"mode_changed", [](const TempDir& dir) { ::chmod((dir / "d/a.txt").c_str(), 0600); }, false, 0600, "kept"},
    {"attribute_changed",
     [](const TempDir& dir) { ::setxattr((dir / "d/a.txt").c_str(), "user.note", "new!", 4, 0); }, false, 0640,
     "new!"},
    {"content_changed",
     [](const TempDir& dir) {
         // Appending after the pause changes the size as well as the time, so the file no longer
         // matches the version the preparation was made from.
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
         std::FILE* f = std::fopen((dir / "d/a.txt").c_str(), "ab");
         std::fputs("more", f);
         std::fclose(f);
     },
     false, 0640, "kept"},
    {"folder_moved_away",
     [](const TempDir& dir) {
         // The file in the new d has the same content length, mode and note as before, so only its
         // identity differs from the file the preparation was made for; the content given under
         // the lock must be written instead.
         std::filesystem::rename(dir / "d", dir / "d.old");
         dir.Write("d/a.txt", "other");
         ::chmod((dir / "d/a.txt").c_str(), 0640);
         ::setxattr((dir / "d/a.txt").c_str(), "user.note", "kept", 4, 0);
     },
     false, 0640, "kept"},
};

class PreparedAhead : public ::testing::TestWithParam<AheadRow> {};

TEST_P(PreparedAhead, IsTakenOnlyWhenTheFileIsAsItWas)
{
    const AheadRow& row = GetParam();
    TempDir dir;
    const std::string a = dir.Write("d/a.txt", "old");
    ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
    if (::setxattr(a.c_str(), "user.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "this file system takes no user attributes";
    if (!TakesUnnamedFiles(dir / "d"))
        GTEST_SKIP() << "this file system has no unnamed files";
    const std::u16string path = FromNativePath(a);
    std::optional<PreparedTemporary> ahead = PreparedTemporary::Make(path, ReadRegularFile(path).source, "ahead");
    ASSERT_TRUE(ahead.has_value());
    // The change falls between the preparation and the lock, the window in which the prepared
    // content can go stale.
    row.meanwhile(dir);
    FileLock lock(path, std::chrono::milliseconds(50), WriteSetup{});
    PendingRewrite rewrite(lock, "under the lock", std::move(ahead));
    rewrite.Commit(lock.Version());
    EXPECT_EQ(ReadBytes(a), row.taken ? "ahead" : "under the lock");
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, row.mode);
    char note[8] = {};
    // sizeof note - 1 keeps the last byte zero, so STREQ reads a terminated string; each row's
    // note is 4 bytes.
    EXPECT_EQ(::getxattr(a.c_str(), "user.note", note, sizeof note - 1), 4);
    EXPECT_STREQ(note, row.note);
    // Recursive, so d.old from the moved-folder row is checked for temporaries too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".sorvane-"), std::string::npos)
            << "temporary left: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Rows, PreparedAhead, ::testing::ValuesIn(kAheadRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PreparedAhead, IsNotMadeForFilesARenameWouldNotKeepOrThatChanged)
{
    TempDir dir;
    const std::string a = dir.Write("a.txt", "old");
    const std::u16string path = FromNativePath(a);
    const FileContent content = ReadRegularFile(path);
    // A reference into content, which lives to the end of the test, so the source read first stays
    // usable after the file behind it is replaced.
    const OpenedFile& read = content.source;
    ASSERT_EQ(::link(a.c_str(), (dir / "b.txt").c_str()), 0);
    EXPECT_FALSE(PreparedTemporary::Make(path, read, "x")) << "a second name: rewritten in place";
    ASSERT_EQ(::unlink((dir / "b.txt").c_str()), 0);
    ASSERT_EQ(::symlink(a.c_str(), (dir / "link.txt").c_str()), 0);
    EXPECT_FALSE(PreparedTemporary::Make(dir.u16("link.txt"), read, "x")) << "behind a link";
    dir.Write("other.txt", "old");
    // A different file now holds the name, so the source read earlier no longer matches it.
    ASSERT_EQ(::rename((dir / "other.txt").c_str(), a.c_str()), 0);
    EXPECT_FALSE(PreparedTemporary::Make(path, read, "x")) << "another file under the name";
    // A fresh read of the new file, whose version the change two lines on then makes out of date.
    const FileContent again = ReadRegularFile(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    dir.Write("a.txt", "changed");
    EXPECT_FALSE(PreparedTemporary::Make(path, again.source, "x")) << "no longer the version read";
    // No refused preparation left a name behind; b.txt was removed and other.txt was renamed onto
    // a.txt.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.txt", "link.txt"}));
}

struct SpecialRow {
    const char* name;
    std::string (*make)(const TempDir&);
};

const SpecialRow kSpecialRows[] = {
    {"fifo_without_writer",
     [](const TempDir& dir) {
         ::mkfifo((dir / "fifo").c_str(), 0600);
         // With no writer, opening the fifo to read would block; the test name's "nothing waits"
         // means each call must fail without such an open hanging.
         return dir / "fifo";
     }},
    {"device", [](const TempDir&) { return std::string("/dev/zero"); }},
    {"folder", [](const TempDir& dir) { return dir.MakeFolder("folder"); }},
    {"socket",
     [](const TempDir& dir) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = dir / "socket";
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
         ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
         ::close(s);
         return path;
     }},
};

class NotRegular : public ::testing::TestWithParam<SpecialRow> {};

TEST_P(NotRegular, IsNeitherReadNorWrittenAndNothingWaits)
{
    TempDir dir;
    const std::u16string path = FromNativePath(GetParam().make(dir));
    EXPECT_THROW(ReadRegularFile(path), Error);
    EXPECT_THROW(FileLock(path, std::chrono::milliseconds(10), WriteSetup{}), Error);
    // Refused while preparing, before any Commit could be reached.
    EXPECT_THROW(PendingRewrite(path, "x", WriteSetup{}), Error);
}

INSTANTIATE_TEST_SUITE_P(Rows, NotRegular, ::testing::ValuesIn(kSpecialRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FileLock, SecondHolderWaitsForTheFirst)
{
    TempDir dir;
    const std::u16string a = FromNativePath(dir.Write("a.txt", "x"));
    // Held through a pointer so the thread below can destroy it, which releases the lock while the
    // main thread waits.
    auto first = std::make_unique<FileLock>(a, std::chrono::milliseconds(10), WriteSetup{});
    // The first holder keeps the lock, so a 20 ms wait runs out and throws.
    EXPECT_THROW(FileLock(a, std::chrono::milliseconds(20), WriteSetup{}), Error) << "held by the first";
    std::thread release([&first] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first.reset();
    });
    // Five seconds is far longer than the 50 ms before the release, so this holder must get the
    // lock once the first is gone.
    EXPECT_NO_THROW(FileLock(a, std::chrono::seconds(5), WriteSetup{}));
    release.join();
}

TEST(CopyToNewFile, NeverOverwritesAndKeepsTheMode)
{
    TempDir dir;
    const std::string a = dir.Write("a.txt", "original");
    ASSERT_EQ(::chmod(a.c_str(), 0604), 0);
    CopyToNewFile(FromNativePath(a), dir.u16("a.txt.bak"));
    EXPECT_EQ(ReadBytes(dir / "a.txt.bak"), "original");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a.txt.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    dir.Write("taken.bak", "someone else's");
    // The backup name is taken, so the copy must throw, and the existing file keeps its bytes.
    EXPECT_THROW(CopyToNewFile(FromNativePath(a), dir.u16("taken.bak")), Error);
    EXPECT_EQ(ReadBytes(dir / "taken.bak"), "someone else's");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.txt", "a.txt.bak", "taken.bak"}));
}

}  // namespace
}  // namespace sorvane
