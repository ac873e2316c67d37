#pragma once
// UpdateCheckWorker, the update check's worker thread, and the main window's side of
// the check: its 1000 ms timer and the "Update Notifications" command.
#include "online/update_check.h"
#include "window/update_check_window.h"

#include <functional>
#include <memory>
#include <string>

namespace sorvane {

// The worker. Start() runs RunUpdateCheck on a thread of its own that ends by
// itself; nobody waits for it. The thread owns its environment and shares only
// the state, so it touches nothing freed if the program ends first.
class UpdateCheckWorker {
public:
    static void Start(CheckEnvironment environment, std::shared_ptr<UpdateCheckState> state);
    // The thread's body: CheckFinished false, then the check. A failure that
    // ends the check early ends the thread quietly with CheckFinished false.
    static void Execute(const CheckEnvironment& environment, UpdateCheckState& state);
};

class UpdateCheckController {
public:
    using Starter = std::function<void(std::shared_ptr<UpdateCheckState>)>;

    // `start` begins the check on the given state; by default UpdateCheckWorker::Start
    // with `environment()`, asked for only on the first tick.
    UpdateCheckController(UpdateCheckWindow& window, std::function<CheckEnvironment()> environment);
    UpdateCheckController(UpdateCheckWindow& window, Starter start);
    // Cancels a check that is still running: its transfer is dropped, a
    // notice box is no longer waited for, and it never reaches this window.
    ~UpdateCheckController();
    UpdateCheckController(const UpdateCheckController&) = delete;
    UpdateCheckController& operator=(const UpdateCheckController&) = delete;

    // Every tick of the one-second check timer: the first starts the check, the later ones
    // poll it, and the one that sees it finished hands its result over.
    void Tick();
    void ToggleUpdateNotifications();

    const UpdateCheckState& State() const { return *state_; }

private:
    UpdateCheckWindow& window_;
    Starter start_;
    std::shared_ptr<UpdateCheckState> state_;
    bool handedOver_ = false;
};

}  // namespace sorvane
