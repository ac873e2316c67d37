// The relay between a run's worker and the window's thread: order, batches,
// the wait for a failed entry's box, stops and holds.
#include "app/run_relay.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace sorvane {
namespace {

// WindowSide records every RunSink call as one string, so a test can check both order and
// arguments with a single vector compare; `answer` is what EntryDone hands back to the worker.
class WindowSide : public RunSink {
public:
    std::vector<std::string> calls;
    bool answer = true;

    void RunStarted(std::size_t total) override { calls.push_back("started " + std::to_string(total)); }
    void EntryStarted(std::size_t index, std::u16string_view path) override
    {
        calls.push_back("entry " + std::to_string(index) + " " + ToUtf8(path));
    }
    bool EntryDone(const EntryOutcome& outcome) override
    {
        calls.push_back("done " + std::to_string(outcome.index) + " " + ToUtf8(outcome.reason));
        return answer;
    }
};

// Sets only index, status and reason and leaves the rest of EntryOutcome at its defaults.
EntryOutcome Outcome(std::size_t index, EntryStatus status, std::u16string_view reason = {})
{
    EntryOutcome outcome;
    outcome.index = index;
    outcome.status = status;
    outcome.reason = reason;
    return outcome;
}

// Waits until `done`, which the worker must bring about by itself. Past the
// deadline the test program ends with the failure: a worker that never gets
// there could not be joined, and the test would hang instead of failing.
template <class Done>
void Eventually(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "the worker did not get there within 30 seconds\n");
            std::abort();
        }
        std::this_thread::yield();
    }
}

// The path string is destroyed before the drain, yet "entry 0 /a" is expected, so the relay must
// keep its own copy of each argument.
TEST(RunRelay, ReplaysTheWorkersCallsInOrderWithTheirOwnCopies)
{
    int wakes = 0;
    RunRelay relay([&] { ++wakes; });
    relay.RunStarted(2);
    {
        const std::u16string path = u"/a";
        relay.EntryStarted(0, path);
    }
    // A Changed entry does not wait for the window: EntryDone returns true before any drain has
    // happened.
    EXPECT_TRUE(relay.EntryDone(Outcome(0, EntryStatus::Changed)));
    relay.Finish();
    // Only Finish woke the window, which gives one wake for three queued calls.
    EXPECT_EQ(wakes, 1) << "the end wakes the window; a changed entry waits for its batch";
    WindowSide window;
    EXPECT_TRUE(relay.DrainInto(window));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"started 2", "entry 0 /a", "done 0 "}));
}

TEST(RunRelay, ADrainStopsAfterItsShareOfCalls)
{
    RunRelay relay([] {});
    for (std::size_t i = 0; i < 5; ++i)
        relay.EntryStarted(i, u"/f");
    relay.Finish();
    WindowSide window;
    // A limit of 2 replays the first two of the five queued calls; false means calls are still
    // waiting.
    EXPECT_FALSE(relay.DrainInto(window, 2));
    EXPECT_EQ(window.calls.size(), 2u);
    EXPECT_TRUE(relay.HasPending());
    // Without a limit the drain empties the queue and returns true.
    EXPECT_TRUE(relay.DrainInto(window));
    EXPECT_EQ(window.calls.size(), 5u);
    EXPECT_FALSE(relay.HasPending());
}

TEST(RunRelay, AFailedEntryWaitsUntilTheWindowHasShownIt)
{
    std::atomic<int> wakes{0};
    RunRelay relay([&] { ++wakes; });
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        relay.EntryDone(Outcome(0, EntryStatus::Failed, u"gone"));
        returned = true;
    });
    // The test waits for the wake, not for `returned`, because the worker is meant to block; the
    // wake shows the failed entry has been queued.
    Eventually([&] { return wakes.load() == 1; });
    EXPECT_FALSE(returned) << "the worker waits for the box";
    WindowSide window;
    // Showing the entry gives the window's answer, true by default, to the worker, which is what
    // lets join return.
    relay.DrainInto(window);
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(window.calls, std::vector<std::string>{"done 0 gone"});
}

TEST(RunRelay, TheWindowsAnswerOrItsStopEndsTheRunBeforeTheNextEntry)
{
    RunRelay relay([] {});
    WindowSide window;
    window.answer = false;
    // With answer false the worker's EntryDone returns the window's No.
    std::thread worker([&] { EXPECT_FALSE(relay.EntryDone(Outcome(0, EntryStatus::Failed))); });
    // Draining before the worker's call is queued would find nothing and leave the worker blocked,
    // so the test first waits for HasPending.
    Eventually([&] { return relay.HasPending(); });
    relay.DrainInto(window);
    worker.join();

    RunRelay stopped([] {});
    // Once a stop is requested, even a Changed entry gets false, with no window involved.
    stopped.RequestStop();
    EXPECT_FALSE(stopped.EntryDone(Outcome(0, EntryStatus::Changed)));
}

TEST(RunRelay, AHeldRunWaitsBeforeItsNextEntryUntilReleased)
{
    RunRelay relay([] {});
    // While held, even an Unchanged entry blocks in EntryDone.
    relay.Hold(true);
    std::promise<bool> answer;
    std::thread worker([&] { answer.set_value(relay.EntryDone(Outcome(0, EntryStatus::Unchanged))); });
    std::future<bool> goOn = answer.get_future();
    Eventually([&] { return relay.HasPending(); });
    // A zero wait checks, without blocking the test, that the worker has not returned yet.
    EXPECT_EQ(goOn.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    relay.RequestStop();  // the question was answered Yes
    // Releasing the hold after the stop lets the worker see the stop, so its EntryDone yields
    // false.
    relay.Hold(false);
    EXPECT_FALSE(goOn.get());
    worker.join();
}

TEST(RunRelay, ClosingReleasesAWaitingWorkerAndDropsTheRest)
{
    std::atomic<int> wakes{0};
    RunRelay relay([&] { ++wakes; });
    std::thread worker([&] { EXPECT_FALSE(relay.EntryDone(Outcome(0, EntryStatus::Failed))); });
    Eventually([&] { return wakes.load() == 1; });
    // Close answers the blocked worker with false; calls made after it, like the late
    // EntryStarted, are dropped, so nothing is pending.
    relay.Close();
    worker.join();
    relay.EntryStarted(1, u"/late");
    EXPECT_FALSE(relay.HasPending());
}

}  // namespace
}  // namespace sorvane
