#include "support/fake_service.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace sorvane::testing {
namespace {

// Raw OpenSSL pointers; the constructor frees both right after building the secure server from
// them.
struct Credentials {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
};

// A fresh self-signed certificate for 127.0.0.1, made in memory per service:
// no key material lives in the repository.
Credentials MakeCredentials()
{
    Credentials c;
    // An elliptic-curve key on the P-256 curve.
    c.key = EVP_EC_gen("P-256");
    c.certificate = X509_new();
    // Version value 2 means X.509 v3, which the extensions added below need.
    X509_set_version(c.certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.certificate), 1);
    // Valid from an hour ago to a day ahead, so a small clock difference cannot make the
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(c.certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.certificate), 24 * 3600);
    X509_set_pubkey(c.certificate, c.key);
    X509_NAME* name = X509_get_subject_name(c.certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // Issuer equals subject: the certificate is self-signed.
    X509_set_issuer_name(c.certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, c.certificate, c.certificate, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair {NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair {NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(c.certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signed with its own key, completing the self-signed certificate.
    X509_sign(c.certificate, c.key, EVP_sha256());
    return c;
}

std::string MakeFolder()
{
    // mkdtemp replaces XXXXXX in place, so it needs the string's writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-fake-service-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Returns -1 for any character that is not a hex digit.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes one form component: + becomes a space and %XY becomes the byte XY, while a % without two
// hex digits after it is kept as written. For example "a%2Bb+c" gives "a+b c", and "%4" stays
// "%4".
std::string DecodeComponent(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

bool RecordedRequest::HasHeader(const std::string& lowerName, const std::string& value) const
{
    // Headers is a multimap, so every value of a repeated header is tried; the match is exact and
    // the name must already be lower case.
    const auto [first, last] = headers.equal_range(lowerName);
    for (auto it = first; it != last; ++it) {
        if (it->second == value)
            return true;
    }
    return false;
}

std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // Splits on & and each piece at its first =, and a piece with no = gives an empty value. An
    // empty body gives no fields; "a=1&b" gives (a,1),(b,""), and a trailing & adds an empty
    // ("","") field.
    while (start <= body.size() && !body.empty()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        fields.emplace_back(DecodeComponent(pair.substr(0, equals)),
                            equals == std::string::npos ? std::string() : DecodeComponent(pair.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

FakeService::Answer NeverEndingAnswer()
{
    return [](httplib::Response& response, const std::atomic<bool>& stopping) {
        // Sends one byte every 20 ms; returning false once stopping is set ends the response so
        // the server can shut down.
        response.set_chunked_content_provider("text/html", [&stopping](size_t, httplib::DataSink& sink) {
            if (stopping.load())
                return false;
            sink.write("<", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        });
    };
}

FakeService::FakeService(Protocol protocol) : folder_(MakeFolder())
{
    // A proxy from the environment must not stand between the tests and 127.0.0.1.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    if (protocol == Protocol::Https) {
        const Credentials credentials = MakeCredentials();
        certificateFile_ = folder_ + "/certificate.pem";
        FILE* file = std::fopen(certificateFile_.c_str(), "w");
        PEM_write_X509(file, credentials.certificate);
        std::fclose(file);
        // The certificate file is written before the server is made so the PEM a test trusts
        // matches what the server presents.
        server_ = std::make_unique<httplib::SSLServer>(credentials.certificate, credentials.key);
        X509_free(credentials.certificate);
        EVP_PKEY_free(credentials.key);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // A default answer of status 200 with an empty body, so a request that comes before any
    // ReplyWith is still answered.
    ReplyWith("");
    // The body is read here rather than by the server, which turns away a
    // form over 8 KiB: the service must see what a client really sends.
    const auto handler = [this](const httplib::Request& request, httplib::Response& response,
                                const httplib::ContentReader& reader) {
        std::string body;
        // Each chunk is appended as it arrives; returning true keeps reading until the body ends.
        reader([&body](const char* data, std::size_t length) {
            body.append(data, length);
            return true;
        });
        RecordedRequest recorded;
        recorded.method = request.method;
        recorded.path = request.path;
        for (const auto& [name, value] : request.headers) {
            std::string lower = name;
            // Names are lower-cased so HasHeader can look a header up whatever case the client
            // sent.
            for (char& ch : lower)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            recorded.headers.emplace(lower, value);
        }
        recorded.body = std::move(body);
        recorded.fields = DecodeForm(recorded.body);
        Record(std::move(recorded));
        // The answer is copied under the lock so AnswerWith on the test thread may replace it
        // meanwhile, and it is called outside the lock so the lock is not held while it runs.
        Answer answer;
        {
            const std::lock_guard lock(mutex_);
            answer = answer_;
        }
        answer(response, stopping_);
    };
    server_->Post("/php/check2.php", handler);
    server_->Post("/php/feedback.php", handler);
    server_->Post("/elsewhere", handler);
    // Binds to a free port chosen by the system; a value of zero or less means no port could be
    // bound.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("the fake service cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing to a loop that has not started, so wait for it.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService()
{
    // stopping_ is set before stop() so never-ending answers return false and their connections
    // can close, which lets the join below finish.
    stopping_ = true;
    server_->stop();
    thread_.join();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ignored);
}

std::string FakeService::Host() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

void FakeService::ReplyWith(const std::string& body, int status)
{
    // Body and status are captured by value, so the answer stays valid after this call returns.
    AnswerWith([body, status](httplib::Response& response, const std::atomic<bool>&) {
        response.status = status;
        response.set_content(body, "text/html");
    });
}

void FakeService::AnswerWith(Answer answer)
{
    const std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

void FakeService::Record(RecordedRequest request)
{
    const std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<RecordedRequest> FakeService::Requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeService::WaitForRequests(std::size_t count) const
{
    // Polls up to 1000 times at 10 ms, about ten seconds in all, and returns false if the count is
    // still not reached.
    for (int i = 0; i < 1000; ++i) {
        {
            const std::lock_guard lock(mutex_);
            if (requests_.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace sorvane::testing
