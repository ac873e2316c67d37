#pragma once
// Carries a run's sink calls from the worker that runs it to the window's
// thread (see CallQueue): a run over a million small files costs the window
// a few large batches, and a run inside one large file costs it nothing. Two
// things make the window's answer matter before the run goes on:
// a failed entry, which the window shows in a box the user closes (the worker
// waits until the window has replayed it, so boxes and files keep the order a
// run on the window's thread gives them), and a question the window has open
// that may stop the run (the worker waits before its next entry until it has
// been answered).
#include "engine/run.h"
#include "window/call_queue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace sorvane {

class RunRelay : public RunSink {
public:
    // `wake` is called on the worker when the window should replay now rather
    // than at its next turn: a failed entry waits for it, or the run ended.
    explicit RunRelay(std::function<void()> wake) : wake_(std::move(wake)) {}

    // The worker's side.
    void RunStarted(std::size_t total) override;
    void EntryStarted(std::size_t index, std::u16string_view path) override;
    // Waits for a failed entry's replay and for an open question; then says
    // whether the window wants the run to go on.
    bool EntryDone(const EntryOutcome& outcome) override;
    // The run is over: its last call.
    void Finish();

    // The window's side. Replays what was pushed, in order, and stops after
    // `maxCalls` calls so that the window can handle its own events between
    // steps. A replayed EntryDone that answers false stops the run. Returns
    // true once the end has been replayed. Not to be called again while a
    // call it replays is still running (a box's own event loop).
    bool DrainInto(RunSink& window, std::size_t maxCalls = SIZE_MAX);
    // Whether calls wait to be replayed.
    bool HasPending() { return calls_.HasPending(); }
    // Stops the run at once: the entry in hand is given up unless its file
    // is already being put in place (see RunInputs::stopNow).
    void RequestStop() { stop_ = true; }
    // The flag RequestStop sets, for the run's RunInputs::stopNow.
    const std::atomic<bool>& StopFlag() const { return stop_; }
    // While held, the run waits before its next entry.
    void Hold(bool held);
    // The window goes: nothing waits for it any more, and what is queued and
    // whatever comes later is dropped.
    void Close();

private:
    struct Started {
        std::size_t total = 0;
    };
    struct Entry {
        std::size_t index = 0;
        std::u16string path;
    };
    // An outcome that owns its texts, and the number the worker waits for
    // (0 when it does not wait).
    struct Done {
        std::size_t index = 0;
        std::u16string path;
        EntryStatus status = EntryStatus::Unchanged;
        std::string encoding;
        std::u16string reason, backup;
        std::string oldBytes, newBytes;
        bool asciiCompatible = false;
        std::uint64_t ticket = 0;
        EntryOutcome View() const;
    };
    struct End {};
    using Call = std::variant<Started, Entry, Done, End>;

    void Answered(std::uint64_t ticket);

    std::function<void()> wake_;
    std::atomic<bool> stop_{false};
    CallQueue<Call> calls_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::uint64_t lastTicket_ = 0;   // under mutex_
    std::uint64_t replayedTicket_ = 0;  // under mutex_
    bool held_ = false;              // under mutex_
    bool closed_ = false;            // under mutex_
    bool over_ = false;  // the window's thread only
};

}  // namespace sorvane
