/*
 * Sends form-encoded POST requests through libcurl and returns the reply body as text.
 * PostFormFields builds the body with FormEncode and sets up one easy handle whose two callbacks
 * share a Transfer record: OnData collects the body up to kMaxReplyBytes, and OnProgress watches
 * the cancel flag. Every way of getting no reply ends in PostFailure. PostHttpsThenHttp wraps any
 * attempt function and tries the secure scheme before the plain one.
 */
#include "net/form_post.h"

#include "text/text.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace sorvane {
namespace {

// curl_global_init has to run before the first curl_easy_init; call_once lets several workers
// start posts together while it still runs one time.
void InitCurlOnce()
{
    // Never cleaned up: a worker may still be inside a transfer while the
    // program ends, and the process's exit frees everything anyway.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// State for one curl_easy_perform, kept on PostFormFields's stack and reached by both callbacks
// through their user pointers.
struct Transfer {
    std::string body;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // The limit applies to the running total, so a reply of exactly kMaxReplyBytes passes. With 1
    // MiB minus 10 bytes held, a 16-byte chunk sets tooLarge and nothing of it is appended.
    if (transfer->body.size() + bytes > kMaxReplyBytes) {
        transfer->tooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// A nonzero return makes libcurl abort the transfer. A relaxed load is enough because the flag
// carries no other data.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->cancel && transfer->cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

bool IsSecure(const std::string& url)
{
    constexpr char kScheme[] = "https://";
    if (url.size() < sizeof kScheme - 1)
        return false;
    for (size_t i = 0; i + 1 < sizeof kScheme; ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i])
            return false;
    }
    return true;
}

// Works on UTF-8 bytes. "é" (C3 A9) becomes "%C3%A9", and "a b&" becomes "a+b%26".
void FormEncodeInto(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

}  // namespace

std::string FormEncode(const FormFields& fields)
{
    std::string body;
    for (const FormField& field : fields) {
        // "&" goes only between pairs, so no fields give an empty body.
        if (!body.empty())
            body.push_back('&');
        FormEncodeInto(body, ToUtf8(field.name));
        body.push_back('=');
        FormEncodeInto(body, ToUtf8(field.value));
    }
    return body;
}

std::u16string PostFormFields(const std::u16string& url, const FormFields& fields, int timeoutMs,
                              const std::atomic<bool>* cancel, const std::string& certificateAuthorities)
{
    InitCurlOnce();
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        throw PostFailure("Cannot start an HTTP client");

    const std::string address = ToUtf8(url);
    const std::string body = FormEncode(fields);
    const bool secure = IsSecure(address);
    Transfer transfer;
    transfer.cancel = cancel;

    // Without "Expect:" libcurl would hold a body over 1 KiB back until the
    // server answers "100 Continue" or a second has passed.
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=UTF-8");
    headers = curl_slist_append(headers, "Expect:");
    if (secure)
        headers = curl_slist_append(headers, "Connection: close");
    // libcurl keeps only a pointer to the list, so the list must live until curl_easy_perform
    // returns. The unique_ptr frees it on every exit, thrown ones included.
    const std::unique_ptr<curl_slist, ListDeleter> headerList(headers);

    CURL* h = curl.get();
    // Zeroed so that an empty first byte means libcurl left no detail.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    // Any scheme other than these two fails the post.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which a program with worker threads
    // needs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // The size is set first so that COPYPOSTFIELDS copies exactly that many bytes.
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    // Connection timeout plus response timeout: the longest one attempt may take.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    // With timeoutMs 5000, the connection gets 5000 ms and the whole transfer 10000 ms.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 2L * timeoutMs);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // Without this OnProgress would never run, and `cancel` would be ignored.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    if (secure && !certificateAuthorities.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, certificateAuthorities.c_str());

    const CURLcode result = curl_easy_perform(h);
    // Checked before `result`: the refused chunk shows up as a write error, and this message says
    // more.
    if (transfer.tooLarge)
        throw PostFailure("The reply is larger than 1 MiB");
    if (result != CURLE_OK) {
        std::string message = curl_easy_strerror(result);
        if (errorText[0])
            message += std::string(": ") + errorText;
        throw PostFailure(message);
    }
    // Any body counts as the reply, an empty one included.
    return FromUtf8(transfer.body);
}

std::optional<ServiceReply> PostHttpsThenHttp(const std::u16string& address, const PostAttempt& post,
                                              const PostFailureSink& failed)
{
    for (const bool secure : {true, false}) {
        try {
            // plain is true only for the reply that came over http. Exceptions other than
            // PostFailure pass straight out.
            return ServiceReply{post((secure ? u"https://" : u"http://") + address), !secure};
        } catch (const PostFailure& failure) {
            if (failed)
                failed(secure, failure);
        }
    }
    return std::nullopt;
}

}  // namespace sorvane
