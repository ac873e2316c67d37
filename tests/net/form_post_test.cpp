/*
 * Tests PostFormFields, FormEncode and PostHttpsThenHttp. PostFormFields is run against a local
 * FakeService, which records each request with its decoded fields, so every check is a round trip:
 * the fields go out URL-encoded, and the reply body comes back as UTF-16 or a PostFailure is
 * thrown. Secure cases use a fixture that owns an HTTPS service, and they pass its certificate
 * file as the only file to trust. PostHttpsThenHttp gets scripted post and failure callbacks, and
 * a table of rows fixes which attempts it makes, in what order, and what it returns.
 */
#include "net/form_post.h"

#include "text/text.h"
#include "support/fake_service.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace sorvane {
namespace {

using testing::FakeService;

// Short enough that the never-ending reply fails the test quickly, and long enough for the request
// itself to get through.
constexpr int kShortTimeoutMs = 400;

std::u16string Url(const char* scheme, const FakeService& service, const char* path = "/php/check2.php")
{
    return FromUtf8(std::string(scheme) + service.Host() + path);
}

// Chosen to need escaping: '&', '=', '+', '%', a space, two non-ASCII letters and a CR LF. The
// last field has an empty value, so the decoded fields show whether the encoding survives the
// round trip.
const FormFields kFields = {
    {u"cmd", u"check"},
    {u"appname", u"ZANDREL - Sorvane"},
    {u"os", u"Debian GNU/Linux 12 (Version 6.1, Build 0, 64-bit Edition)"},
    {u"odd", u"a&b=c+d%e \u00e9\u20ac\r\n"},
    {u"empty", u""},
};

TEST(PostFormFields, PlainPostSendsTheFieldsInOrderAndReturnsTheBody)
{
    FakeService service(FakeService::Protocol::Http);
    service.ReplyWith("<version>2.4</version>\r\nline two");
    // The reply keeps its CR LF, so the body is expected back byte for byte, with no line-ending
    // changes.
    EXPECT_EQ(PostFormFields(Url("http://", service), kFields, 5000), u"<version>2.4</version>\r\nline two");

    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/php/check2.php");
    EXPECT_TRUE(request.HasHeader("content-type", "application/x-www-form-urlencoded; charset=UTF-8"));
    // A plain post sends no Connection header at all; compare the secure test, which expects
    // "close".
    EXPECT_EQ(request.headers.count("connection"), 0u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"cmd", "check"},
        {"appname", "ZANDREL - Sorvane"},
        {"os", "Debian GNU/Linux 12 (Version 6.1, Build 0, 64-bit Edition)"},
        {"odd", "a&b=c+d%e \xC3\xA9\xE2\x82\xAC\r\n"},
        {"empty", ""},
    };
    EXPECT_EQ(request.fields, expected);
    // The first 44 bytes show the order and that spaces become '+': "ZANDREL - Sorvane" is sent as
    // "ZANDREL+-+Sorvane".
    EXPECT_EQ(request.body.substr(0, 44), "cmd=check&appname=ZANDREL+-+Sorvane&os=Debia");
}

TEST(FormEncode, KeepsLettersDigitsAndStarDashDotUnderscore)
{
    // Only '*', '-', '.' and '_' pass through; '~' becomes %7E, '!' %21 and '/' %2F. The key's
    // space becomes '+', and é becomes its two UTF-8 bytes %C3%A9. An empty field list encodes to
    // an empty string.
    EXPECT_EQ(FormEncode({{u"a b", u"*-._~!/"}, {u"x", u"\u00e9"}}), "a+b=*-._%7E%21%2F&x=%C3%A9");
    EXPECT_EQ(FormEncode({}), "");
}

class SecurePost : public ::testing::Test {
protected:
    // Each test gets its own HTTPS service with its own certificate.
    FakeService service {FakeService::Protocol::Https};
};

TEST_F(SecurePost, SendsConnectionCloseAndReturnsTheBodyWhateverTheStatus)
{
    // A 500 status still yields the body, because the post does not judge the status.
    service.ReplyWith("OK", 500);
    EXPECT_EQ(PostFormFields(Url("HTTPS://", service, "/php/feedback.php"), kFields, 5000, nullptr,
                             service.CertificateFile()),
              u"OK");
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].HasHeader("connection", "close"));
    EXPECT_EQ(requests[0].fields.size(), kFields.size());
}

TEST_F(SecurePost, ACertificateNobodyTrustsGetsNoReply)
{
    // This second service has a different certificate, one the first service's file does not vouch
    // for. The handshake fails before any request reaches it.
    FakeService other(FakeService::Protocol::Https);
    EXPECT_THROW(PostFormFields(Url("https://", other), kFields, 5000, nullptr, service.CertificateFile()),
                 PostFailure);
    EXPECT_TRUE(other.Requests().empty());
}

TEST(PostFormFields, SecureAttemptAtAPlainServiceFails)
{
    FakeService service(FakeService::Protocol::Http);
    // TLS spoken to a plain HTTP listener fails during the handshake, so the service records no
    // request.
    EXPECT_THROW(PostFormFields(Url("https://", service), kFields, 5000), PostFailure);
    EXPECT_TRUE(service.Requests().empty());
}

TEST(PostFormFields, AReplyThatNeverEndsTimesOut)
{
    FakeService service(FakeService::Protocol::Http);
    service.AnswerWith(testing::NeverEndingAnswer());
    EXPECT_THROW(PostFormFields(Url("http://", service), kFields, kShortTimeoutMs), PostFailure);
}

