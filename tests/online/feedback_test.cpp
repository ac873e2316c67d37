/*
 * Tests the feedback sender. IsValidEmail is checked against a table of addresses. SendFeedback
 * runs against a RecordingFeedbackWindow that logs every focus, beep, busy span, message box and
 * close as text. The FeedbackService's Post is wrapped so that each attempt logs its scheme and
 * timeout before posting to a plain FakeService. Because the service is plain, the https attempt
 * fails and the http one carries the request. The tests check the order of validation, the fields
 * sent, trimming, the length limit, which replies count as delivered, and FeedbackText.
 */
#include "online/feedback.h"

#include "text/text.h"
#include "support/fake_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane {
namespace {

using testing::FakeService;

struct EmailRow {
    const char* name;
    // The address to check.
    std::u16string address;
    // Whether IsValidEmail should accept it.
    bool valid;
};

class EmailTest : public ::testing::TestWithParam<EmailRow> {};

TEST_P(EmailTest, MatchesTheAddressPattern)
{
    EXPECT_EQ(IsValidEmail(GetParam().address), GetParam().valid);
}

// Per these rows, a valid address has exactly one '@' and a non-empty ASCII local part that may
// hold '.', '+', '_' and '-'. It needs a dot after the '@'. The domain may not start right after
// the '@' with a dot, nor end in a dot or a hyphen. Spaces and non-ASCII letters are refused
// anywhere.
const EmailRow kEmailRows[] = {
    {"Plain", u"user@example.com", true},
    {"LocalPartSigns", u"first.last+tag_x-y@example.com", true},
    {"SubDomains", u"a@mail.eu.example.org", true},
    {"OneCharacterLastPart", u"a@b.c", true},
    {"HyphenInDomain", u"a@my-host.example", true},
    {"DigitsOnly", u"1@2.3", true},
    {"NoDotAfterAt", u"user@localhost", false},
    {"DotRightAfterAt", u"user@.example.com", false},
    {"FinalDot", u"user@example.com.", false},
    {"FinalHyphen", u"user@example.com-", false},
    {"SecondAt", u"a@b@example.com", false},
    {"SpaceInside", u"user name@example.com", false},
    {"SpaceInDomain", u"user@exa mple.com", false},
    {"NonAsciiLetter", u"j\u00f6rg@example.com", false},
    {"NonAsciiDomain", u"user@b\u00fccher.example", false},
    {"EmptyLocalPart", u"@example.com", false},
    {"Empty", u"", false},
};
INSTANTIATE_TEST_SUITE_P(Rows, EmailTest, ::testing::ValuesIn(kEmailRows),
                         [](const auto& row) { return std::string(row.param.name); });

class RecordingFeedbackWindow : public FeedbackWindow {
public:
    std::u16string MessageText() const override { return message; }
    std::u16string ReplyAddressText() const override { return address; }
    FeedbackChoice Choice() const override { return choice; }
    void FocusMessage() override { events.push_back("focus message"); }
    void FocusReplyAddress() override { events.push_back("focus address"); }
    void Beep() override { events.push_back("beep"); }
    // "busy" and "idle" bracket the work, so the logs show which steps ran while the window was
    // busy.
    void RunBusy(const std::function<void()>& work) override
    {
        events.push_back("busy");
        work();
        events.push_back("idle");
    }
    void ShowInformation(const std::u16string& text, const std::u16string& caption) override
    {
        events.push_back("information " + ToUtf8(caption) + ": " + ToUtf8(text));
    }
    void ShowError(const std::u16string& text, const std::u16string& caption) override
    {
        events.push_back("error " + ToUtf8(caption) + ": " + ToUtf8(text));
    }
    void CloseWindow() override { events.push_back("close"); }

    std::u16string message;
    std::u16string address;
    FeedbackChoice choice = FeedbackChoice::None;
    std::vector<std::string> events;
};

// The texts are the exact logged form of the two outcome boxes, with a bare CR pair between their
// lines.
const std::string kDelivered = "information Success: Your feedback is received.\r\rThank you!";
const std::string kNotDelivered =
    "error Failure: Something went wrong. Your feedback could not be delivered.\r\rPlease try again later.";

class SendFeedbackTest : public ::testing::Test {
protected:
    FeedbackService Service(const FakeService& target)
    {
        FeedbackService s;
        s.AppTitle = u"ZANDREL - Sorvane";
        s.AppVersion = u"2.3";
        s.Address = FromUtf8(target.Host() + "/php/feedback.php");
        // Logs the part of the address before ':' and the timeout, for example "https 3000", then
        // posts for real.
        s.Post = [this](const std::u16string& url, const FormFields& fields, int timeoutMs) {
            attempts.push_back(ToUtf8(url.substr(0, url.find(u':'))) + " " + std::to_string(timeoutMs));
            return PostFormFields(url, fields, timeoutMs);
        };
        return s;
    }
    void Send() { SendFeedback(window, Service(service)); }

