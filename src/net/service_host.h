#pragma once
// The maker's web host: a build-time default that SORVANE_SERVICE_HOST
// (host and optional port) overrides, so tests can point every request at 127.0.0.1.
#include <string>

namespace sorvane {

std::u16string ServiceHost();

// "http://" + host + "/help/" + the product name in lower case with spaces as "-" + "/".
std::u16string OnlineHelpUrl(const std::u16string& productName);

// The two services, as host and path without a scheme: each request tries
// "https://" first and "http://" only when that obtained no reply.
std::u16string UpdateServiceAddress();    // host + "/php/check2.php"
std::u16string FeedbackServiceAddress();  // host + "/php/feedback.php"

// "http://" + host + "/": opened when no usable download address is known.
std::u16string MakerHomePage();

}  // namespace sorvane
