#pragma once
// The search state. The flags and the stopwatch belong to one search, shared
// by the window that started it and its worker, so that two windows
// searching at once never stop, time or report each other's search.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvane {

// AddMyFolder's rule for a chosen folder: nothing when it is blank after
// trimming codes 0 to 32; otherwise the text untrimmed, less one trailing "/"
// (but the root folder "/" stays "/", so its rows read "/name").
std::optional<std::u16string> FolderForSearch(const std::u16string& folderstr);

class MonotonicStopwatch {
public:
    void Start() { start_.store(Now(), std::memory_order_relaxed); }
    std::chrono::nanoseconds Elapsed() const
    {
        return std::chrono::nanoseconds(Now() - start_.load(std::memory_order_relaxed));
    }

private:
    static std::int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::atomic<std::int64_t> start_{Now()};
};

struct SearchControl {
    std::atomic<bool> Searching{false};      // written by the worker
    std::atomic<bool> StopRequested{false};  // written by the window
    MonotonicStopwatch SearchStopwatch;      // started by the window
};

}  // namespace sorvane
