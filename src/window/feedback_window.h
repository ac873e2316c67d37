#pragma once
// The feedback window's operations the sending needs.
#include <functional>
#include <string>

namespace sorvane {

enum class FeedbackChoice { None, Like, Dislike };

class FeedbackWindow {
public:
    virtual ~FeedbackWindow() = default;
    virtual std::u16string MessageText() const = 0;
    virtual std::u16string ReplyAddressText() const = 0;
    virtual FeedbackChoice Choice() const = 0;
    virtual void FocusMessage() = 0;
    virtual void FocusReplyAddress() = 0;
    virtual void Beep() = 0;
    // Runs `work` under the application-starting pointer; the window may go
    // on painting meanwhile but takes no input until it returns.
    virtual void RunBusy(const std::function<void()>& work) = 0;
    virtual void ShowInformation(const std::u16string& text, const std::u16string& caption) = 0;
    virtual void ShowError(const std::u16string& text, const std::u16string& caption) = 0;
    virtual void CloseWindow() = 0;
};

}  // namespace sorvane
