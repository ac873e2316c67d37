/*
 * Replays a worker's queued calls on the window's thread in timed turns. Start arms the timer.
 * Each Turn calls step with batches of kCallsPerStep until pending reports nothing waiting or
 * kBudgetMs has passed. A step that reports the last call stops the drain and calls over. If the
 * budget runs out while calls still wait, the interval drops to 0 so the next turn follows right
 * after the window's own events. Once the drain has caught up, the interval returns to
 * kIntervalMs.
 */
#include "ui/call_drain.h"

#include <QElapsedTimer>

namespace sorvane {

CallDrain::CallDrain(std::function<bool(std::size_t)> step, std::function<bool()> pending,
                     std::function<void()> over, QObject* parent)
    : QObject(parent), step_(std::move(step)), pending_(std::move(pending)), over_(std::move(over))
{
    connect(&timer_, &QTimer::timeout, this, &CallDrain::Turn);
}

void CallDrain::Start()
{
    active_ = true;
    timer_.start(CallBatches::kIntervalMs);
}

void CallDrain::Stop()
{
    active_ = false;
    timer_.stop();
}

void CallDrain::Turn()
{
    // turning_ keeps a turn from starting inside another one, for example while a replayed call
    // runs a box's event loop. active_ ignores a timeout that arrives after Stop.
    if (!active_ || turning_)
        return;
    turning_ = true;
    QElapsedTimer budget;
    budget.start();
    for (;;) {
        if (step_(CallBatches::kCallsPerStep)) {
            turning_ = false;
            Stop();
            // over_ is copied first, so the call still has a live function object if over ends
            // this drain and its members with it.
            const std::function<void()> over = over_;
            over();  // may end what owns this drain: nothing follows it
            return;
        }
        if (!pending_()) {
            timer_.setInterval(CallBatches::kIntervalMs);
            break;
        }
        if (budget.elapsed() >= CallBatches::kBudgetMs) {
            timer_.setInterval(0);  // more waits: straight back after the window's events
            break;
        }
    }
    turning_ = false;
}

}  // namespace sorvane
