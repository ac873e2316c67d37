#pragma once
// Feedback: a short message, optionally rated and with a reply address,
// posted to the maker's feedback service.
#include "identity/identity.h"
#include "net/form_post.h"
#include "window/feedback_window.h"

#include <functional>
#include <string>
#include <string_view>

namespace sorvane {

// What the feedback window's controls hold at most, in UTF-16 code units.
inline constexpr int kMaxFeedbackMessage = 10000;
inline constexpr int kMaxReplyAddress = 100;

// Where and as whom the feedback is posted.
struct FeedbackService {
    std::u16string AppTitle;
    std::u16string AppVersion;
    std::u16string Address;  // host + path, no scheme
    int TimeoutMs = 3000;
    // The PEM file whose authorities a secure post trusts; "" for the system's.
    std::string CertificateAuthorities;
    // How one attempt is made when set; tests watch the attempts through it.
    // Unset, the attempt is PostFormFields.
    std::function<std::u16string(const std::u16string& url, const FormFields& fields, int timeoutMs)> Post;
};
// The program's identity and FeedbackServiceAddress; secure posts trust
// `certificateAuthorities` ("" for the system's).
FeedbackService DefaultFeedbackService(const AppIdentity& identity, std::string certificateAuthorities = {});

// The whole address matches
// ^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$
// (case-sensitive, an empty match does not count).
bool IsValidEmail(std::u16string_view address);

// The choice's line and one carriage return, then the trimmed message.
std::u16string FeedbackText(FeedbackChoice choice, std::u16string_view message);

// cmd, appname, version, feedback and, only when there is one, email.
FormFields FeedbackFields(const FeedbackService& service, const std::u16string& feedback,
                          const std::u16string& replyAddress);

// Secure first, plain only when the secure post obtained no reply; true when
// the reply, trimmed, is exactly "OK".
bool PostFeedback(const FeedbackService& service, const FormFields& fields);

// "Send": validates, posts and tells the user. The message is taken at most
// kMaxFeedbackMessage code units long, whatever the window hands over. After
// a failure the window keeps everything the user entered, so that Send can be
// tried again.
void SendFeedback(FeedbackWindow& window, const FeedbackService& service);

}  // namespace sorvane
