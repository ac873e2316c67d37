#pragma once
// Calls a worker makes on a window, queued for the window's own thread. The
// worker pushes; the window takes what was pushed in large batches, as often
// as it likes, so that a worker making a million calls costs the window a
// few batches rather than a million events. Front ends replay the calls
// without waiting for the worker, a few thousand at a time, so that the
// window handles its own events between steps.
#include <cstddef>
#include <mutex>
#include <vector>

namespace sorvane {

// How a window takes in a worker's calls: every kIntervalMs, for at most
// kBudgetMs of its time per turn, in steps of at most kCallsPerStep calls.
struct CallBatches {
    static constexpr int kIntervalMs = 50;
    static constexpr int kBudgetMs = 20;
    static constexpr std::size_t kCallsPerStep = 2000;
};

template <class Call>
class CallQueue {
public:
    // The worker's side: false, with nothing queued, once the queue is closed.
    bool Push(Call call)
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        calls_.push_back(std::move(call));
        return true;
    }

    // The window's side: the next call to replay, in the order they were
    // pushed, or none while nothing waits. It stays valid until the next
    // call of Next or Close.
    Call* Next()
    {
        if (next_ == taken_.size()) {
            // The two vectors swap roles, so neither is grown anew per batch.
            taken_.clear();
            next_ = 0;
            std::lock_guard lock(mutex_);
            calls_.swap(taken_);
            if (taken_.empty())
                return nullptr;
        }
        return &taken_[next_++];
    }

    // Whether calls wait to be replayed.
    bool HasPending()
    {
        if (next_ < taken_.size())
            return true;
        std::lock_guard lock(mutex_);
        return !calls_.empty();
    }

    // The window goes: what is queued and whatever comes later is dropped.
    // From the window's thread.
    void Close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            calls_ = {};
        }
        taken_ = {};
        next_ = 0;
    }

private:
    std::mutex mutex_;
    std::vector<Call> calls_;  // under mutex_
    bool closed_ = false;      // under mutex_
    // The window's thread only: calls taken from calls_ and replayed up to next_.
    std::vector<Call> taken_;
    std::size_t next_ = 0;
};

}  // namespace sorvane