    FakeService service {FakeService::Protocol::Http};
    RecordingFeedbackWindow window;
    std::vector<std::string> attempts;
};

TEST_F(SendFeedbackTest, ABlankMessageIsNotSentWithOrWithoutAChoice)
{
    for (const FeedbackChoice choice : {FeedbackChoice::None, FeedbackChoice::Dislike}) {
        window.events.clear();
        // Only blanks, tabs and line breaks count as blank. Even with a choice made, the message
        // is not sent: the message box gets focus and the window beeps.
        window.message = u"  \r\n\t \r\n";
        window.choice = choice;
        Send();
        EXPECT_EQ(window.events, (std::vector<std::string> {"focus message", "beep"}));
    }
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(SendFeedbackTest, AnInvalidReplyAddressIsRefusedBeforeSending)
{
    window.message = u"Nice";
    // The surrounding spaces are trimmed first. "user@localhost" has no dot after the '@', so it
    // is refused before any request.
    window.address = u" user@localhost ";
    Send();
    EXPECT_EQ(window.events, (std::vector<std::string> {"focus address", "error Failure: Invalid e-mail address!"}));
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(SendFeedbackTest, SendsTheTrimmedFieldsWithTheAddressAndClosesWhenDelivered)
{
    service.ReplyWith("OK\r\n");
    // Leading and trailing line breaks and blanks are trimmed from the message, and the tab from
    // the address.
    window.message = u"\r\n  Works well. \u00e9\r\n ";
    window.address = u"  user@example.com\t";
    window.choice = FeedbackChoice::Dislike;
    Send();
    ASSERT_EQ(service.Requests().size(), 1u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"cmd", "feedback"},
        {"appname", "ZANDREL - Sorvane"},
        {"version", "2.3"},
        {"feedback", "I dislike it!\rWorks well. \xC3\xA9"},
        {"email", "user@example.com"},
    };
    EXPECT_EQ(service.Requests()[0].fields, expected);
    EXPECT_EQ(service.Requests()[0].path, "/php/feedback.php");
    // Both attempts use the default 3000 ms; the https one fails against the plain service.
    EXPECT_EQ(attempts, (std::vector<std::string> {"https 3000", "http 3000"}));
    // The outcome box comes after "idle", so it is shown outside the busy span, and the window
    // closes only after it.
    EXPECT_EQ(window.events, (std::vector<std::string> {"busy", "idle", kDelivered, "close"}));
}

TEST_F(SendFeedbackTest, WithoutAnAddressNoEmailFieldIsSent)
{
    service.ReplyWith("OK");
    window.message = u"Hello";
    window.choice = FeedbackChoice::Like;
    Send();
    ASSERT_EQ(service.Requests().size(), 1u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"cmd", "feedback"}, {"appname", "ZANDREL - Sorvane"}, {"version", "2.3"}, {"feedback", "I like it!\rHello"}};
    EXPECT_EQ(service.Requests()[0].fields, expected);
}

struct LongMessageRow {
    const char* name;
    std::u16string message;
    FeedbackChoice choice;
    // Built with the same choice as the input, so the expected text is FeedbackText applied to
    // this value.
    std::u16string sentMessage;  // what follows the choice's line in the feedback field
};

// Prints only the row name, so a failing row does not dump tens of thousands of characters.
void PrintTo(const LongMessageRow& row, std::ostream* out) { *out << row.name; }

class LongMessage : public SendFeedbackTest, public ::testing::WithParamInterface<LongMessageRow> {};

// A window may hand over more than its box holds (a box whose limit let
// something through): the service still receives no more than the limit.
TEST_P(LongMessage, NoMoreThanTheLimitIsPosted)
{
    service.ReplyWith("OK");
    window.message = GetParam().message;
    window.choice = GetParam().choice;
    Send();
    const std::vector<testing::RecordedRequest> requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& fields = requests[0].fields;
    // With no address there are exactly four fields, and "feedback" is the last of them.
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[3].first, "feedback");
    // Compared by size and content apart, so that a failure stays readable.
    const std::u16string sent = FromUtf8(fields[3].second);
    const std::u16string expected = FeedbackText(GetParam().choice, GetParam().sentMessage);
    EXPECT_EQ(sent.size(), expected.size());
    EXPECT_TRUE(sent == expected);
}

