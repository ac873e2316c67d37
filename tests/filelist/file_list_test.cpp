/*
 * Tests the commands that fill and empty the visible file list, with one window object passed in
 * each role the commands ask for: list host, question asker, pointer owner and chooser of files.
 * AddPath decides an entry's colour once from the file system: black for something that opens as a
 * regular file, red for anything else. AddDroppedFolder asks one question and then walks the
 * folder, AddFolderFiles shows the busy pointer around its walk, AddChosenFiles adds what the
 * chooser returns, and the remove commands empty the list. Real files come from a temporary
 * folder, and paths are compared as UTF-16 text.
 */
#include "filelist/file_list.h"

#include "text/text.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace sorvane {
namespace {

using testing::FakeWindow;
using testing::TempDir;

// One path handed to AddPath and the colour it must get; `prepare` builds the
// fixture in the row's own folder.
struct AddPathRow {
    const char* name;
    // May be null for rows that need nothing on disk.
    std::function<void(const TempDir&)> prepare;
    std::string path;  // inside the folder; "" for the empty text itself
    EntryColor color;
};

class AddPathColorTest : public ::testing::TestWithParam<AddPathRow> {};

// Each row adds exactly one path to an empty window and checks only the colour it got.
TEST_P(AddPathColorTest, MarksExistingFilesBlack)
{
    const AddPathRow& row = GetParam();
    TempDir dir;
    if (row.prepare)
        row.prepare(dir);
    // An empty row path means the empty text itself and not the folder's own path.
    const std::u16string path = row.path.empty() ? u"" : dir.u16(row.path);
    FakeWindow window;
    AddPath(window, path);
    ASSERT_EQ(window.Paths(), std::vector<std::u16string>{path});
    EXPECT_EQ(window.list.Entry(0).textColor, row.color);
}

// Shared by the rows that need a readable regular file named a.txt.
void MakeFile(const TempDir& dir) { dir.Write("a.txt", "x"); }

// Only regular files reached by name, directly or through a link, are black; an empty file still
// counts, and a name whose bytes are not UTF-8 still reaches its file after conversion.
const AddPathRow kAddPathRows[] = {
    {"ExistingFile", MakeFile, "a.txt", EntryColor::Black},
    {"EmptyFile", [](const TempDir& d) { d.Write("e.txt", ""); }, "e.txt", EntryColor::Black},
    {"MissingFile", nullptr, "a.txt", EntryColor::Red},
    {"TrailingBlank", MakeFile, "a.txt ", EntryColor::Red},
    {"Folder", [](const TempDir& d) { d.MakeFolder("sub"); }, "sub", EntryColor::Red},
    {"EmptyText", nullptr, "", EntryColor::Red},
    {"LinkToFile",
     [](const TempDir& d) {
         MakeFile(d);
         // A relative link target resolves against the link's own folder. A failing ASSERT inside
         // the lambda returns from the lambda only, and the failure is still recorded for the
         // test.
         ASSERT_EQ(::symlink("a.txt", (d / "link").c_str()), 0);
     },
     "link", EntryColor::Black},
    {"LinkToFolder",
     [](const TempDir& d) {
         d.MakeFolder("sub");
         ASSERT_EQ(::symlink("sub", (d / "link").c_str()), 0);
     },
     "link", EntryColor::Red},
    {"DanglingLink", [](const TempDir& d) { ASSERT_EQ(::symlink("gone", (d / "link").c_str()), 0); }, "link",
     EntryColor::Red},
    {"NonUtf8Name", [](const TempDir& d) { d.Write("caf\xE9.txt", "x"); }, "caf\xE9.txt", EntryColor::Black},
};

INSTANTIATE_TEST_SUITE_P(Rows, AddPathColorTest, ::testing::ValuesIn(kAddPathRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Five adds give four entries: only the third, an exact repeat of the first, is dropped. The
// trailing blank and the forward slash each make a new path.
TEST(AddPathTest, DuplicatesAreExactAndCaseSensitive)
{
    FakeWindow window;
    for (const char16_t* path : {u"C:\\a.txt", u"c:\\A.TXT", u"C:\\a.txt", u"C:\\a.txt ", u"C:/a.txt"})
        AddPath(window, path);
    EXPECT_EQ(window.Paths(), (std::vector<std::u16string>{u"C:\\a.txt", u"c:\\A.TXT", u"C:\\a.txt ", u"C:/a.txt"}));
}

// Empty text is an entry like any other, so a second one is refused as a duplicate.
TEST(AddPathTest, SecondEmptyTextIsDuplicate)
{
    FakeWindow window;
    AddPath(window, u"");
    AddPath(window, u"");
    EXPECT_EQ(window.Paths(), std::vector<std::u16string>{u""});
}

// The text up to the zero names a real file, but the whole text, zero included, is what decides
// the colour, so the entry is red.
TEST(AddPathTest, TextWithZeroIsNoFileEvenWhenItsStartIs)
{
    TempDir dir;
    dir.Write("a.txt", "x");
    FakeWindow window;
    const std::u16string path = dir.u16("a.txt") + std::u16string(1, u'\0') + u"b";
    AddPath(window, path);
    EXPECT_EQ(window.Colors(), std::vector<EntryColor>{EntryColor::Red});
}

// later.txt is added while missing (red) and gone.txt while present (black). After the disk is
// flipped, the second adds are duplicates and change neither the count nor the colours.
TEST(AddPathTest, ColourIsDecidedOnceWhenAdded)
{
    TempDir dir;
    const std::string later = dir / "later.txt";
    const std::string gone = dir.Write("gone.txt", "x");
    FakeWindow window;
    AddPath(window, dir.u16("later.txt"));
    AddPath(window, dir.u16("gone.txt"));
    dir.Write("later.txt", "now here");
    ASSERT_EQ(std::remove(gone.c_str()), 0);
    AddPath(window, dir.u16("later.txt"));
    AddPath(window, dir.u16("gone.txt"));
    EXPECT_EQ(window.list.Count(), 2u);
    EXPECT_EQ(window.Colors(), (std::vector<EntryColor>{EntryColor::Red, EntryColor::Black}));
}

TEST(AddDroppedFolderTest, AsksOnceWithTwoLoneCarriageReturns)
{
    TempDir dir;
    dir.Write("top.txt", "x");
    dir.Write("sub/inner.txt", "x");
    FakeWindow window;
    // The only scripted answer is yes, to the include-subfolders question.
    window.answers = {true};
    AddDroppedFolder(window, window, window, dir.u16(""));  // a trailing separator stays as given
    EXPECT_EQ(window.questions,
              std::vector<std::u16string>{u"Confirmation|Directory: " + dir.u16("") + u"\r\rInclude Subdirectories?"});
    EXPECT_EQ(window.list.Count(), 2u);
    EXPECT_TRUE(window.list.Contains(dir.u16("top.txt")));
    EXPECT_TRUE(window.list.Contains(dir.u16("sub/inner.txt")));
}

// With yes refused, only the folder's own file is listed and sub/inner.txt is left out.
TEST(AddDroppedFolderTest, AnythingButYesLeavesSubfoldersOut)
{
    TempDir dir;
    dir.Write("top.txt", "x");
    dir.Write("sub/inner.txt", "x");
    FakeWindow window;  // no scripted answer: No, Escape and the close box all arrive as false
    AddDroppedFolder(window, window, window, FromNativePath(dir.path()));
    EXPECT_EQ(window.Paths(), std::vector<std::u16string>{dir.u16("top.txt")});
}

struct BlankFolderRow {
    const char* name;
    std::u16string folder;
};

class BlankFolderTest : public ::testing::TestWithParam<BlankFolderRow> {};

// The blank check comes before any pointer change, so blank folder text adds nothing and leaves no
// pointer shape recorded.
TEST_P(BlankFolderTest, AddsNothingAndLeavesPointerAlone)
{
    FakeWindow window;
    AddFolderFiles(window, window, GetParam().folder, true);
    EXPECT_EQ(window.list.Count(), 0u);
    EXPECT_TRUE(window.pointers.empty());
}

// Tabs, line breaks and the other control characters in the row count as blank just as spaces do.
const BlankFolderRow kBlankRows[] = {
    {"Empty", u""},
    {"Blanks", u"   "},
    {"ControlCharacters", u"\t\r\n\x01 \x1F"},
};

INSTANTIATE_TEST_SUITE_P(Rows, BlankFolderTest, ::testing::ValuesIn(kBlankRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The pointer takes the starting shape before the walk and goes back to default after it, in that
// order and once each.
TEST(AddFolderFilesTest, PointerShowsStartingShapeDuringWalkThenDefault)
{
    TempDir dir;
    dir.Write("a.txt", "x");
    FakeWindow window;
    AddFolderFiles(window, window, FromNativePath(dir.path()), false);
    EXPECT_EQ(window.pointers, (std::vector<PointerShape>{PointerShape::AppStarting, PointerShape::Default}));
    EXPECT_EQ(window.Paths(), std::vector<std::u16string>{dir.u16("a.txt")});
}

TEST(AddFolderFilesTest, ListedFilesKeepTheirPlace)
{
    TempDir dir;
    dir.Write("a.txt", "x");
    dir.Write("b.txt", "x");
    FakeWindow window;
    AddPath(window, u"first");
    AddPath(window, dir.u16("b.txt"));
    AddFolderFiles(window, window, FromNativePath(dir.path()), false);
    // b.txt was already listed, so it stays at index 1, and the walk only appends the new a.txt
    // after it.
    EXPECT_EQ(window.Paths(), (std::vector<std::u16string>{u"first", dir.u16("b.txt"), dir.u16("a.txt")}));
}

TEST(AddFolderFilesTest, UntrimmedFolderTextIsWalkedAsGiven)
{
    // Only the blank test trims; a folder named with a trailing blank is a
    // different folder, which here does not exist.
    TempDir dir;
    dir.Write("a.txt", "x");
    FakeWindow window;
    AddFolderFiles(window, window, FromNativePath(dir.path()) + u" ", false);
    EXPECT_EQ(window.list.Count(), 0u);
}

TEST(AddChosenFilesTest, AddsChosenFilesInOrder)
{
    TempDir dir;
    dir.Write("b.txt", "x");
    FakeWindow window;
    window.filesToAdd = {dir.u16("b.txt"), dir.u16("missing.txt"), dir.u16("b.txt")};
    AddChosenFiles(window, window);
    // The second b.txt is a duplicate and dropped; missing.txt is still listed but red.
    EXPECT_EQ(window.Paths(), (std::vector<std::u16string>{dir.u16("b.txt"), dir.u16("missing.txt")}));
    EXPECT_EQ(window.Colors(), (std::vector<EntryColor>{EntryColor::Black, EntryColor::Red}));
}

// No chosen files scripted stands for a cancelled chooser.
TEST(AddChosenFilesTest, CancelAddsNothing)
{
    FakeWindow window;
    AddChosenFiles(window, window);
    EXPECT_EQ(window.list.Count(), 0u);
}

TEST(RemoveCommandsTest, RemoveSelectedAndRemoveAll)
{
    FakeWindow window;
    for (const char16_t* path : {u"a", u"b", u"c", u"d"})
        AddPath(window, path);
    window.list.SetSelected(0, true);
    window.list.SetSelected(2, true);
    RemoveSelectedPaths(window);
    EXPECT_EQ(window.Paths(), (std::vector<std::u16string>{u"b", u"d"}));
    // A second call with nothing selected changes nothing.
    RemoveSelectedPaths(window);  // nothing selected now
    EXPECT_EQ(window.Paths(), (std::vector<std::u16string>{u"b", u"d"}));
    RemoveAllPaths(window);
    EXPECT_EQ(window.list.Count(), 0u);
    // RemoveAll must also reset duplicate tracking, so "a" can be added again and then removed.
    AddPath(window, u"a");
    RemoveAllPaths(window);
    EXPECT_EQ(window.list.Count(), 0u);
}

}  // namespace
}  // namespace sorvane
