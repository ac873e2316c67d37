/*
 * The worker-side sink methods push owned copies of each call onto calls_, and DrainInto, on the
 * window's thread, replays them onto the real sink. EntryDone is where the threads meet. A failed
 * entry takes a ticket and blocks until its replay calls Answered, and every entry blocks while
 * Hold is on. Close wakes every wait and makes EntryDone answer false.
 */
#include "app/run_relay.h"

namespace sorvane {

EntryOutcome RunRelay::Done::View() const
{
    EntryOutcome outcome;
    outcome.index = index;
    outcome.path = path;
    outcome.status = status;
    outcome.encoding = encoding;
    outcome.reason = reason;
    outcome.backup = backup;
    outcome.oldBytes = oldBytes;
    outcome.newBytes = newBytes;
    outcome.asciiCompatible = asciiCompatible;
    return outcome;
}

void RunRelay::RunStarted(std::size_t total)
{
    calls_.Push(Started{total});
}

void RunRelay::EntryStarted(std::size_t index, std::u16string_view path)
{
    calls_.Push(Entry{index, std::u16string(path)});
}

bool RunRelay::EntryDone(const EntryOutcome& outcome)
{
    // Only failed entries wait for their replay; other outcomes are queued and the worker goes on
    // unless held.
    const bool waits = outcome.status == EntryStatus::Failed;
    // The outcome's texts are copied into owned strings, as the call is replayed later on another
    // thread.
    Done done{outcome.index,
              std::u16string(outcome.path),
              outcome.status,
              std::string(outcome.encoding),
              std::u16string(outcome.reason),
              std::u16string(outcome.backup),
              std::string(outcome.oldBytes),
              std::string(outcome.newBytes),
              outcome.asciiCompatible,
              0};
    std::unique_lock lock(mutex_);
    // After Close nothing more is queued and the run is told to stop.
    if (closed_)
        return false;
    // Tickets count from 1 so that 0 means no wait: the third failed entry gets 3 and waits until
    // replayedTicket_ reaches 3.
    const std::uint64_t ticket = waits ? ++lastTicket_ : 0;
    done.ticket = ticket;
    calls_.Push(Call(std::in_place_type<Done>, std::move(done)));
    if (waits) {
        // wake_ is called with mutex_ released, so the window's thread is not kept from Answered
        // or Hold meanwhile.
        lock.unlock();
        wake_();
        lock.lock();
        answered_.wait(lock, [&] { return closed_ || replayedTicket_ >= ticket; });
    }
    // Every entry, failed or not, then waits while Hold(true) is in force.
    answered_.wait(lock, [&] { return closed_ || !held_; });
    // stop_ may come from the window's false answer to this or an earlier entry, or from
    // RequestStop.
    return !closed_ && !stop_;
}

void RunRelay::Finish()
{
    calls_.Push(End{});
    wake_();
}

void RunRelay::Hold(bool held)
{
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    answered_.notify_all();
}

void RunRelay::Close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    answered_.notify_all();
    // EntryDone checks closed_ under mutex_ before pushing, so once it is set, EntryDone queues
    // nothing.
    calls_.Close();
}

void RunRelay::Answered(std::uint64_t ticket)
{
    {
        std::lock_guard lock(mutex_);
        replayedTicket_ = ticket;
    }
    answered_.notify_all();
}

bool RunRelay::DrainInto(RunSink& window, std::size_t maxCalls)
{
    // over_ keeps anything after End from replaying; with maxCalls 100 and 250 queued, 150 wait
    // for the next turn.
    for (std::size_t replayed = 0; replayed < maxCalls && !over_; ++replayed) {
        const Call* call = calls_.Next();
        if (!call)
            break;
        if (const auto* started = std::get_if<Started>(call)) {
            window.RunStarted(started->total);
        } else if (const auto* entry = std::get_if<Entry>(call)) {
            window.EntryStarted(entry->index, entry->path);
        } else if (const auto* done = std::get_if<Done>(call)) {
            if (!window.EntryDone(done->View()))
                stop_ = true;
            // Answered follows the window's EntryDone, so a failed entry's box has been shown
            // before the worker goes on.
            if (done->ticket != 0)
                Answered(done->ticket);
        } else {
            // End, the only other alternative.
            over_ = true;
        }
    }
    return over_;
}

}  // namespace sorvane