TEST(PostFormFields, CancellingDropsTheTransfer)
{
    FakeService service(FakeService::Protocol::Http);
    service.AnswerWith(testing::NeverEndingAnswer());
    std::atomic<bool> cancel {false};
    // The flag is set only after the service has the request, so the cancel lands mid-transfer.
    // The 60-second timeout makes sure the failure comes from the cancel and not the clock.
    std::thread canceller([&] {
        service.WaitForRequests(1);
        cancel = true;
    });
    EXPECT_THROW(PostFormFields(Url("http://", service), kFields, 60000, &cancel), PostFailure);
    canceller.join();
}

// A reply length in bytes, and whether the post should still return it.
struct SizeRow {
    const char* name;
    std::size_t bytes;
    bool delivered;
};

class ReplySize : public ::testing::TestWithParam<SizeRow> {};

TEST_P(ReplySize, AReplyOverOneMebibyteFailsThePost)
{
    FakeService service(FakeService::Protocol::Http);
    // The reply is all single-byte 'a', so the UTF-16 length equals the byte count and the sizes
    // can be compared directly.
    service.ReplyWith(std::string(GetParam().bytes, 'a'));
    if (GetParam().delivered)
        EXPECT_EQ(PostFormFields(Url("http://", service), kFields, 5000).size(), GetParam().bytes);
    else
        EXPECT_THROW(PostFormFields(Url("http://", service), kFields, 5000), PostFailure);
}

// These rows sit on the boundary: exactly kMaxReplyBytes comes back, and one byte more already
// throws.
const SizeRow kSizeRows[] = {
    {"ExactlyOneMebibyte", kMaxReplyBytes, true},
    {"OneByteMore", kMaxReplyBytes + 1, false},
    {"TwoMebibytes", 2 * kMaxReplyBytes, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReplySize, ::testing::ValuesIn(kSizeRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PostFormFields, InvalidUtf8InTheReplyBecomesReplacementCharacters)
{
    FakeService service(FakeService::Protocol::Http);
    // 0xFF is never valid and gives one U+FFFD. 0xC3 starts a two-byte sequence, but '(' cannot
    // continue it, so it gives another U+FFFD and '(' is kept. The final C3 A9 is a valid é.
    service.ReplyWith("a\xff\xc3(b\xC3\xA9");
    EXPECT_EQ(PostFormFields(Url("http://", service), kFields, 5000), u"a\uFFFD\uFFFD(b\u00e9");
}

TEST(PostFormFields, RedirectsAreNotFollowed)
{
    FakeService service(FakeService::Protocol::Http);
    // A 307 with a body: the post returns "moved" and makes no second request to /elsewhere.
    service.AnswerWith([](httplib::Response& response, const std::atomic<bool>&) {
        response.set_redirect("/elsewhere", 307);
        response.set_content("moved", "text/plain");
    });
    EXPECT_EQ(PostFormFields(Url("http://", service), kFields, 5000), u"moved");
    EXPECT_EQ(service.Requests().size(), 1u);
}

// The fallback: which attempts are made, in what order, what each failure
// reports and what comes back.
struct FallbackRow {
    const char* name;
    bool secureReplies;
    bool plainReplies;
    std::vector<std::u16string> attempts;
    // The first argument each failure callback received, in the order the failures happened.
    std::vector<bool> failures;  // secure or not, in order
    // The expected reply body, or nullopt when the call should return no reply.
    std::optional<std::u16string> body;
    // Whether the reply is expected to be marked as having come over plain HTTP.
    bool plain;
};

class PostHttpsThenHttpTest : public ::testing::TestWithParam<FallbackRow> {};

TEST_P(PostHttpsThenHttpTest, TriesTheSecureAddressFirst)
{
    const FallbackRow& row = GetParam();
    std::vector<std::u16string> attempts;
    std::vector<bool> failures;
    const auto reply = PostHttpsThenHttp(
        u"host/php/x.php",
        [&](const std::u16string& url) {
            attempts.push_back(url);
            // The scheme picks which of the row's flags decides between replying and throwing.
            if (url.starts_with(u"https://") ? !row.secureReplies : !row.plainReplies)
                throw PostFailure("no reply");
            return u"reply to " + url;
        },
        [&](bool secure, const PostFailure& failure) {
            EXPECT_STREQ(failure.what(), "no reply");
            failures.push_back(secure);
        });
    EXPECT_EQ(attempts, row.attempts);
    EXPECT_EQ(failures, row.failures);
    ASSERT_EQ(reply.has_value(), row.body.has_value());
    if (reply) {
        EXPECT_EQ(reply->body, *row.body);
        EXPECT_EQ(reply->plain, row.plain);
    }
}

// Row 1: a secure reply ends the attempts. Row 2: a secure failure is reported as true, then the
// plain reply is used and marked plain. Row 3: both failures are reported and there is no reply.
const FallbackRow kFallbackRows[] = {
    {"SecureReplies", true, true, {u"https://host/php/x.php"}, {}, u"reply to https://host/php/x.php", false},
    {"PlainAfterSecureFails", false, true, {u"https://host/php/x.php", u"http://host/php/x.php"}, {true},
     u"reply to http://host/php/x.php", true},
    {"NeitherReplies", false, false, {u"https://host/php/x.php", u"http://host/php/x.php"}, {true, false},
     std::nullopt, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, PostHttpsThenHttpTest, ::testing::ValuesIn(kFallbackRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane
