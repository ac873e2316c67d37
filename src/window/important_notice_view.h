#pragma once
// The one thing the update check's worker shows the user itself: a notice the
// service asked for, in a box captioned "IMPORTANT". The worker calls this on
// its own thread; a window puts the box up on its own thread and lets the
// worker go on once the user has closed it.
#include <atomic>
#include <string>

namespace sorvane {

class ImportantNoticeView {
public:
    virtual ~ImportantNoticeView() = default;
    // Shows `text` as plain text with a warning icon and an OK button and
    // returns when the box has been closed, or soon after `cancel` turns true,
    // or at once when there is no window to show it in any more.
    virtual void ShowImportantNotice(const std::u16string& text, const std::atomic<bool>& cancel) = 0;
};

}  // namespace sorvane
