/*
 * Runs the update check on a detached thread and hands its result to the window on the timer's
 * ticks. The controller and the worker share one UpdateCheckState. The controller sets
 * CheckStarted and Cancelled. It reads Result only after an acquire load has seen CheckFinished
 * true.
 */
#include "online/checker.h"

#include <exception>
#include <thread>

namespace sorvane {

void UpdateCheckWorker::Start(CheckEnvironment environment, std::shared_ptr<UpdateCheckState> state)
{
    // The shared_ptr copy keeps the state alive for the thread even after the controller is
    // destroyed.
    std::thread([environment = std::move(environment), state = std::move(state)] {
        Execute(environment, *state);
    }).detach();
}

void UpdateCheckWorker::Execute(const CheckEnvironment& environment, UpdateCheckState& state)
{
    state.CheckFinished.store(false, std::memory_order_relaxed);
    try {
        RunUpdateCheck(environment, state);
    } catch (const std::exception&) {
        // The run count could not be kept: the check ends here unfinished, and
        // the window keeps the command that writes to the store disabled.
    }
}

UpdateCheckController::UpdateCheckController(UpdateCheckWindow& window,
                                             std::function<CheckEnvironment()> environment)
    : UpdateCheckController(window, [environment = std::move(environment)](std::shared_ptr<UpdateCheckState> state) {
          UpdateCheckWorker::Start(environment(), std::move(state));
      })
{
}

UpdateCheckController::UpdateCheckController(UpdateCheckWindow& window, Starter start)
    : window_(window), start_(std::move(start)), state_(std::make_shared<UpdateCheckState>())
{
}

UpdateCheckController::~UpdateCheckController()
{
    // The thread is not joined. It still holds the state and sees the flag there.
    state_->Cancelled.store(true);
}

void UpdateCheckController::Tick()
{
    if (!state_->CheckStarted.load()) {
        // Set before start_ runs, so every later tick only polls.
        state_->CheckStarted.store(true);
        start_(state_);
        return;
    }
    // handedOver_ makes the hand-over happen once, even if another tick arrives after it.
    if (handedOver_ || !state_->CheckFinished.load(std::memory_order_acquire))
        return;
    handedOver_ = true;
    window_.StopCheckTimer();
    window_.EnableUpdateNotifications();
    const UpdateCheckResult& result = state_->Result;
    // A stored value of 0 unticks the command, and any other value leaves it as it is.
    if (result.ShowUpdateValue == 0)
        window_.SetUpdateNotificationsChecked(false);
    if (result.UpdateAvailable)
        window_.ShowUpdateNotification({result.ReportedVersion, result.DownloadURL});
}

void UpdateCheckController::ToggleUpdateNotifications()
{
    const bool checked = !window_.UpdateNotificationsChecked();
    window_.SetUpdateNotificationsChecked(checked);
    // The stored value follows the new tick: 1 when ticked, 0 when not.
    SetShowUpdate(*state_, checked ? 1 : 0);
}

}  // namespace sorvane
