#pragma once
// Takes a worker's queued calls in on the window's thread, a turn at a time
// (CallBatches): when the worker makes calls faster than the window takes
// them in, the window still handles its own events between steps and comes
// straight back.
#include "window/call_queue.h"

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <functional>

namespace sorvane {

class CallDrain : public QObject {
    Q_OBJECT
public:
    // `step(maxCalls)` replays at most that many calls and says whether the
    // worker's last call has been replayed; `pending()` whether calls wait.
    // `over` is called once, after the last call's replay.
    CallDrain(std::function<bool(std::size_t)> step, std::function<bool()> pending, std::function<void()> over,
              QObject* parent = nullptr);

    // Turns every CallBatches::kIntervalMs from now on, until the last call
    // has been replayed or Stop.
    void Start();
    void Stop();
    // One turn now (the worker's call for it goes through the event loop).
    // A replayed call that opens a box runs the box's own event loop, where
    // turns do not start again: the calls after it wait for the box.
    void Turn();

private:
    std::function<bool(std::size_t)> step_;
    std::function<bool()> pending_;
    std::function<void()> over_;
    QTimer timer_;
    bool active_ = false;
    bool turning_ = false;
};

}  // namespace sorvane
