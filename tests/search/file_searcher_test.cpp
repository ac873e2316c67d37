/*
 * Runs FileSearcher over temporary folder trees and checks what reaches a recording window: which
 * files a filter keeps, the order of the closing calls, stopping midway, sizes, pictures, link
 * loops, non-UTF-8 names, the root folder and a window that throws. Each test builds a SearchRun,
 * whose Run starts the stopwatch, runs the search to completion on the calling thread and leaves
 * the logs to be read afterwards.
 */
#include "search/file_searcher.h"

#include "text/text.h"
#include "search/fake_search_window.h"
#include "search/search_texts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <unistd.h>

namespace sorvane {
namespace {

using testing::FakeSearchWindow;
using testing::TempDir;

// Holds a fresh window and control per search, so logs and the stop flag never carry over between
// runs.
struct SearchRun {
    std::shared_ptr<FakeSearchWindow> window = std::make_shared<FakeSearchWindow>();
    std::shared_ptr<SearchControl> control = std::make_shared<SearchControl>();

    void Run(const std::u16string& folder, const SearchOptions& options)
    {
        // Started before the search because every closing status text reports the elapsed time.
        control->SearchStopwatch.Start();
        FileSearcher searcher(folder, options, control, window);
        // Fixing the separator keeps the status texts independent of the machine's locale.
        searcher.SetDecimalSeparator(u".");
        searcher.RunSearch();
    }
};

// Only the filter and subfolder flag are set, so sizes, icons and the rest stay at their defaults.
SearchOptions Options(std::u16string filter, bool subfolders = true)
{
    SearchOptions options;
    options.filterText = std::move(filter);
    options.includeSubfolders = subfolders;
    return options;
}

std::vector<std::u16string> Sorted(std::vector<std::u16string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

bool StartsWith(const std::u16string& text, std::u16string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The names put "txt" at the start, the end, the middle, in upper case and in a folder name, to
// tell each filter rule apart.
void BuildFilterTree(const TempDir& dir)
{
    dir.Write("a.txt", "");
    dir.Write("txt.doc", "");
    dir.Write("mytxtfile.bin", "");
    dir.Write("notes.TXT", "");
    dir.Write("other.dat", "");
    dir.Write("txtdocs/inner.bin", "");
    dir.Write("txtdocs/deep.txt", "");
}

struct FilterRow {
    std::string name;
    std::u16string filter;
    std::vector<std::string> expected;
};

class FilterTest : public ::testing::TestWithParam<FilterRow> {};

// With sizes and icons off, every row is a plain file with "-" as its size and the document
// picture.
TEST_P(FilterTest, KeepsTheFilesWhoseOwnNameContainsTheText)
{
    TempDir dir;
    BuildFilterTree(dir);
    SearchRun run;
    run.Run(FromNativePath(dir.path()), Options(GetParam().filter));
    std::vector<std::u16string> expected;
    for (const auto& name : GetParam().expected)
        expected.push_back(dir.u16(name));
    EXPECT_EQ(Sorted(run.window->Captions()), Sorted(expected));
    for (const auto& row : run.window->rows) {
        EXPECT_EQ(row.typeText, u"File");
        EXPECT_EQ(row.sizeText, u"-");
        EXPECT_EQ(row.picture, kDocumentPicture);
    }
}

// For example "docs" appears only in the folder txtdocs and in no file name, so it keeps nothing.
// "*" and "?" are matched literally, so no name contains "*.txt".
const FilterRow kFilterRows[] = {
    {"lower_case", u"txt", {"a.txt", "txt.doc", "mytxtfile.bin", "txtdocs/deep.txt"}},
    {"upper_case_is_another_text", u"TXT", {"notes.TXT"}},
    {"star_is_an_ordinary_character", u"*.txt", {}},
    {"question_mark_is_an_ordinary_character", u"?.txt", {}},
    {"empty_takes_every_file",
     u"",
     {"a.txt", "txt.doc", "mytxtfile.bin", "notes.TXT", "other.dat", "txtdocs/inner.bin", "txtdocs/deep.txt"}},
    {"folder_name_counts_only_in_the_file_name", u"docs", {}},
    {"blank_is_not_trimmed", u" txt", {}},
};
INSTANTIATE_TEST_SUITE_P(Rows, FilterTest, ::testing::ValuesIn(kFilterRows),
                         [](const auto& row) { return row.param.name; });

// The empty filter lists the hidden file but never the folders sub and empty; only the deep run
// reaches sub/b.txt.
TEST(FileSearcherTest, WithoutSubfoldersOnlyTheFolderOwnFilesAndNeverFolders)
{
    TempDir dir;
    dir.Write("a.txt", "");
    dir.Write(".hidden", "");
    dir.Write("sub/b.txt", "");
    dir.MakeFolder("empty");
    SearchRun run;
    run.Run(FromNativePath(dir.path()), Options(u"", false));
    EXPECT_EQ(Sorted(run.window->Captions()), Sorted({dir.u16(".hidden"), dir.u16("a.txt")}));

    SearchRun deep;
    deep.Run(FromNativePath(dir.path()), Options(u"", true));
    EXPECT_EQ(Sorted(deep.window->Captions()), Sorted({dir.u16(".hidden"), dir.u16("a.txt"), dir.u16("sub/b.txt")}));
}

TEST(FileSearcherTest, EndsWithFinishedThenBeep)
{
    TempDir dir;
    dir.Write("a.txt", "");
    SearchRun run;
    run.Run(FromNativePath(dir.path()), Options(u""));
    // The window is ended before the status is written, and the beep comes last.
    EXPECT_EQ(run.window->calls, (std::vector<std::u16string>{u"row", u"end", u"status", u"beep"}));
    ASSERT_EQ(run.window->statusTexts.size(), 1u);
    EXPECT_TRUE(StartsWith(run.window->statusTexts[0], u"Finished (Elapsed Time: "));
    EXPECT_FALSE(run.control->Searching);
}

TEST(FileSearcherTest, EmptyFolderFinishesWithNoRows)
{
    TempDir dir;
    SearchRun run;
    run.Run(FromNativePath(dir.path()), Options(u""));
    EXPECT_TRUE(run.window->rows.empty());
    EXPECT_EQ(run.window->calls, (std::vector<std::u16string>{u"end", u"status", u"beep"}));
    EXPECT_TRUE(StartsWith(run.window->statusTexts[0], u"Finished (Elapsed Time: "));
}

// A folder that does not exist still ends with the finished text rather than a failure.
TEST(FileSearcherTest, MissingFolderFinishesWithNoRows)
{
    TempDir dir;
    SearchRun run;
    run.Run(dir.u16("missing"), Options(u""));
    EXPECT_TRUE(run.window->rows.empty());
    EXPECT_TRUE(StartsWith(run.window->statusTexts.at(0), u"Finished (Elapsed Time: "));
}

// The hook asks for a stop while the third row is being added. No further row follows, and the
// stop is reported once per folder level still open.
TEST(FileSearcherTest, StopMidwayKeepsTheRowsAndTellsEveryOpenFolder)
{
    TempDir dir;
    for (int i = 0; i < 20; ++i)
        dir.Write("a/b/f" + std::to_string(i), "");
    SearchRun run;
    run.window->onRow = [&](const SearchResultRow&) {
        if (run.window->rows.size() == 3)
            run.control->StopRequested = true;
    };
    run.Run(FromNativePath(dir.path()), Options(u""));
    EXPECT_EQ(run.window->rows.size(), 3u);
    // The stop lands in a/b: that folder, a and the start folder each write the text.
    ASSERT_EQ(run.window->statusTexts.size(), 3u);
    for (const auto& text : run.window->statusTexts) {
        EXPECT_TRUE(StartsWith(text, u"Interrupted by user (Elapsed Time: ")) << ToUtf8(text);
        // Every text closes with the seconds unit, so each level writes the complete sentence.
        EXPECT_EQ(text.substr(text.size() - 3), u" s)");
    }
    EXPECT_EQ(run.window->calls.back(), u"beep");
    // However many levels report, the window is ended only once.
    EXPECT_EQ(std::count(run.window->calls.begin(), run.window->calls.end(), u"end"), 1);
    EXPECT_FALSE(run.control->Searching);
}

// The flag is set during the last row, yet the search reports an interruption rather than
// finishing.
TEST(FileSearcherTest, StopAfterTheLastEntryStillReadsInterrupted)
{
    TempDir dir;
    dir.Write("only.txt", "");
    SearchRun run;
    run.window->onRow = [&](const SearchResultRow&) { run.control->StopRequested = true; };
    run.Run(FromNativePath(dir.path()), Options(u""));
    EXPECT_EQ(run.window->rows.size(), 1u);
    ASSERT_EQ(run.window->statusTexts.size(), 1u);
    EXPECT_TRUE(StartsWith(run.window->statusTexts[0], u"Interrupted by user (Elapsed Time: "));
}

// 1023 bytes stay in bytes while 1024 becomes 1 Kb. The link is measured by its target, and the
// dangling link reads -1 b, the not-found size.
TEST(FileSearcherTest, SizesOfRealFiles)
{
    TempDir dir;
    dir.Write("empty", "");
    dir.Write("small", std::string(1023, 'x'));
    dir.Write("kilo", std::string(1024, 'x'));
    ASSERT_EQ(::symlink("kilo", (dir / "link-to-kilo").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    SearchRun run;
    SearchOptions options = Options(u"");
    options.calculateSize = true;
    run.Run(FromNativePath(dir.path()), options);
    std::vector<std::u16string> seen;
    for (const auto& row : run.window->rows)
        seen.push_back(row.caption + u"=" + row.sizeText);
    EXPECT_EQ(Sorted(seen), Sorted({dir.u16("empty") + u"=0 b", dir.u16("small") + u"=1023 b",
                                    dir.u16("kilo") + u"=1 Kb", dir.u16("link-to-kilo") + u"=1 Kb",
                                    dir.u16("dangling") + u"=-1 b"}));
}

// With icons on, each row's picture is requested just before the row. The row carries the number
// AddPicture returned: firstPicture plus its position.
TEST(FileSearcherTest, IconsAskForOnePicturePerRowBeforeTheRow)
{
    TempDir dir;
    dir.Write("a.txt", "");
    dir.Write("b.png", "");
    SearchRun run;
    SearchOptions options = Options(u"");
    options.showIcons = true;
    run.Run(FromNativePath(dir.path()), options);
    ASSERT_EQ(run.window->rows.size(), 2u);
    ASSERT_EQ(run.window->pictures.size(), 2u);
    EXPECT_EQ(run.window->calls[0], u"picture");
    EXPECT_EQ(run.window->calls[1], u"row");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(run.window->pictures[i].filePath, run.window->rows[i].caption);
        EXPECT_EQ(run.window->rows[i].picture, run.window->firstPicture + static_cast<int>(i));
    }
}

// sub/up leads back to t and self to t itself. The search must still finish and list each real
// file once.
TEST(FileSearcherTest, LinkLoopEnds)
{
    TempDir dir;
    dir.Write("t/a.txt", "");
    dir.Write("t/sub/b.txt", "");
    ASSERT_EQ(::symlink("..", (dir / "t/sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(".", (dir / "t/self").c_str()), 0);
    SearchRun run;
    run.Run(dir.u16("t"), Options(u"txt"));
    EXPECT_EQ(Sorted(run.window->Captions()), Sorted({dir.u16("t/a.txt"), dir.u16("t/sub/b.txt")}));
    EXPECT_TRUE(StartsWith(run.window->statusTexts.at(0), u"Finished"));
}

// The byte 0xE9 alone is not valid UTF-8. The caption must convert back to the exact native path,
// and the size lookup must find that file.
TEST(FileSearcherTest, NamesThatAreNotUtf8ComeBackToTheSameFile)
{
    TempDir dir;
    dir.Write("caf\xE9.txt", "x");
    SearchRun run;
    SearchOptions options = Options(u"caf");
    options.calculateSize = true;
    run.Run(FromNativePath(dir.path()), options);
    ASSERT_EQ(run.window->rows.size(), 1u);
    EXPECT_EQ(ToNativePath(run.window->rows[0].caption), dir / "caf\xE9.txt");
    EXPECT_EQ(run.window->rows[0].sizeText, u"1 b");
}

// Captions built under the root must not start with a doubled separator. If the root lists no
// files, the loop checks nothing.
TEST(FileSearcherTest, RootFolderRowsHaveOneSeparator)
{
    SearchRun run;
    SearchOptions options = Options(u"");
    options.includeSubfolders = false;
    run.Run(u"/", options);
    for (const auto& row : run.window->rows)
        EXPECT_TRUE(row.caption.size() > 1 && row.caption[0] == u'/' && row.caption[1] != u'/') << ToUtf8(row.caption);
}

// Throws before anything is recorded, so no row entry ever reaches the log.
class ThrowingWindow : public FakeSearchWindow {
public:
    void AddResultRow(const SearchResultRow&) override { throw std::runtime_error("window is full"); }
};

TEST(FileSearcherTest, FailureStillEndsTheSearchInTheWindow)
{
    TempDir dir;
    dir.Write("a/b/c.txt", "");
    auto window = std::make_shared<ThrowingWindow>();
    auto control = std::make_shared<SearchControl>();
    FileSearcher searcher(FromNativePath(dir.path()), Options(u""), control, window);
    searcher.RunSearch();
    EXPECT_EQ(window->calls, (std::vector<std::u16string>{u"end", u"status", u"beep"}));
    // The exception text is placed in the status between the failure prefix and the elapsed time.
    EXPECT_TRUE(StartsWith(window->statusTexts.at(0), u"Search failed: window is full (Elapsed Time: "));
    EXPECT_FALSE(control->Searching);
}

}  // namespace
}  // namespace sorvane
