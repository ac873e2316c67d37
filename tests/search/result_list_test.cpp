/*
 * Checks the ordering rule behind the result list and the list's sorting behaviour. It covers the
 * list kept in arrival order, column clicks that flip direction, stable ties, rows placed into an
 * already sorted list, row ids that track rows through a sort, and the trimming of a chosen folder
 * for search.
 */
#include "search/result_list.h"

#include "search/search_state.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

struct CompareRow {
    std::string name;
    std::u16string a, b;
    int sign;
};

class CompareListTextsTest : public ::testing::TestWithParam<CompareRow> {};

// Subtracting the two comparisons gives -1, 0 or 1.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST_P(CompareListTextsTest, AsciiFoldedCodeUnitOrder)
{
    // Both argument orders are checked, so the comparison must be antisymmetric.
    EXPECT_EQ(Sign(CompareListTexts(GetParam().a, GetParam().b)), GetParam().sign);
    EXPECT_EQ(Sign(CompareListTexts(GetParam().b, GetParam().a)), -GetParam().sign);
}

// ASCII letters fold to upper case before comparing, which is why '_' and '[' sort after letters.
// U+FF21 beats the surrogate 0xD83D that starts U+1F600, although its code point is smaller. Sizes
// compare as text, so "1 Kb" precedes "9 b".
const CompareRow kCompareRows[] = {
    {"equal", u"abc", u"abc", 0},
    {"ascii_case_folded", u"ABC", u"abc", 0},
    {"non_ascii_not_folded", u"\u00E4", u"\u00C4", 1},
    {"prefix_first", u"ab", u"abc", -1},
    {"empty_first", u"", u"a", -1},
    {"upper_letters_before_underscore", u"a_", u"aZ", 1},  // '_' 0x5F against 'Z' 0x5A
    {"folded_letters_before_bracket", u"a[", u"ab", 1},    // '[' 0x5B against 'B' 0x42
    {"code_unit_not_code_point", u"\uFF21", u"\U0001F600", 1},
    {"sizes_as_text", u"1 Kb", u"9 b", -1},
};
INSTANTIATE_TEST_SUITE_P(Rows, CompareListTextsTest, ::testing::ValuesIn(kCompareRows),
                         [](const auto& row) { return row.param.name; });

TEST(CompareListTextsTest, FirstDifferenceIsTheDifferenceOfTheValues)
{
    // 'b' folds to 'B', so the result is 'C' minus 'B', which is 1.
    EXPECT_EQ(CompareListTexts(u"aC", u"ab"), 'C' - 'B');
}

SearchResultRow Row(std::u16string caption, std::u16string size = u"-")
{
    return SearchResultRow{std::move(caption), u"File", std::move(size), kDocumentPicture};
}

std::vector<std::u16string> Column(const SearchResultList& list, int column)
{
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& row = list.RowAt(i);
        texts.push_back(column == 0 ? row.caption : column == 1 ? row.typeText : row.sizeText);
    }
    return texts;
}

void Add(SearchResultList& list, std::vector<SearchResultRow> rows)
{
    list.Add(rows);
}

TEST(SearchResultListTest, RowsKeepArrivalOrderUntilAColumnIsClicked)
{
    SearchResultList list;
    Add(list, {Row(u"/b"), Row(u"/a")});
    Add(list, {Row(u"/c")});
    EXPECT_FALSE(list.SortMode());
    EXPECT_EQ(Column(list, 0), (std::vector<std::u16string>{u"/b", u"/a", u"/c"}));
}

// On the name column the first click sorts descending and the second flips to ascending.
TEST(SearchResultListTest, FirstClickOnTheNameSortsDescendingThenAscending)
{
    SearchResultList list;
    Add(list, {Row(u"/b"), Row(u"/a"), Row(u"/c")});
    list.SortByColumn(0);
    EXPECT_TRUE(list.Descending());
    EXPECT_EQ(Column(list, 0), (std::vector<std::u16string>{u"/c", u"/b", u"/a"}));
    list.SortByColumn(0);
    EXPECT_FALSE(list.Descending());
    EXPECT_EQ(Column(list, 0), (std::vector<std::u16string>{u"/a", u"/b", u"/c"}));
}

// The size column starts ascending and compares the text. That gives "1 Kb" < "10 b" < "2 Mb" < "9
// b", not byte counts.
TEST(SearchResultListTest, SizeSortsAsTextAscendingOnFirstClick)
{
    SearchResultList list;
    Add(list, {Row(u"/w", u"9 b"), Row(u"/x", u"2 Mb"), Row(u"/y", u"10 b"), Row(u"/z", u"1 Kb")});
    list.SortByColumn(2);
    EXPECT_EQ(list.SortedColumn(), 2);
    EXPECT_FALSE(list.Descending());
    EXPECT_EQ(Column(list, 2), (std::vector<std::u16string>{u"1 Kb", u"10 b", u"2 Mb", u"9 b"}));
}

