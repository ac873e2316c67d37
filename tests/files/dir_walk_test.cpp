/*
 * Tests WalkDir, which visits a folder tree, going down into subfolders when its second argument
 * is true, and reports to a DirWalkVisitor. The visitor receives each file as a DirWalkFile
 * carrying path, name and a Size that follows links. ShouldStop is asked before each entry. After
 * a stop the visitor gets one OnInterrupted per open folder level, and WalkDir returns false.
 * Trees are built in a TempDir, including one whose paths outgrow PATH_MAX.
 */
#include "files/dir_walk.h"

#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorvane {
namespace {

using testing::TempDir;

// Records what the walk hands over; stops when asked after a number of entries.
class Recorder : public DirWalkVisitor {
public:
    // Negative means never stop. Otherwise the first stopAfterEntries questions are answered false
    // and the next one true.
    int stopAfterEntries = -1;
    std::function<void(const DirWalkFile&)> onFile;
    std::vector<std::u16string> paths;
    std::vector<std::u16string> names;
    std::vector<int> interruptedDepths;
    int entriesAsked = 0;

    // The post-increment counts each question. With 3, questions 0 to 2 answer false and the
    // fourth answers true.
    bool ShouldStop() override { return stopAfterEntries >= 0 && entriesAsked++ >= stopAfterEntries; }
    void OnFile(const DirWalkFile& file) override
    {
        paths.push_back(file.path());
        names.emplace_back(file.name());
        if (onFile)
            onFile(file);
    }
    void OnInterrupted(int depth) override { interruptedDepths.push_back(depth); }
};

TEST(DirWalkTest, NameIsTheTailOfThePath)
{
    TempDir dir;
    dir.Write("sub/n\xC3\xA4me.txt", "x");
    Recorder recorder;
    // The UTF-8 name comes back as UTF-16. The folder "sub" is entered but never handed to OnFile,
    // so only one path is recorded.
    EXPECT_TRUE(WalkDir(FromNativePath(dir.path()), true, recorder));
    ASSERT_EQ(recorder.paths.size(), 1u);
    EXPECT_EQ(recorder.paths[0], dir.u16("sub/n\xC3\xA4me.txt"));
    EXPECT_EQ(recorder.names[0], u"n\u00E4me.txt");
}

TEST(DirWalkTest, StopInsideNestedFoldersReportsEveryOpenLevelInnermostFirst)
{
    TempDir dir;
    dir.Write("a/b/c/deep.txt", "x");
    Recorder recorder;
    // Entries met: "a", "b", "c", then "deep.txt" is where the stop lands.
    recorder.stopAfterEntries = 3;
    EXPECT_FALSE(WalkDir(FromNativePath(dir.path()), true, recorder));
    EXPECT_TRUE(recorder.paths.empty());
    // One report per open level, from the innermost folder at depth 3 out to the root at depth 0.
    EXPECT_EQ(recorder.interruptedDepths, (std::vector<int>{3, 2, 1, 0}));
}

TEST(DirWalkTest, StopBeforeTheFirstEntryDeliversNothing)
{
    TempDir dir;
    dir.Write("a.txt", "x");
    Recorder recorder;
    recorder.stopAfterEntries = 0;
    EXPECT_FALSE(WalkDir(FromNativePath(dir.path()), true, recorder));
    EXPECT_TRUE(recorder.paths.empty());
    // Stopping on the first question leaves only the root level open, so depth 0 is reported
    // alone.
    EXPECT_EQ(recorder.interruptedDepths, std::vector<int>{0});
}

TEST(DirWalkTest, EmptyFolderIsNeverAskedToStop)
{
    TempDir dir;
    Recorder recorder;
    recorder.stopAfterEntries = 0;
    // With no entries, ShouldStop is never asked, so even a visitor that would stop at once lets
    // the walk succeed.
    EXPECT_TRUE(WalkDir(FromNativePath(dir.path()), true, recorder));
    EXPECT_TRUE(recorder.interruptedDepths.empty());
}

TEST(DirWalkTest, SizeFollowsLinksAndIsMinusOneForWhatIsGone)
{
    TempDir dir;
    dir.Write("t/five.txt", "12345");
    dir.Write("t/gone.txt", "x");
    ASSERT_EQ(::symlink("five.txt", (dir / "t/link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "t/dangling").c_str()), 0);
    Recorder recorder;
    std::vector<std::pair<std::u16string, std::int64_t>> sizes;
    recorder.onFile = [&](const DirWalkFile& file) {
        if (file.name() == u"gone.txt")
            ::unlink((dir / "t/gone.txt").c_str());
        // Size is read when asked: a file unlinked just before gives -1, as does a dangling link,
        // while a working link reports its target's 5 bytes.
        sizes.emplace_back(std::u16string(file.name()), file.Size());
    };
    // Not recursive; only the four entries directly in "t" are visited.
    WalkDir(dir.u16("t"), false, recorder);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::pair<std::u16string, std::int64_t>>{
                         {u"dangling", -1}, {u"five.txt", 5}, {u"gone.txt", -1}, {u"link", 5}}));
}

TEST(DirWalkTest, FileSizeOfAPath)
{
    TempDir dir;
    dir.Write("a", std::string(1024, 'x'));
    EXPECT_EQ(FileSizeOf(dir.u16("a")), 1024);
    EXPECT_EQ(FileSizeOf(dir.u16("missing")), -1);
    // Both a missing file and an empty path give -1.
    EXPECT_EQ(FileSizeOf(u""), -1);
}

TEST(DirWalkTest, RootFolderKeepsOneSeparator)
{
    Recorder recorder;
    // Caps the walk at 50 entries so the whole system root is not read.
    recorder.stopAfterEntries = 50;
    WalkDir(u"/", false, recorder);
    for (const auto& path : recorder.paths) {
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path[0], u'/');
        // Paths under the root are "/" plus the name, never "//name".
        EXPECT_NE(path[1], u'/');
    }
}

TEST(DirWalkTest, TreeDeeperThanPathMaxIsWalkedToTheBottom)
{
    TempDir dir;
    // Built relative to each new folder, since the full path outgrows PATH_MAX.
    const std::string name(200, 'd');
    const int depth = 40;
    // Each folder is made and opened relative to the previous descriptor, which is closed once the
    // next is open.
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);

    Recorder recorder;
    EXPECT_TRUE(WalkDir(FromNativePath(dir.path()), true, recorder));
    ASSERT_EQ(recorder.paths.size(), 1u);
    EXPECT_EQ(recorder.names[0], u"bottom.txt");
    // Expected length is the temp path, plus 40 times the 200-character name and its '/', plus one
    // '/', plus the 10 characters of "bottom.txt". That is 8051 characters beyond the temp path.
    EXPECT_EQ(recorder.paths[0].size(), dir.path().size() + depth * (name.size() + 1) + 1 + 10);
    // Tidy up from the bottom, relative again, so the temporary folder can go.
    std::vector<int> fds{::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)};
    for (int i = 0; i < depth; ++i)
        fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ::unlinkat(fds.back(), "bottom.txt", 0);
    // Deepest first, each folder's own descriptor is closed and then it is removed through its
    // parent's descriptor.
    for (int i = depth; i > 0; --i) {
        ::close(fds[i]);
        ::unlinkat(fds[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    ::close(fds[0]);
}

}  // namespace
}  // namespace sorvane
