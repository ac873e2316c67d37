/*
 * Checks the order-keeping list store through its public calls: appending with exact-match
 * duplicate refusal, removing the selected rows, removing all, and keeping the current row in
 * range. A parameterised table drives RemoveSelected through six selection and current-row cases.
 * Every case also checks that the store's lookup of listed paths agrees with its entries after
 * removals and moves, by calling Contains and by trying to append the kept paths again.
 */
#include "filelist/file_list_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane {
namespace {

// Builds a store whose paths are "p" followed by one character counting up from '0', so six
// entries are p0 to p5, all black.
FileListStore StoreOf(int count)
{
    FileListStore store;
    for (int i = 0; i < count; ++i)
        store.Append({u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i)), EntryColor::Black});
    return store;
}

// Reads the paths back in list order so that a whole store compares as one vector.
std::vector<std::u16string> PathsOf(const FileListStore& store)
{
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < store.Count(); ++i)
        out.push_back(store.Entry(i).path);
    return out;
}

// One RemoveSelected case: the indices to select, the current row before removal (-1 for none),
// the paths expected to remain, and the current row expected afterwards.
struct RemoveRow {
    const char* name;
    std::vector<std::size_t> selected;
    std::ptrdiff_t current;
    std::vector<std::u16string> remaining;
    std::ptrdiff_t currentAfter;
};

class RemoveSelectedTest : public ::testing::TestWithParam<RemoveRow> {};

TEST_P(RemoveSelectedTest, KeepsOthersInOrder)
{
    const RemoveRow& row = GetParam();
    FileListStore store = StoreOf(6);
    for (const auto index : row.selected)
        store.SetSelected(index, true);
    // The current row is set after selecting, so selecting does not change it before
    // RemoveSelected runs.
    store.SetCurrent(row.current);
    store.RemoveSelected();
    EXPECT_EQ(PathsOf(store), row.remaining);
    EXPECT_EQ(store.Current(), row.currentAfter);
    // RemoveSelected also clears the selection, because the selected indices would otherwise point
    // at different rows.
    EXPECT_TRUE(store.Selected().empty());
    // The index follows the removals: a removed path may come back, a kept one may not.
    for (const auto index : row.selected)
        EXPECT_FALSE(store.Contains(u"p" + std::u16string(1, static_cast<char16_t>(u'0' + index))));
    // Each kept path must still be found, so a second Append of it is refused even with a
    // different colour.
    for (const auto& path : row.remaining)
        EXPECT_FALSE(store.Append({path, EntryColor::Red}));
}

// Worked case CurrentAfterRemovedMoves: p0 and p2 go, and the current p4 had two removed rows
// before it, so its index drops from 4 to 2 while it still names p4.
const RemoveRow kRemoveRows[] = {
    {"NothingSelected", {}, 2, {u"p0", u"p1", u"p2", u"p3", u"p4", u"p5"}, 2},
    {"NonAdjacent", {1, 3, 5}, -1, {u"p0", u"p2", u"p4"}, -1},
    {"CurrentAfterRemovedMoves", {0, 2}, 4, {u"p1", u"p3", u"p4", u"p5"}, 2},
    {"CurrentBeforeRemovedStays", {3, 5}, 1, {u"p0", u"p1", u"p2", u"p4"}, 1},
    {"CurrentRemovedBecomesNone", {1, 4}, 4, {u"p0", u"p2", u"p3", u"p5"}, -1},
    {"All", {0, 1, 2, 3, 4, 5}, 0, {}, -1},
};

// The row name becomes the test-name suffix, so the names must stay letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, RemoveSelectedTest, ::testing::ValuesIn(kRemoveRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Only identical text counts as a duplicate: a change of letter case makes a new entry.
TEST(FileListStoreTest, AppendRefusesExactDuplicateOnly)
{
    FileListStore store;
    EXPECT_TRUE(store.Append({u"C:\\a.txt", EntryColor::Black}));
    EXPECT_TRUE(store.Append({u"c:\\A.TXT", EntryColor::Black}));
    EXPECT_FALSE(store.Append({u"C:\\a.txt", EntryColor::Red}));
    EXPECT_EQ(store.Count(), 2u);
    // The refused red duplicate leaves the first entry's colour as it was.
    EXPECT_EQ(store.Entry(0).textColor, EntryColor::Black);
}

TEST(FileListStoreTest, IndexFollowsTheEntriesAsTheyGrowAndMove)
{
    // Short paths live inside their strings, so growing the list moves them.
    FileListStore store;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(store.Append({std::u16string(1, static_cast<char16_t>(u'a' + i)), EntryColor::Black}));
    // After the move every one of the 1000 paths must still be found in the new store and refused
    // as a duplicate there.
    FileListStore moved(std::move(store));
    EXPECT_EQ(moved.Count(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        const std::u16string path(1, static_cast<char16_t>(u'a' + i));
        EXPECT_TRUE(moved.Contains(path));
        EXPECT_FALSE(moved.Append({path, EntryColor::Red}));
    }
    // The moved-from store is left empty, with nothing left in its lookup, and it still accepts
    // new entries.
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_FALSE(store.Contains(u"a"));
    EXPECT_TRUE(store.Append({u"a", EntryColor::Black}));
    // Move assignment replaces the single "a" entry with all 1000, so "b" is again a duplicate.
    store = std::move(moved);
    EXPECT_EQ(store.Count(), 1000u);
    EXPECT_FALSE(store.Append({u"b", EntryColor::Black}));
}

TEST(FileListStoreTest, RemoveAllClearsIndexAndCurrent)
{
    FileListStore store = StoreOf(3);
    store.SetCurrent(1);
    store.RemoveAll();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.Current(), -1);
    EXPECT_TRUE(store.Append({u"p0", EntryColor::Black}));
}

// An index equal to Count() is out of range and reads back as -1, the same as no current row.
TEST(FileListStoreTest, CurrentOutOfRangeIsNone)
{
    FileListStore store = StoreOf(2);
    store.SetCurrent(2);
    EXPECT_EQ(store.Current(), -1);
    store.SetCurrent(1);
    EXPECT_EQ(store.Current(), 1);
}

}  // namespace
}  // namespace sorvane
