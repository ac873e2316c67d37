/*
 * Runs a FileSearcher on its own thread and checks what reaches the window thread through a
 * SearchQueue, drained as a window's timer would drain it. The first test walks 300 files and
 * checks that every row arrives and that the last three window calls are end, status and beep. The
 * second test uses a PausingQueue to hold the worker right after its first row, so STOP set from
 * the test thread lands at a known point. It then checks that exactly one row and one "Interrupted
 * by user" status come through.
 */
#include "search/file_searcher.h"
#include "search/search_queue.h"

#include "text/text.h"
#include "search/fake_search_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace sorvane {
namespace {

using testing::FakeSearchWindow;
using testing::TempDir;

// Drains the queue the way a window's timer does, until the searcher's last call.
void DrainUntilOver(SearchQueue& queue, SearchWindow& window)
{
    // Yielding between drains gives the worker the processor instead of spinning. There is no time
    // limit, so a searcher that never makes its last call hangs the test.
    while (!queue.DrainInto(window))
        std::this_thread::yield();
}

TEST(SearchThreadTest, RowsStatusAndEndReachTheWindowThreadInOrder)
{
    TempDir dir;
    // i % 7 spreads the 300 files over folders d0 to d6, so the walk has to descend into
    // subfolders; for example f10.txt goes in d3.
    for (int i = 0; i < 300; ++i)
        dir.Write("d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt", "");
    auto control = std::make_shared<SearchControl>();
    auto queue = std::make_shared<SearchQueue>(2);
    control->SearchStopwatch.Start();
    FileSearcher::Start(std::make_unique<FileSearcher>(FromNativePath(dir.path()), SearchOptions{}, control, queue));
    FakeSearchWindow window;
    DrainUntilOver(*queue, window);
    EXPECT_EQ(window.rows.size(), 300u);
    // Asserted first so that calls.end() - 3 below never reaches before the start of the vector.
    ASSERT_GE(window.calls.size(), 3u);
    EXPECT_EQ(std::vector<std::u16string>(window.calls.end() - 3, window.calls.end()),
              (std::vector<std::u16string>{u"end", u"status", u"beep"}));
    // By the time the end call has been drained, the shared control must no longer report a search
    // in progress.
    EXPECT_FALSE(control->Searching);
}

// Holds the worker at its first row until the test thread has pressed STOP.
class PausingQueue : public SearchQueue {
public:
    PausingQueue() : SearchQueue(2) {}
    // Runs on the worker thread, which is the only thread that touches paused_, so the flag needs
    // no lock.
    void AddResultRow(const SearchResultRow& row) override
    {
        SearchQueue::AddResultRow(row);
        // Only the first row pauses the worker; a second set_value on either promise would throw.
        if (!paused_) {
            paused_ = true;
            firstRow.set_value();
            // The row is already queued before the worker blocks here, so exactly one row is
            // waiting when STOP is pressed.
            stopPressed.get_future().wait();
        }
    }
    std::promise<void> firstRow;
    std::promise<void> stopPressed;

private:
    bool paused_ = false;
};

TEST(SearchThreadTest, StopFromTheWindowThreadEndsTheSearchAtTheNextEntry)
{
    TempDir dir;
    for (int i = 0; i < 50; ++i)
        dir.Write("f" + std::to_string(i), "");
    auto control = std::make_shared<SearchControl>();
    auto queue = std::make_shared<PausingQueue>();
    auto firstRow = queue->firstRow.get_future();
    FileSearcher::Start(std::make_unique<FileSearcher>(FromNativePath(dir.path()), SearchOptions{}, control, queue));
    // Order matters: the test waits for the first row, sets StopRequested, and only then releases
    // the worker, so the worker sees the stop at its next entry.
    firstRow.wait();
    control->StopRequested = true;
    queue->stopPressed.set_value();
    FakeSearchWindow window;
    DrainUntilOver(*queue, window);
    EXPECT_EQ(window.rows.size(), 1u);
    ASSERT_EQ(window.statusTexts.size(), 1u);
    // rfind with position 0 is a starts-with test; the elapsed time after the prefix varies from
    // run to run.
    EXPECT_EQ(window.statusTexts[0].rfind(u"Interrupted by user (Elapsed Time: ", 0), 0u);
}

}  // namespace
}  // namespace sorvane
