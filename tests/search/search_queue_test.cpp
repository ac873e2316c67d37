/*
 * Checks that SearchQueue buffers window calls from a search and replays them in order through
 * DrainInto. Runs of consecutive rows are delivered as one batch. The constructor value is the
 * first picture number handed out. DrainInto returns true only once the whole search through the
 * beep has been delivered.
 */
#include "search/search_queue.h"

#include "search/fake_search_window.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using testing::FakeSearchWindow;

SearchResultRow Row(std::u16string caption, int picture = kDocumentPicture)
{
    return SearchResultRow{std::move(caption), u"File", u"-", picture};
}

TEST(SearchQueueTest, ReplaysInOrderWithConsecutiveRowsAsOneBatch)
{
    SearchQueue queue(2);
    queue.AddResultRow(Row(u"/a"));
    queue.AddResultRow(Row(u"/b"));
    queue.SetStatusText(u"Interrupted");
    queue.AddResultRow(Row(u"/c"));
    FakeSearchWindow window;
    // No end has been queued yet, so draining reports the search as not complete.
    EXPECT_FALSE(queue.DrainInto(window));
    queue.EndSearch();
    queue.SetStatusText(u"Finished");
    queue.Beep();
    EXPECT_TRUE(queue.DrainInto(window));
    EXPECT_EQ(window.calls, (std::vector<std::u16string>{u"row", u"row", u"status", u"row", u"end", u"status", u"beep"}));
    // The status between the rows splits them into a batch of two and a batch of one.
    EXPECT_EQ(window.batchSizes, (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(window.statusTexts, (std::vector<std::u16string>{u"Interrupted", u"Finished"}));
}

TEST(SearchQueueTest, PicturesAreNumberedFromTheWindowCountAndArriveBeforeTheirRows)
{
    SearchQueue queue(5);
    const int first = queue.AddPicture(SearchPicture{u"/a.txt"});
    queue.AddResultRow(Row(u"/a.txt", first));
    const int second = queue.AddPicture(SearchPicture{u"/b.txt"});
    queue.AddResultRow(Row(u"/b.txt", second));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 6);
    FakeSearchWindow window;
    window.firstPicture = 5;
    queue.DrainInto(window);
    // Both pictures are replayed before the two rows, which then arrive as a single batch.
    EXPECT_EQ(window.calls, (std::vector<std::u16string>{u"picture", u"picture", u"row", u"row"}));
    EXPECT_EQ(window.batchSizes, std::vector<std::size_t>{2});
}

TEST(SearchQueueTest, StepsOfAFewRowsKeepTheOrderAcrossCalls)
{
    SearchQueue queue(2);
    for (char16_t c = u'a'; c <= u'e'; ++c)
        queue.AddResultRow(Row(std::u16string(u"/") + c));
    queue.EndSearch();
    queue.Beep();
    FakeSearchWindow window;
    // The second argument caps the rows per call, so the five rows come through as 2, 2 and 1.
    EXPECT_FALSE(queue.DrainInto(window, 2));
    EXPECT_EQ(window.rows.size(), 2u);
    EXPECT_TRUE(queue.HasPending());
    queue.AddResultRow(Row(u"/late"));  // after the end: nothing is replayed past the beep
    EXPECT_FALSE(queue.DrainInto(window, 2));
    EXPECT_TRUE(queue.DrainInto(window, 2));
    EXPECT_EQ(window.batchSizes, (std::vector<std::size_t>{2, 2, 1}));
    EXPECT_EQ(window.calls.back(), u"beep");
    EXPECT_EQ(window.Captions(), (std::vector<std::u16string>{u"/a", u"/b", u"/c", u"/d", u"/e"}));
}

// After Close the queue drops both the row still waiting and everything added later.
TEST(SearchQueueTest, NothingArrivesAfterClose)
{
    SearchQueue queue(2);
    queue.AddResultRow(Row(u"/a"));
    queue.Close();
    queue.AddResultRow(Row(u"/b"));
    queue.EndSearch();
    queue.Beep();
    FakeSearchWindow window;
    EXPECT_FALSE(queue.DrainInto(window));
    EXPECT_TRUE(window.calls.empty());
}

}  // namespace
}  // namespace sorvane