// Ties fall back to arrival order in both directions, not to the order left by the previous sort.
TEST(SearchResultListTest, EqualRowsKeepArrivalOrderInBothDirections)
{
    SearchResultList list;
    Add(list, {Row(u"/c"), Row(u"/a"), Row(u"/b")});
    list.SortByColumn(0);  // descending by name: shuffles the display
    list.SortByColumn(1);  // every type is "File"
    EXPECT_EQ(Column(list, 0), (std::vector<std::u16string>{u"/c", u"/a", u"/b"}));
    list.SortByColumn(1);
    EXPECT_TRUE(list.Descending());
    EXPECT_EQ(Column(list, 0), (std::vector<std::u16string>{u"/c", u"/a", u"/b"}));
}

// Once sorted, later batches are slotted into place instead of appended.
TEST(SearchResultListTest, SortModeStaysOnForLaterRowsAndSearches)
{
    SearchResultList list;
    Add(list, {Row(u"/m", u"1 b")});
    list.SortByColumn(2);
    list.SortByColumn(2);  // size, descending
    Add(list, {Row(u"/q", u"3 b"), Row(u"/r", u"0 b")});
    Add(list, {Row(u"/s", u"2 b")});
    EXPECT_EQ(Column(list, 2), (std::vector<std::u16string>{u"3 b", u"2 b", u"1 b", u"0 b"}));

    // A new search goes back to the name column in the direction chosen last.
    list.StartSearch();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.SortedColumn(), 0);
    EXPECT_TRUE(list.Descending());
    Add(list, {Row(u"/b"), Row(u"/d")});
    Add(list, {Row(u"/a"), Row(u"/c")});
    EXPECT_EQ(Column(list, 0), (std::vector<std::u16string>{u"/d", u"/c", u"/b", u"/a"}));
}

// The first batch holds 200 lower-case names. The later batches grow from 0 to 57 rows of
// upper-case names, which fold to match them. The final order must equal a stable sort by caption
// with ties by row id.
TEST(SearchResultListTest, BatchesPlacedOneByOneMatchAFullSort)
{
    SearchResultList list;
    std::vector<SearchResultRow> first;
    for (int i = 0; i < 200; ++i)
        first.push_back(Row(u"/f" + std::u16string(1, static_cast<char16_t>(u'a' + i * 7 % 26)), u"x"));
    Add(list, first);
    list.SortByColumn(0);
    list.SortByColumn(0);  // ascending by name
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<SearchResultRow> rows;
        for (int i = 0; i < batch * 3; ++i)
            rows.push_back(Row(u"/f" + std::u16string(1, static_cast<char16_t>(u'A' + (i * 11 + batch) % 26)),
                               std::u16string(1, static_cast<char16_t>(u'0' + batch % 10))));
        list.Add(rows);
    }
    // Names ascending with ASCII case folded; equal names by arrival.
    std::vector<std::uint32_t> expected(list.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = list.RowId(i);
    std::vector<std::uint32_t> sorted = expected;
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
        // This maps a row id to its display position and is rebuilt on each comparison.
        const auto indexes = list.DisplayIndexById();
        const int result = CompareListTexts(list.RowAt(indexes[a]).caption, list.RowAt(indexes[b]).caption);
        return result != 0 ? result < 0 : a < b;
    });
    EXPECT_EQ(expected, sorted);
}

// Ids count arrival, so /b is 0 and /a is 1. Moving to a new column sorts ascending, putting id 1
// first, and id 0 then shows at position 1.
TEST(SearchResultListTest, RowIdsFollowTheRowsThroughASort)
{
    SearchResultList list;
    Add(list, {Row(u"/b"), Row(u"/a")});
    list.SortByColumn(1);
    list.SortByColumn(0);  // another column: ascending by name
    EXPECT_EQ(list.RowId(0), 1u);
    EXPECT_EQ(list.DisplayIndexById(), (std::vector<std::uint32_t>{1, 0}));
}

struct FolderRow {
    std::string name;
    std::u16string chosen;
    std::optional<std::u16string> folder;
};

class FolderForSearchTest : public ::testing::TestWithParam<FolderRow> {};

// Only one trailing separator is dropped and the root keeps its own. Blank or empty input gives no
// folder, and other blanks are not trimmed.
TEST_P(FolderForSearchTest, OneTrailingSeparatorGoesButTheRootStays)
{
    EXPECT_EQ(FolderForSearch(GetParam().chosen), GetParam().folder);
}

const FolderRow kFolderRows[] = {
    {"plain", u"/home/u", u"/home/u"},
    {"trailing_separator", u"/home/u/", u"/home/u"},
    {"only_one_separator_goes", u"/home/u//", u"/home/u/"},
    {"root_stays", u"/", u"/"},
    {"blank", u" \t", std::nullopt},
    {"empty", u"", std::nullopt},
    {"blanks_kept", u" /a b ", u" /a b "},
};
INSTANTIATE_TEST_SUITE_P(Rows, FolderForSearchTest, ::testing::ValuesIn(kFolderRows),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace sorvane