// The limit is 10000 UTF-16 units of message, not counting the choice line: 73999 'b's are cut to
// 10000, and so are 20000 'c's sent with a choice.
const LongMessageRow kLongMessageRows[] = {
    {"AtTheLimit", std::u16string(10000, u'a'), FeedbackChoice::None, std::u16string(10000, u'a')},
    {"OverTheLimit", std::u16string(73999, u'b'), FeedbackChoice::None, std::u16string(10000, u'b')},
    {"OverTheLimitWithAChoice", std::u16string(20000, u'c'), FeedbackChoice::Like, std::u16string(10000, u'c')},
    // Lines of paths: the line breaks count as they stand.
    {"ManyLines", [] {
         std::u16string lines;
         // Each line is 21 units, 19 for the path plus CR LF. The 10000-unit cut keeps 476 whole
         // lines, 9996 units, plus "/hom", and the trim runs after the cut.
         while (lines.size() < 30000)
             lines += u"/home/user/file.txt\r\n";
         return lines;
     }(),
     FeedbackChoice::Dislike,
     [] {
         std::u16string lines;
         while (lines.size() < 30000)
             lines += u"/home/user/file.txt\r\n";
         // Cut at the limit, then trimmed of the line break the cut may end in.
         return TrimControlAndBlank(lines.substr(0, 10000));
     }()},
    // A pair of surrogates is never cut in two.
    {"PairAtTheCut", std::u16string(9999, u'd') + u"\U0001F600" + u"tail", FeedbackChoice::None,
     std::u16string(9999, u'd')},
};
INSTANTIATE_TEST_SUITE_P(Rows, LongMessage, ::testing::ValuesIn(kLongMessageRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct ReplyRow {
    const char* name;
    std::string reply;
    bool delivered;
};

class FeedbackReply : public SendFeedbackTest, public ::testing::WithParamInterface<ReplyRow> {};

TEST_P(FeedbackReply, OnlyOkCountsAsDelivered)
{
    // Only the text "OK", with any blanks or line breaks around it, counts as delivered. Lower
    // case, a trailing full stop, an empty body and "ERROR" do not.
    service.ReplyWith(GetParam().reply);
    window.message = u"Hello";
    Send();
    const std::string box = GetParam().delivered ? kDelivered : kNotDelivered;
    std::vector<std::string> expected = {"busy", "idle", box};
    if (GetParam().delivered)
        expected.push_back("close");
    EXPECT_EQ(window.events, expected);
}

const ReplyRow kReplyRows[] = {
    {"Ok", "OK", true},
    {"OkWithLineBreak", "OK\r\n", true},
    {"OkWithBlanks", " \tOK \n", true},
    {"LowerCase", "ok", false},
    {"FullStop", "OK.", false},
    {"Empty", "", false},
    {"Error", "ERROR", false},
};
INSTANTIATE_TEST_SUITE_P(Rows, FeedbackReply, ::testing::ValuesIn(kReplyRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SendFeedbackTest, NoServiceAtAllIsNotDelivered)
{
    // Both attempts time out after 300 ms; the https one is also logged with the shorter timeout.
    service.AnswerWith(testing::NeverEndingAnswer());
    FeedbackService s = Service(service);
    s.TimeoutMs = 300;
    window.message = u"Hello";
    SendFeedback(window, s);
    EXPECT_EQ(attempts, (std::vector<std::string> {"https 300", "http 300"}));
    EXPECT_EQ(window.events, (std::vector<std::string> {"busy", "idle", kNotDelivered}));
}

// The 503 still yields a body, so the secure attempt is not a post failure. Its body is not "OK",
// so the result is "not delivered" and no plain attempt follows.
TEST(SendFeedback, ASecureReplyOtherThanOkIsNotRetriedOverPlainHttp)
{
    FakeService secure(FakeService::Protocol::Https);
    secure.ReplyWith("Service unavailable", 503);
    std::vector<std::u16string> urls;
    FeedbackService service;
    service.Address = FromUtf8(secure.Host() + "/php/feedback.php");
    service.Post = [&urls, &secure](const std::u16string& url, const FormFields& fields, int timeoutMs) {
        urls.push_back(url);
        return PostFormFields(url, fields, timeoutMs, nullptr, secure.CertificateFile());
    };
    RecordingFeedbackWindow window;
    window.message = u"Hello";
    SendFeedback(window, service);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_TRUE(urls[0].starts_with(u"https://"));
    EXPECT_EQ(secure.Requests().size(), 1u);
    EXPECT_EQ(window.events.back(), kNotDelivered);
}

TEST(FeedbackText, IsTheChoiceLineAndOneCarriageReturnThenTheMessage)
{
    // The message's own CR LF stays as it is; only the separator after the choice line is a bare
    // CR. With no choice, the text is just the message.
    EXPECT_EQ(FeedbackText(FeedbackChoice::Like, u"a\r\nb"), u"I like it!\ra\r\nb");
    EXPECT_EQ(FeedbackText(FeedbackChoice::Dislike, u"x"), u"I dislike it!\rx");
    EXPECT_EQ(FeedbackText(FeedbackChoice::None, u"x"), u"x");
}

}  // namespace
}  // namespace sorvane
