/*
 * Tests AddAllFilesInDir, which collects every non-folder path under a folder into a vector,
 * optionally going down into subfolders. Expected results come either from a plain reference walk
 * over readdir order and stat, for trees without folder links, or from lists written by hand.
 * Further cases cover folder links, loops and folders reached twice, folder text kept as given,
 * names whose bytes are not UTF-8, and unreadable folders. The last case forks a process under
 * another user when running as root, so that permission bits take effect.
 */
#include "filelist/folder_walk.h"

#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sorvane {
namespace {

using testing::TempDir;

// Returns the names in the order readdir gives them, unsorted and without "." and "..", or nothing
// when the folder cannot be opened.
std::vector<std::string> NamesInListingOrder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// The expected walk, written the plain way: by full paths, a stat per entry,
// no loop guard (so only for trees without links to folders).
void ReferenceWalk(const std::string& folder, bool withSubfolders, std::vector<std::u16string>& out)
{
    for (const auto& name : NamesInListingOrder(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        // stat follows links, so a link to a folder counts as a folder here, while a dangling link
        // fails stat and is counted as a file.
        const bool isFolder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!isFolder)
            out.push_back(FromNativePath(path));
        else if (withSubfolders)
            ReferenceWalk(path, withSubfolders, out);
    }
}

// Starts from an empty vector, so only the walk's own output is returned.
std::vector<std::u16string> Walk(const std::string& folder, bool withSubfolders)
{
    std::vector<std::u16string> collected;
    AddAllFilesInDir(FromNativePath(folder), withSubfolders, collected);
    return collected;
}

// Sorting compares sets of paths where the listing order does not matter.
std::vector<std::u16string> Sorted(std::vector<std::u16string> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Builds hidden files, an empty folder, a chain of folders holding no files, a named pipe and
// forty empty files in one folder, so every kind of entry the walk meets is present.
void BuildTree(const TempDir& dir)
{
    dir.Write("a.txt", "a");
    dir.Write(".hidden", "h");
    dir.Write("sub/b.txt", "b");
    dir.Write("sub/.also-hidden", "h");
    dir.Write("sub/deeper/c.txt", "c");
    dir.MakeFolder("empty");
    dir.MakeFolder("only-folders/x/y");
    dir.Write("z.txt", "z");
    // The pipe is neither a regular file nor a folder and is expected among the collected paths.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (int i = 0; i < 40; ++i)
        dir.Write("many/f" + std::to_string(i), "");
}

TEST(AddAllFilesInDirTest, WholeTreeDepthFirstInListingOrder)
{
    TempDir dir;
    BuildTree(dir);
    std::vector<std::u16string> expected;
    ReferenceWalk(dir.path(), true, expected);
    // Comparing with the reference walk checks order as well as content: depth first, each folder
    // in its own listing order.
    EXPECT_EQ(Walk(dir.path(), true), expected);

    std::vector<std::u16string> files = {dir.u16("a.txt"), dir.u16(".hidden"), dir.u16("sub/b.txt"),
                                         dir.u16("sub/.also-hidden"), dir.u16("sub/deeper/c.txt"),
                                         dir.u16("z.txt"), dir.u16("pipe")};
    for (int i = 0; i < 40; ++i)
        files.push_back(dir.u16("many/f" + std::to_string(i)));
    // The hand-written set shows that hidden files and the pipe are collected, while the empty
    // folders and only-folders add nothing.
    EXPECT_EQ(Sorted(expected), Sorted(files));
}

TEST(AddAllFilesInDirTest, SubfolderFilesComeWhereTheSubfolderIsListed)
{
    TempDir dir;
    BuildTree(dir);
    const auto collected = Walk(dir.path(), true);
    // Root entries listed before "sub" precede sub's files; those after follow.
    const auto rootNames = NamesInListingOrder(dir.path());
    // Index of "sub" among the root's names; the collected index of sub/b.txt marks where sub's
    // files were placed.
    const auto subAt = std::find(rootNames.begin(), rootNames.end(), "sub") - rootNames.begin();
    const auto bAt = std::find(collected.begin(), collected.end(), dir.u16("sub/b.txt")) - collected.begin();
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(rootNames.size()); ++i) {
        const auto at = std::find(collected.begin(), collected.end(), dir.u16(rootNames[i])) - collected.begin();
        // A root name that is not among the collected paths is a folder, and it has no position of
        // its own.
        if (at == static_cast<std::ptrdiff_t>(collected.size()))
            continue;  // a folder
        // A root file must come before sub/b.txt exactly when it is listed before sub.
        EXPECT_EQ(at < bAt, i < subAt) << rootNames[i];
    }
}

TEST(AddAllFilesInDirTest, WithoutSubfoldersOnlyTheFolderOwnFiles)
{
    TempDir dir;
    BuildTree(dir);
    std::vector<std::u16string> expected;
    ReferenceWalk(dir.path(), false, expected);
    EXPECT_EQ(Walk(dir.path(), false), expected);
    EXPECT_EQ(Sorted(expected), Sorted({dir.u16("a.txt"), dir.u16(".hidden"), dir.u16("z.txt"), dir.u16("pipe")}));
}

TEST(AddAllFilesInDirTest, FolderOfFoldersAddsNothing)
{
    TempDir dir;
    dir.MakeFolder("only/x/y");
    // A folder holding only folders gives nothing, with or without subfolders.
    EXPECT_TRUE(Walk(dir / "only", false).empty());
    EXPECT_TRUE(Walk(dir / "only", true).empty());
}

// The folder text already ends in a separator, so the walk joins names without adding a second
// one.
TEST(AddAllFilesInDirTest, TrailingSeparatorIsNotDoubled)
{
    TempDir dir;
    dir.Write("sub/a.txt", "a");
    std::vector<std::u16string> collected;
    AddAllFilesInDir(dir.u16(""), true, collected);
    // Expected sub/a.txt has a single separator after the folder path.
    EXPECT_EQ(collected, std::vector<std::u16string>{dir.u16("sub/a.txt")});
}

// The walk does not tidy the text: "..", the doubled slash and the trailing separator all stay in
// the collected path.
TEST(AddAllFilesInDirTest, FolderTextIsKeptAsGiven)
{
    TempDir dir;
    dir.Write("sub/a.txt", "a");
    std::vector<std::u16string> collected;
    const std::u16string folder = dir.u16("sub/../sub//");
    AddAllFilesInDir(folder, false, collected);
    // The text ends in a separator, so a.txt is joined straight onto it.
    EXPECT_EQ(collected, std::vector<std::u16string>{folder + u"a.txt"});
}

// Collected paths are appended, and whatever the vector held before stays at the front.
TEST(AddAllFilesInDirTest, CollectsAfterWhatIsThereAlready)
{
    TempDir dir;
    dir.Write("a.txt", "a");
    std::vector<std::u16string> collected{u"earlier"};
    AddAllFilesInDir(FromNativePath(dir.path()), false, collected);
    EXPECT_EQ(collected, (std::vector<std::u16string>{u"earlier", dir.u16("a.txt")}));
}

// A missing folder and a regular file given as the folder both give an empty result with no error.
TEST(AddAllFilesInDirTest, MissingFolderOrFileAddsNothingSilently)
{
    TempDir dir;
    dir.Write("a.txt", "a");
    EXPECT_TRUE(Walk(dir / "missing", true).empty());
    EXPECT_TRUE(Walk(dir / "a.txt", true).empty());
}

// The collected path converts back to exactly the bytes on disk, even though they are not valid
// UTF-8.
TEST(AddAllFilesInDirTest, NonUtf8NamesComeBackToTheSameBytes)
{
    TempDir dir;
    dir.Write("caf\xE9.txt", "a");
    const auto collected = Walk(dir.path(), false);
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(ToNativePath(collected[0]), dir / "caf\xE9.txt");
}

// A link to a file and a dangling link are not folders, so both are collected under their link
// names.
TEST(AddAllFilesInDirTest, LinksToFilesAndDanglingLinksAreCollected)
{
    TempDir dir;
    dir.Write("t/a.txt", "a");
    ASSERT_EQ(::symlink("a.txt", (dir / "t/to-file").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "t/dangling").c_str()), 0);
    EXPECT_EQ(Sorted(Walk(dir / "t", false)), Sorted({dir.u16("t/a.txt"), dir.u16("t/to-file"), dir.u16("t/dangling")}));
}

