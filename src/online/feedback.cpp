/*
 * Checks and sends user feedback to the maker's service. SendFeedback reads the window, trims and
 * caps the message and checks any reply address against a regular expression. It then builds the
 * form fields and posts them while the window is busy. PostFeedback tries https and then http
 * through service.Post or PostFormFields. Feedback counts as delivered only when the trimmed reply
 * is exactly "OK".
 */
#include "online/feedback.h"

#include "identity/identity.h"
#include "net/service_host.h"
#include "text/text.h"

// Must come before pcre2.h to select the 16-bit functions that match char16_t text.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <exception>
#include <memory>

namespace sorvane {
namespace {

constexpr char16_t kEmailPattern[] = u"^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$";

// Compiled once; every call gets its own match data, so threads may share it.
const pcre2_code* EmailPattern()
{
    // A function-local static is initialised once, even when several threads call first at the
    // same time. A failed compile leaves it null.
    static const std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        return std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEmailPattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset,
                          nullptr),
            &pcre2_code_free);
    }();
    return code.get();
}

// The first `limit` code units of `text`, one fewer where the cut would split
// a surrogate pair.
std::u16string_view Within(std::u16string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // With limit 3, a high surrogate at index 2 and a low one at index 3, only the first two units
    // are kept.
    if (limit > 0 && IsHighSurrogate(text[limit - 1]) && IsLowSurrogate(text[limit]))
        --limit;
    return text.substr(0, limit);
}

}  // namespace

FeedbackService DefaultFeedbackService(const AppIdentity& identity, std::string certificateAuthorities)
{
    FeedbackService service;
    service.CertificateAuthorities = std::move(certificateAuthorities);
    service.AppTitle = identity.Title;
    service.AppVersion = identity.Version;
    service.Address = FeedbackServiceAddress();
    return service;
}

bool IsValidEmail(std::u16string_view address)
{
    const pcre2_code* pattern = EmailPattern();
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(pattern, nullptr), &pcre2_match_data_free);
    // A pattern that failed to compile rejects every address.
    if (!pattern || !data)
        return false;
    // PCRE2_NOTEMPTY refuses an empty match. A negative result means no match or an error, and
    // both count as invalid.
    return pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(address.data()), address.size(), 0, PCRE2_NOTEMPTY,
                       data.get(), nullptr) >= 0;
}

std::u16string FeedbackText(FeedbackChoice choice, std::u16string_view message)
{
    switch (choice) {
    case FeedbackChoice::Like:
        return u"I like it!\r" + std::u16string(message);
    case FeedbackChoice::Dislike:
        return u"I dislike it!\r" + std::u16string(message);
    case FeedbackChoice::None:
        break;
    }
    return std::u16string(message);
}

FormFields FeedbackFields(const FeedbackService& service, const std::u16string& feedback,
                          const std::u16string& replyAddress)
{
    FormFields fields = {
        {u"cmd", u"feedback"},
        {u"appname", service.AppTitle},
        {u"version", service.AppVersion},
        {u"feedback", feedback},
    };
    // The email field is sent only when a reply address was given.
    if (!replyAddress.empty())
        fields.push_back({u"email", replyAddress});
    return fields;
}

namespace {

std::u16string Attempt(const FeedbackService& service, const std::u16string& url, const FormFields& fields)
{
    // A set Post replaces the network call and is given no certificate authorities.
    if (service.Post)
        return service.Post(url, fields, service.TimeoutMs);
    return PostFormFields(url, fields, service.TimeoutMs, nullptr, service.CertificateAuthorities);
}

}  // namespace

bool PostFeedback(const FeedbackService& service, const FormFields& fields)
{
    // Neither attempt got a reply: not delivered, and nothing to say beyond that.
    const auto reply = PostHttpsThenHttp(
        service.Address, [&](const std::u16string& url) { return Attempt(service, url, fields); });
    return reply && TrimControlAndBlank(reply->body) == u"OK";
}

void SendFeedback(FeedbackWindow& window, const FeedbackService& service)
{
    // The window holds no more than the limit; whatever a window hands over,
    // no more than that is posted.
    const std::u16string message =
        TrimControlAndBlank(std::u16string(Within(window.MessageText(), kMaxFeedbackMessage)));
    // When nothing is left after trimming, nothing is sent.
    if (message.empty()) {
        window.FocusMessage();
        window.Beep();
        return;
    }
    const std::u16string feedback = FeedbackText(window.Choice(), message);
    const std::u16string address = TrimControlAndBlank(window.ReplyAddressText());
    // An empty reply address is allowed, and the feedback then goes without one.
    if (!address.empty() && !IsValidEmail(address)) {
        window.FocusReplyAddress();
        window.ShowError(u"Invalid e-mail address!", u"Failure");
        return;
    }
    const FormFields fields = FeedbackFields(service, feedback, address);
    bool delivered = false;
    window.RunBusy([&] {
        try {
            // delivered stays false unless PostFeedback returns true. Any std::exception also
            // leaves it false.
            delivered = PostFeedback(service, fields);
        } catch (const std::exception&) {
            // Whatever went wrong, the user hears one thing: not delivered.
        }
    });
    // The window closes only on success, so after a failure the user can try again.
    if (delivered) {
        window.ShowInformation(u"Your feedback is received.\r\rThank you!", u"Success");
        window.CloseWindow();
    } else {
        window.ShowError(u"Something went wrong. Your feedback could not be delivered.\r\rPlease try again later.",
                         u"Failure");
    }
}

}  // namespace sorvane
