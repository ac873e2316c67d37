#pragma once
// A stand-in for the maker's web service, on 127.0.0.1 only, for the tests of
// the online services. It serves "/php/check2.php" and "/php/feedback.php",
// records every request and answers what the test tells it to. One instance
// speaks one protocol: a plain one makes a secure attempt against it fail,
// and a secure one has a certificate the tests trust.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace sorvane::testing {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;
    // The form fields in the order they were sent, decoded.
    std::vector<std::pair<std::string, std::string>> fields;

    bool HasHeader(const std::string& lowerName, const std::string& value) const;
};

class FakeService {
public:
    enum class Protocol { Http, Https };
    // How the service answers; the flag turns true when the service stops,
    // so an answer that never ends can end then.
    using Answer = std::function<void(httplib::Response&, const std::atomic<bool>& stopping)>;

    explicit FakeService(Protocol protocol);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // "127.0.0.1:<port>": what SORVANE_SERVICE_HOST or an address takes.
    std::string Host() const;
    // The PEM file of the certificate a secure service presents.
    const std::string& CertificateFile() const { return certificateFile_; }

    // Every later request is answered with this body (status 200, text/html).
    void ReplyWith(const std::string& body, int status = 200);
    void AnswerWith(Answer answer);

    std::vector<RecordedRequest> Requests() const;
    // Waits until at least `count` requests have come in.
    bool WaitForRequests(std::size_t count) const;

private:
    void Record(RecordedRequest request);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::string folder_;
    std::string certificateFile_;
    std::atomic<bool> stopping_ {false};
    mutable std::mutex mutex_;
    Answer answer_;
    std::vector<RecordedRequest> requests_;
};

// Fields decoded from an application/x-www-form-urlencoded body, in order.
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& body);

// An answer that sends a few bytes now and then and never finishes.
FakeService::Answer NeverEndingAnswer();

}  // namespace sorvane::testing