// A link to a folder is walked only when subfolders are included, and the files found carry the
// link's name in their paths.
TEST(AddAllFilesInDirTest, LinkedFolderIsWalkedButNotCollected)
{
    TempDir dir;
    dir.Write("outside/o.txt", "o");
    dir.MakeFolder("t");
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "t/link").c_str()), 0);
    EXPECT_EQ(Walk(dir / "t", true), std::vector<std::u16string>{dir.u16("t/link/o.txt")});
    EXPECT_TRUE(Walk(dir / "t", false).empty());
}

// A root given as a link is followed, and the collected paths keep the link's name instead of the
// real folder's.
TEST(AddAllFilesInDirTest, RootGivenAsLinkIsFollowed)
{
    TempDir dir;
    dir.Write("real/a.txt", "a");
    ASSERT_EQ(::symlink("real", (dir / "link").c_str()), 0);
    EXPECT_EQ(Walk(dir / "link", false), std::vector<std::u16string>{dir.u16("link/a.txt")});
}

TEST(AddAllFilesInDirTest, LinkLoopsEnd)
{
    TempDir dir;
    dir.Write("t/a.txt", "a");
    dir.Write("t/sub/b.txt", "b");
    // Each of the three links leads back to a folder already being walked: up to t, t itself, and
    // t by its full path. None of them adds any paths.
    ASSERT_EQ(::symlink("..", (dir / "t/sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(".", (dir / "t/self").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "t").c_str(), (dir / "t/sub/root").c_str()), 0);
    EXPECT_EQ(Sorted(Walk(dir / "t", true)), Sorted({dir.u16("t/a.txt"), dir.u16("t/sub/b.txt")}));
}

// Two links lead to the same folder; it is walked once, through whichever link the listing meets
// first.
TEST(AddAllFilesInDirTest, FolderReachedTwiceIsWalkedOnce)
{
    TempDir dir;
    dir.Write("outside/o.txt", "o");
    dir.MakeFolder("t");
    ASSERT_EQ(::symlink("../outside", (dir / "t/l1").c_str()), 0);
    ASSERT_EQ(::symlink("../outside", (dir / "t/l2").c_str()), 0);
    const auto collected = Walk(dir / "t", true);
    ASSERT_EQ(collected.size(), 1u);
    // Whichever link the listing meets first carries the folder's files.
    const auto names = NamesInListingOrder(dir / "t");
    // names.at(0) is the first of the two links in listing order, the only entries in t.
    EXPECT_EQ(collected[0], dir.u16("t/" + names.at(0) + "/o.txt"));
}

// Runs the walk as an unprivileged user when the tests run as root, where
// permission bits would not stop the walk from reading a folder.
std::vector<std::u16string> WalkAsUnprivileged(const std::string& folder)
{
    // A non-root user is already held back by permission bits, so no child process is needed.
    if (::geteuid() != 0)
        return Walk(folder, true);
    int fds[2];
    if (::pipe(fds) != 0)
        return {u"<pipe failed>"};
    // The child walks and writes its results through the pipe, and the parent reads them back.
    // Marker strings such as "<pipe failed>" make the comparison fail instead of passing with an
    // empty result.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The group is changed before the user because an unprivileged process can no longer
        // change its group. Exit code 3 marks a failed switch.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        std::string out;
        for (const auto& path : Walk(folder, true))
            out += ToNativePath(path) + "\n";
        // _exit ends the child without running the exit handlers or stream flushes it inherited
        // from the test process. Code 4 marks a short write.
        const bool written = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(fds[1]);
    // The parent's copy of the write end has been closed, so read returns 0 once the child exits
    // instead of blocking forever.
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Any abnormal end or non-zero exit code of the child fails the comparison.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {u"<child failed>"};
    std::vector<std::u16string> paths;
    // Every path is followed by a newline, so the loop stops after the last one and never adds an
    // empty path.
    for (std::size_t start = 0, end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
        paths.push_back(FromNativePath(bytes.substr(start, end - start)));
    return paths;
}

// Neither locked folder can be read; locked-too itself is readable but holds only its locked
// folder, so it adds nothing.
TEST(AddAllFilesInDirTest, UnreadableFolderIsSkippedSilently)
{
    TempDir dir;
    dir.Write("a.txt", "a");
    dir.Write("locked/secret.txt", "s");
    dir.Write("locked-too/deep/secret.txt", "s");
    dir.Write("open/b.txt", "b");
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod((dir / "locked-too/deep").c_str(), 0), 0);
    // The temporary folder is opened to other users so that the child, as another user, can enter
    // it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the unprivileged user must reach the tree
    std::vector<std::u16string> expected;
    // Expected order follows the root listing; open holds only b.txt, so that file takes open's
    // place in the order.
    for (const auto& name : NamesInListingOrder(dir.path())) {
        if (name == "a.txt")
            expected.push_back(dir.u16("a.txt"));
        else if (name == "open")
            expected.push_back(dir.u16("open/b.txt"));
    }
    EXPECT_EQ(WalkAsUnprivileged(dir.path()), expected);
}

}  // namespace
}  // namespace sorvane
