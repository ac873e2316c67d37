/*
 * Tests saving, loading, the clipboard and drops for the file list, with one window object passed
 * in every role these calls take: list, chooser, message box, clipboard and question asker. Saving
 * writes the UTF-8 mark and then each path ended by CR LF. Loading detects the mark, UTF-8 or the
 * given code page, splits on any line break, skips duplicates and decides each colour again from
 * the disk. Pasting does the same with clipboard text, and a URL list on the clipboard is read
 * first, keeping only local file URLs. Each failure becomes one error box, and the list is left
 * unchanged.
 */
#include "filelist/list_transfer.h"

#include "filelist/file_list.h"
#include "text/ansi_codepage.h"
#include "text/text.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace sorvane {
namespace {

using testing::FakeWindow;
using testing::ReadBytes;
using testing::TempDir;

// ---- Saving -------------------------------------------------------------

struct SaveRow {
    const char* name;
    std::vector<std::u16string> paths;
    // The file's whole content, byte for byte, including the leading mark.
    std::string bytes;
};

class SaveLayoutTest : public ::testing::TestWithParam<SaveRow> {};

TEST_P(SaveLayoutTest, WritesMarkAndCrLfLines)
{
    TempDir dir;
    FakeWindow window;
    for (const auto& path : GetParam().paths)
        window.list.Append({path, EntryColor::Red});
    // A set listToSave is the chosen name; when it is unset, the chooser counts as cancelled.
    window.listToSave = dir.u16("list.txt");
    SaveChosenListFile(window, window, window);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(ReadBytes(dir / "list.txt"), GetParam().bytes);
}

// The colours are not saved: the entries are added red and the output holds only the paths. An
// empty list still writes the mark.
const SaveRow kSaveRows[] = {
    {"Empty", {}, "\xEF\xBB\xBF"},
    {"TwoPaths", {u"/a/b.txt", u"C:\\x y.txt"}, "\xEF\xBB\xBF/a/b.txt\r\nC:\\x y.txt\r\n"},
    {"EmptyAndBlankPaths", {u"", u" "}, "\xEF\xBB\xBF\r\n \r\n"},
    {"NonAscii", {u"/\u00E7\u00F6\u011F/\U0001F600"}, "\xEF\xBB\xBF/\xC3\xA7\xC3\xB6\xC4\x9F/\xF0\x9F\x98\x80\r\n"},
    {"LoneSurrogateBecomesReplacement", {u"/a\xDCE9"}, "\xEF\xBB\xBF/a\xEF\xBF\xBD\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SaveLayoutTest, ::testing::ValuesIn(kSaveRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The new content replaces the longer old text completely, with none of it left after the new end.
TEST(SaveListTest, ReplacesExistingContent)
{
    TempDir dir;
    dir.Write("list.txt", "old content that is longer than the new one");
    FakeWindow window;
    window.list.Append({u"p", EntryColor::Red});
    window.listToSave = dir.u16("list.txt");
    SaveChosenListFile(window, window, window);
    EXPECT_EQ(ReadBytes(dir / "list.txt"), "\xEF\xBB\xBFp\r\n");
}

TEST(SaveListTest, CancelWritesNothing)
{
    FakeWindow window;
    window.list.Append({u"p", EntryColor::Red});
    SaveChosenListFile(window, window, window);
    EXPECT_TRUE(window.messages.empty());
}

TEST(SaveListTest, FileThatCannotBeCreatedIsReported)
{
    TempDir dir;
    FakeWindow window;
    window.list.Append({u"p", EntryColor::Red});
    const std::u16string target = dir.u16("missing-folder/list.txt");
    window.listToSave = target;
    SaveChosenListFile(window, window, window);
    ASSERT_EQ(window.messages.size(), 1u);
    // The message names the path in quotes and then adds the system's text for the error.
    EXPECT_EQ(window.messages[0].text, u"Cannot create file \"" + target + u"\". No such file or directory");
    EXPECT_EQ(window.messages[0].caption, u"Error");
    EXPECT_EQ(window.messages[0].icon, MessageIcon::Error);
    // Saving does not create missing folders on the way to the file.
    EXPECT_FALSE(testing::Exists(dir / "missing-folder"));
}

// ---- Loading ------------------------------------------------------------

struct LoadRow {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> paths;
};

class LoadListTest : public ::testing::TestWithParam<LoadRow> {
protected:
    // Latin letters in a BOM-less, non-UTF-8 file are read in the western
    // code page here, whatever the machine's locale.
    const AnsiCodePage western{"windows-1252"};
};

TEST_P(LoadListTest, DecodesAndSplits)
{
    TempDir dir;
    dir.Write("list.txt", GetParam().bytes);
    FakeWindow window;
    // The code page is passed explicitly; other calls in this file rely on LoadListFile's default.
    LoadListFile(window, window, dir.u16("list.txt"), western);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.Paths(), GetParam().paths);
}

// SavedLayout shows that the final line break adds no empty entry, and MarkOnly and EmptyFile add
// nothing at all.
const LoadRow kLoadRows[] = {
    {"SavedLayout", "\xEF\xBB\xBF/a\r\n/b\r\n", {u"/a", u"/b"}},
    {"MarkOnly", "\xEF\xBB\xBF", {}},
    {"EmptyFile", "", {}},
    {"Utf8WithoutMark", "/\xC3\xA7\r\n/b", {u"/\u00E7", u"/b"}},
    {"AnsiLetter", "/caf\xE9.txt\r\n", {u"/caf\u00E9.txt"}},
    {"AnsiWithoutBreak", "/\xFC", {u"/\u00FC"}},
    {"Utf16LittleEndian", std::string("\xFF\xFE/\0\xE7\0\r\0\n\0b\0", 12), {u"/\u00E7", u"b"}},
    {"Utf16BigEndian", std::string("\xFE\xFF\0/\0\xE7\0\n\0b", 10), {u"/\u00E7", u"b"}},
    {"LoneLfAndLoneCr", "a\nb\rc", {u"a", u"b", u"c"}},
    {"BlankLinesOnceAndBlanksKept", "a\r\n\r\n \r\n\r\nb \r\n", {u"a", u"", u" ", u"b "}},
    {"DuplicatesSkipped", "a\r\nb\r\na\r\n", {u"a", u"b"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, LoadListTest, ::testing::ValuesIn(kLoadRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Colours are decided again on loading: the black gone.txt becomes red, the red exists.txt becomes
// black, and "" and the never-created quoted name are red.
TEST(LoadListRoundTripTest, SavedListComesBackWithColoursRecomputed)
{
    TempDir dir;
    dir.Write("exists.txt", "x");
    FakeWindow first;
    // Saved black although missing now, saved red although existing now.
    first.list.Append({dir.u16("gone.txt"), EntryColor::Black});
    first.list.Append({dir.u16("exists.txt"), EntryColor::Red});
    first.list.Append({u"", EntryColor::Red});
    // The name holds UTF-8 bytes and double quotes, and it must come back unchanged.
    first.list.Append({dir.u16("caf\xC3\xA9 \"q\".txt"), EntryColor::Red});
    first.listToSave = dir.u16("list.txt");
    SaveChosenListFile(first, first, first);

    FakeWindow second;
    second.listToLoad = dir.u16("list.txt");
    LoadChosenListFile(second, second, second);
    EXPECT_EQ(second.Paths(), first.Paths());
    EXPECT_EQ(second.Colors(), (std::vector<EntryColor>{EntryColor::Red, EntryColor::Black, EntryColor::Red,
                                                         EntryColor::Red}));
}

TEST(LoadListAppendTest, AppendsToTheListAndSkipsListedPaths)
{
    TempDir dir;
    dir.Write("list.txt", "\xEF\xBB\xBF" "b\r\nc\r\n");
    FakeWindow window;
    AddPath(window, u"a");
    AddPath(window, u"b");
    // Loading appends: "b" is already listed and skipped, and only "c" is added.
    LoadListFile(window, window, dir.u16("list.txt"));
    EXPECT_EQ(window.Paths(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST(LoadListFailureTest, MissingFileIsReportedAndListUnchanged)
{
    TempDir dir;
    FakeWindow window;
    AddPath(window, u"a");
    const std::u16string path = dir.u16("nope.txt");
    window.listToLoad = path;
    LoadChosenListFile(window, window, window);
    ASSERT_EQ(window.messages.size(), 1u);
    // Nothing was opened, so the list still holds only "a".
    EXPECT_EQ(window.messages[0].text, u"Cannot open file \"" + path + u"\". No such file or directory");
    EXPECT_EQ(window.messages[0].caption, u"Error");
    EXPECT_EQ(window.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(window.Paths(), std::vector<std::u16string>{u"a"});
}

// A folder fails to open as a file, and the system's text for that error is reported.
TEST(LoadListFailureTest, FolderIsReported)
{
    TempDir dir;
    FakeWindow window;
    LoadListFile(window, window, FromNativePath(dir.path()));
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, u"Cannot open file \"" + FromNativePath(dir.path()) + u"\". Is a directory");
    EXPECT_EQ(window.list.Count(), 0u);
}

// No listToLoad scripted means the chooser was cancelled: no message and no entries.
TEST(LoadListFailureTest, CancelDoesNothing)
{
    FakeWindow window;
    LoadChosenListFile(window, window, window);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.list.Count(), 0u);
}

// ---- Clipboard ----------------------------------------------------------

TEST(ClipboardTest, CopyAllPutsEveryPathWithCrLf)
{
    FakeWindow window;
    for (const char16_t* path : {u"a", u"", u"c d"})
        AddPath(window, path);
    CopyListToClipboard(window, window, window);
    // Every path, the empty one included, is followed by CR LF, so the text ends with a break.
    EXPECT_EQ(window.clipboard, std::u16string(u"a\r\n\r\nc d\r\n"));
}

TEST(ClipboardTest, CopyAllOfEmptyListLeavesEmptyText)
{
    FakeWindow window;
    window.clipboard = u"something";
    CopyListToClipboard(window, window, window);
    // An empty list still replaces the clipboard's text, with empty text.
    EXPECT_EQ(window.clipboard, std::u16string());
}

TEST(ClipboardTest, CopyThenPasteAddsNothing)
{
    FakeWindow window;
    for (const char16_t* path : {u"a", u"", u" b "})
        AddPath(window, path);
    CopyListToClipboard(window, window, window);
    PasteListFromClipboard(window, window, window);
    // Pasting what was just copied adds nothing: every line, even "" and " b ", is already listed.
    EXPECT_EQ(window.Paths(), (std::vector<std::u16string>{u"a", u"", u" b "}));
}

TEST(ClipboardTest, PasteSplitsEveryKindOfBreak)
{
    TempDir dir;
    dir.Write("x.txt", "x");
    FakeWindow window;
    window.clipboard = dir.u16("x.txt") + u"\nmissing\r\n\r\n\rlast";
    PasteListFromClipboard(window, window, window);
    // Traced: x.txt, missing, an empty line from CR LF, a second empty line from the lone CR
    // dropped as a duplicate, then last. Only x.txt exists on disk, so it alone is black.
    EXPECT_EQ(window.Paths(), (std::vector<std::u16string>{dir.u16("x.txt"), u"missing", u"", u"last"}));
    EXPECT_EQ(window.Colors(),
              (std::vector<EntryColor>{EntryColor::Black, EntryColor::Red, EntryColor::Red, EntryColor::Red}));
}

// What a file manager's Copy puts on the clipboard: a URL list. Local files'
// URLs become their paths, bytes that are no UTF-8 included; the rest are
// named in one box and left out.
TEST(ClipboardTest, PasteOfAUrlListAddsTheLocalFilesPaths)
{
    TempDir dir;
    dir.Write("a b.txt", "x");
    FakeWindow window;
    // This text must be ignored, because the URL list is read instead whenever one is present.
    window.clipboard = u"ignored while a URL list is there";
    // Spaces are percent-encoded in the first URL. The upper-case scheme with localhost, a raw
    // byte and an encoded dot is local, and so is the last URL, whose query and fragment are
    // dropped.
    window.clipboardUrls = {u"file://" + FromNativePath(dir / "a%20b.txt"), u"https://example.org/a.txt",
                            u"FILE://localhost/caf%E9%2Etxt", u"file://otherhost/etc/passwd",
                            u"file:///x/%C3%A9t%C3%A9?query#part"};
    PasteListFromClipboard(window, window, window);
    EXPECT_EQ(window.Paths(),
              (std::vector<std::u16string>{dir.u16("a b.txt"), FromNativePath("/caf\xE9.txt"), u"/x/\u00E9t\u00E9"}));
    // Both rejected URLs are named in one box, each on its own CR LF line after the heading.
    EXPECT_EQ(window.MessageTexts(), std::vector<std::u16string>{u"Not a local file:\r\nhttps://example.org/a.txt"
                                                                 u"\r\nfile://otherhost/etc/passwd"});
}

struct UrlRow {
    const char* name;
    std::u16string url;
    // Each row checks whether the URL is accepted as local and, when it is, the exact bytes it
    // decodes to.
    std::optional<std::string> path;  // the file system's bytes; none: not a local file
};

class LocalPathOfUrlTest : public ::testing::TestWithParam<UrlRow> {};

TEST_P(LocalPathOfUrlTest, DecodesLocalFileUrlsOnly)
{
    const std::optional<std::u16string> path = LocalPathOfUrl(GetParam().url);
    // Whether a path is returned must match whether one is expected, before any bytes are
    // compared.
    ASSERT_EQ(path.has_value(), GetParam().path.has_value());
    if (path) {
        EXPECT_EQ(ToNativePath(*path), *GetParam().path);
    }
}

// Escapes decode to raw bytes in either hex case, a percent sign not followed by two hex digits
// stays literal, and a character left unencoded becomes its UTF-8 bytes. An encoded zero, another
// host, another scheme or a bare path gives no path.
const UrlRow kUrlRows[] = {
    {"Plain", u"file:///tmp/a.txt", "/tmp/a.txt"},
    {"Localhost", u"file://localhost/tmp/a.txt", "/tmp/a.txt"},
    {"PercentSpaceAndLatin1Byte", u"file:///tmp/a%20b%E9", "/tmp/a b\xE9"},
    {"LowerCaseHex", u"file:///%c3%a9", "/\xC3\xA9"},
    {"UnencodedCharacter", u"file:///tmp/\u00E9", "/tmp/\xC3\xA9"},
    {"LonePercent", u"file:///100%", "/100%"},
    {"EncodedNul", u"file:///a%00b", std::nullopt},
    {"OtherHost", u"file://server/share", std::nullopt},
    {"OtherScheme", u"http://example.org/a", std::nullopt},
    {"NotAUrl", u"/tmp/a.txt", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Rows, LocalPathOfUrlTest, ::testing::ValuesIn(kUrlRows),
                         [](const auto& row) { return std::string(row.param.name); });

// A line longer than a path can be (a document pasted by mistake) is no
// entry: left out with one box however many there are, in pastes and list
// files alike; the lines around it come in.
TEST(ClipboardTest, LinesLongerThanAPathCanBeAreLeftOutWithOneBox)
{
    // Length is measured in the native bytes of the path, and PATH_MAX - 1 bytes is the most that
    // is kept.
    const std::u16string longest(PATH_MAX - 1, u'a');                // the system's longest path
    const std::u16string oneMore(PATH_MAX, u'a');
    // For a PATH_MAX of 4096: the slash plus 2047 two-byte letters makes 4095 bytes, which is
    // kept, while wideOneMore's slash plus 2048 of them makes 4097, which is left out.
    const std::u16string wideLongest = u"/" + std::u16string((PATH_MAX - 2) / 2, u'\u00E9');  // two bytes each
    const std::u16string wideOneMore = u"/" + std::u16string(PATH_MAX / 2, u'\u00E9');
    // Twenty mebi-characters, far beyond any path. Together with oneMore and wideOneMore it makes
    // the three lines left out.
    const std::u16string document(20u << 20, u'x');
    const std::u16string text = u"a.txt\r\n" + document + u"\r\n" + longest + u"\n" + oneMore + u"\n" +
                                wideLongest + u"\n" + wideOneMore + u"\nb.txt";
    const std::vector<std::u16string> kept = {u"a.txt", longest, wideLongest, u"b.txt"};
    // The box gives the count and the byte limit, and a count of 1 uses the singular "line".
    const std::u16string box = u"Left out 3 lines longer than a path can be (" +
                               Ascii16(std::to_string(PATH_MAX - 1)) + u" bytes).";

    FakeWindow pasted;
    pasted.clipboard = text;
    PasteListFromClipboard(pasted, pasted, pasted);
    EXPECT_EQ(pasted.Paths(), kept);
    EXPECT_EQ(pasted.MessageTexts(), std::vector<std::u16string>{box});

    TempDir dir;
    // The same text saved as UTF-8 without the mark must load to the same entries and the same
    // single box.
    const std::string list = dir.Write("list.txt", ToUtf8(text));
    FakeWindow loaded;
    LoadListFile(loaded, loaded, FromNativePath(list));
    EXPECT_EQ(loaded.Paths(), kept);
    EXPECT_EQ(loaded.MessageTexts(), std::vector<std::u16string>{box});

    // A clipboard holding only one overlong line adds nothing and reports one line.
    FakeWindow one;
    one.clipboard = document;
    PasteListFromClipboard(one, one, one);
    EXPECT_EQ(one.list.Count(), 0u);
    EXPECT_EQ(one.MessageTexts(), std::vector<std::u16string>{u"Left out 1 line longer than a path can be (" +
                                                              Ascii16(std::to_string(PATH_MAX - 1)) + u" bytes)."});
}

// An empty clipboard adds no "" entry and shows no box, unlike an empty line inside longer text.
TEST(ClipboardTest, PasteOfEmptyClipboardAddsNothing)
{
    FakeWindow window;
    PasteListFromClipboard(window, window, window);
    EXPECT_EQ(window.list.Count(), 0u);
    EXPECT_TRUE(window.messages.empty());
}

TEST(ClipboardTest, ClipboardThatCannotBeOpenedIsReportedAndNothingChanges)
{
    FakeWindow window;
    AddPath(window, u"a");
    // An unset clipboard cannot be opened, and both paste and copy must report that.
    window.clipboard.reset();
    PasteListFromClipboard(window, window, window);
    CopyListToClipboard(window, window, window);
    ASSERT_EQ(window.messages.size(), 2u);
    for (const auto& message : window.messages) {
        // Each failure gives its own box with the same text.
        EXPECT_EQ(message.text, u"Cannot open clipboard: Clipboard is busy");
        EXPECT_EQ(message.caption, u"Error");
        EXPECT_EQ(message.icon, MessageIcon::Error);
    }
    EXPECT_EQ(window.Paths(), std::vector<std::u16string>{u"a"});
    // The failed copy did not write an empty text into the clipboard.
    EXPECT_FALSE(window.clipboard.has_value());
}

// ---- Drops --------------------------------------------------------------

TEST(DropTest, TwoFilesAndAFolderInReportedOrder)
{
    TempDir dir;
    dir.Write("one.txt", "1");
    dir.Write("two.txt", "2");
    dir.Write("folder/in.txt", "f");
    dir.Write("folder/sub/deep.txt", "d");
    FakeWindow window;
    window.answers = {true};
    // The dropped paths are handled in the order given: two.txt first, the folder's files in
    // between, then one.txt last at index 3.
    HandleDroppedFiles(window, window, window, {dir.u16("two.txt"), dir.u16("folder"), dir.u16("one.txt")});
    EXPECT_EQ(window.questions, std::vector<std::u16string>{u"Confirmation|Directory: " + dir.u16("folder") +
                                                            u"\r\rInclude Subdirectories?"});
    ASSERT_EQ(window.list.Count(), 4u);
    EXPECT_EQ(window.list.Entry(0).path, dir.u16("two.txt"));
    EXPECT_EQ(window.list.Entry(3).path, dir.u16("one.txt"));
    EXPECT_TRUE(window.list.Contains(dir.u16("folder/in.txt")));
    EXPECT_TRUE(window.list.Contains(dir.u16("folder/sub/deep.txt")));
    EXPECT_TRUE(window.messages.empty());
}

TEST(DropTest, OneQuestionPerFolderAnsweredEachTime)
{
    TempDir dir;
    dir.Write("f1/a.txt", "a");
    dir.Write("f1/s/b.txt", "b");
    dir.Write("f2/c.txt", "c");
    dir.Write("f2/s/d.txt", "d");
    FakeWindow window;
    // Answers are used one per folder in drop order: no for f1, which keeps only a.txt, and yes
    // for f2, which adds c.txt and s/d.txt.
    window.answers = {false, true};
    HandleDroppedFiles(window, window, window, {dir.u16("f1"), dir.u16("f2")});
    EXPECT_EQ(window.questions.size(), 2u);
    EXPECT_EQ(window.list.Count(), 3u);
    EXPECT_FALSE(window.list.Contains(dir.u16("f1/s/b.txt")));
    EXPECT_TRUE(window.list.Contains(dir.u16("f2/s/d.txt")));
}

TEST(DropTest, NeitherFileNorFolderIsReportedAndTheDropGoesOn)
{
    TempDir dir;
    dir.Write("ok.txt", "x");
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    FakeWindow window;
    const std::u16string missing = dir.u16("missing.txt");
    // Unlike AddPath, which lists a missing path in red, a drop reports each path that is neither
    // a file nor a folder, empty text included, and goes on to the next one.
    HandleDroppedFiles(window, window, window, {missing, dir.u16("dangling"), u"", dir.u16("ok.txt")});
    EXPECT_EQ(window.MessageTexts(), (std::vector<std::u16string>{u"Not a valid file: " + missing,
                                                                  u"Not a valid file: " + dir.u16("dangling"),
                                                                  u"Not a valid file: "}));
    for (const auto& message : window.messages) {
        EXPECT_EQ(message.caption, u"Error");
        EXPECT_EQ(message.icon, MessageIcon::Error);
    }
    // Only ok.txt is listed after the three reported paths.
    EXPECT_EQ(window.Paths(), std::vector<std::u16string>{dir.u16("ok.txt")});
}

// A link to a folder is asked about and walked like a folder, and its files keep the link's name.
TEST(DropTest, LinkToFolderCountsAsFolder)
{
    TempDir dir;
    dir.Write("real/a.txt", "a");
    ASSERT_EQ(::symlink("real", (dir / "link").c_str()), 0);
    FakeWindow window;
    HandleDroppedFiles(window, window, window, {dir.u16("link")});
    EXPECT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.Paths(), std::vector<std::u16string>{dir.u16("link/a.txt")});
}

TEST(DropTest, LongPathsArriveWhole)
{
    TempDir dir;
    std::string relative;
    // Six folders of 50 letters each, plus the temporary folder and file.txt, give a path longer
    // than 300 characters.
    for (int i = 0; i < 6; ++i)
        relative += std::string(50, static_cast<char>('a' + i)) + "/";
    relative += "file.txt";
    dir.Write(relative, "x");
    const std::u16string path = dir.u16(relative);
    ASSERT_GT(path.size(), 300u);
    FakeWindow window;
    // The long path is listed whole and black, while the same text with a suffix is reported in
    // full.
    HandleDroppedFiles(window, window, window, {path, path + u"-missing"});
    EXPECT_EQ(window.Paths(), std::vector<std::u16string>{path});
    EXPECT_EQ(window.list.Entry(0).textColor, EntryColor::Black);
    EXPECT_EQ(window.MessageTexts(), std::vector<std::u16string>{u"Not a valid file: " + path + u"-missing"});
}

// A second drop of the same file is refused as a duplicate, with no message.
TEST(DropTest, DuplicateFileIsSkipped)
{
    TempDir dir;
    dir.Write("a.txt", "a");
    FakeWindow window;
    HandleDroppedFiles(window, window, window, {dir.u16("a.txt"), dir.u16("a.txt")});
    EXPECT_EQ(window.list.Count(), 1u);
}

}  // namespace
}  // namespace sorvane
