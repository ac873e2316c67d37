#pragma once
// PostFormFields: the one way the program talks to its maker's web service.
// A form POST (application/x-www-form-urlencoded, UTF-8) whose reply body is
// returned as text.
#include "text/error.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct FormField {
    std::u16string name;
    std::u16string value;
};
using FormFields = std::vector<FormField>;

// A post that obtained no reply; what() says why (UTF-8).
class PostFailure : public Error {
public:
    using Error::Error;
};

// A reply body larger than this fails the post instead of growing without bound.
inline constexpr std::size_t kMaxReplyBytes = std::size_t(1) << 20;

// Posts `fields`, in their order, to `url` and returns the reply body decoded
// as UTF-8 (ill-formed bytes become U+FFFD). An "https://" URL (any case)
// sends "Connection: close" and verifies the peer's certificate; any other
// URL is plain HTTP. The connection must be made within `timeoutMs` and the
// reply must arrive within another `timeoutMs`. The status code is not
// examined and redirects are not followed: the body that came back is the
// reply. Proxies are taken from the usual environment variables.
//
// A secure post trusts the certificate authorities in the PEM file
// `certificateAuthorities`, or the system's when it is empty.
//
// Throws PostFailure when no reply was obtained: no connection, a timeout, a
// TLS failure, a reply over kMaxReplyBytes, or `cancel` becoming true (the
// transfer is then dropped within a second).
std::u16string PostFormFields(const std::u16string& url, const FormFields& fields, int timeoutMs,
                              const std::atomic<bool>* cancel = nullptr,
                              const std::string& certificateAuthorities = {});

// One attempt at a full URL: the reply body, or PostFailure when none came.
using PostAttempt = std::function<std::u16string(const std::u16string& url)>;
// Hears an attempt that obtained no reply, and whether it was the secure one.
using PostFailureSink = std::function<void(bool secure, const PostFailure& failure)>;

struct ServiceReply {
    std::u16string body;
    bool plain = false;  // over "http://", after the secure attempt got no reply
};

// A request to the maker's service at `address` (host and path, no scheme):
// `post` tries "https://" first and "http://" only when that obtained no
// reply; `failed` hears each attempt that obtained none. Nothing when
// neither attempt got a reply.
std::optional<ServiceReply> PostHttpsThenHttp(const std::u16string& address, const PostAttempt& post,
                                              const PostFailureSink& failed = {});

// The request body: name=value pairs joined by "&", each side form-encoded
// from UTF-8 (letters, digits and "*-._" kept, space as "+", the rest %XX).
std::string FormEncode(const FormFields& fields);

}  // namespace sorvane
