/*
 * Runs RunUpdateCheck end to end against a local FakeService, with a temporary folder for the
 * settings file, and checks four things: the form fields sent, what the check publishes in
 * UpdateCheckState, any notice shown, and the exact settings text left behind. The UpdateCheck
 * fixture builds a CheckEnvironment whose identity callbacks return fixed strings and whose Today
 * callback reads the fixture's today member. Its notice view records every text it is given. Each
 * parameterised suite derives from the fixture, so every row gets a fresh folder, service and
 * state. A test first seeds any starting settings with Store, then sets the service reply, calls
 * Run, and only then inspects the results.
 */
#include "online/update_check.h"

#include "net/form_post.h"
#include "text/error.h"
#include "text/text.h"
#include "support/fake_service.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using testing::FakeService;
using testing::ReadBytes;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The date the Today callback returns. The DailyLimit rows expect the daily count to restart
// whenever the stored LastUpdateCheck differs from this text, as with 12/12/26 or a date written
// in another format.
constexpr char kToday[] = "12/13/26";
constexpr char kUrl[] = "https://example.test/get/sorvane-2.4.zip";

// Builds a reply as CRLF-terminated lines: version, url, an empty mirror element, result, a blank
// line, the important line, then two more blank lines. The important text therefore always sits on
// the sixth line, even when it is empty. The ThreeLines invalid row is shorter than this shape.
std::string Reply(const std::string& versionLine, const std::string& urlLine, const std::string& resultLine,
                  const std::string& importantLine = "")
{
    return versionLine + "\r\n" + urlLine + "\r\n<mirror></mirror>\r\n" + resultLine + "\r\n\r\n" + importantLine +
           "\r\n\r\n\r\n";
}

// Reports 2.4 against the environment's 2.3, with result 1 and a download address. The tests
// expect this reply to announce an update and store that address.
const std::string kValidReply = Reply("<version>2.4</version>", std::string("<url>") + kUrl + "</url>", "<result>1</result>");

// Records the notice and what the check had published when it was shown.
class RecordingNotice : public ImportantNoticeView {
public:
    // Keeps a pointer rather than a copy, so the CheckFinished flag it reads is the live one that
    // RunUpdateCheck writes.
    explicit RecordingNotice(const UpdateCheckState* state) : state_(state) {}
    // Samples CheckFinished at the moment the check calls the view, which lets a test prove the
    // notice came before the finish. The atomic flag argument is ignored.
    void ShowImportantNotice(const std::u16string& text, const std::atomic<bool>&) override
    {
        texts.push_back(text);
        finishedWhileShown = state_->CheckFinished.load();
    }
    std::vector<std::u16string> texts;
    // Starts as true, so a test that expects false can only pass if ShowImportantNotice actually
    // ran while the check was still unfinished.
    bool finishedWhileShown = true;

private:
    // Non-owning pointer. It points at the fixture's own state, which lives exactly as long as the
    // notice held by that fixture.
    const UpdateCheckState* state_;
};

class UpdateCheck : public ::testing::Test {
protected:
    // Each callback returns the same strings that CheckFields expects to see sent, so both must
    // change together. Tests take the result and override single members, such as TimeoutMs or
    // MachineGuid, before calling Run.
    CheckEnvironment Environment(const FakeService& target)
    {
        CheckEnvironment environment;
        environment.AppTitle = u"ZANDREL - Sorvane";
        environment.AppVersion = u"2.3";
        environment.MachineGuid = [] { return std::u16string(u"0b5c4e1d-2f3a-4b6c-8d7e-9f0a1b2c3d4e"); };
        environment.OSDescription = [] { return std::u16string(u"Debian GNU/Linux 12 (Version 6.1, Build 0, 64-bit Edition)"); };
        environment.LocaleName = [] { return std::u16string(u"en-US"); };
        // The path is captured by value when the environment is built. Every call opens a new
        // SettingsStore on that same file.
        environment.OpenSettingsStore = [path = dir.u16("ZANDREL/Sorvane.ini")] {
            return std::make_shared<SettingsStore>(path);
        };
        // Reads today at call time through this, so changing the member after Environment still
        // changes the date the check sees.
        environment.Today = [this] { return FromUtf8(today); };
        // Joins the service host with the script path. The tests expect the request path to arrive
        // as /php/check2.php.
        environment.ServiceAddress = FromUtf8(target.Host() + "/php/check2.php");
        environment.TimeoutMs = 5000;
        // Hands the check the service's certificate file, so an HTTPS FakeService can be reached.
        environment.CertificateAuthorities = target.CertificateFile();
        environment.Notice = notice;
        return environment;
    }

    void Run(const CheckEnvironment& environment) { RunUpdateCheck(environment, state); }
    void Run(const FakeService& target) { Run(Environment(target)); }

    // Writes raw INI text, so a test controls the exact key order and values the check starts
    // from.
    void Store(const std::string& ini) { dir.Write("ZANDREL/Sorvane.ini", ini); }
    // Returns the file byte for byte, so comparisons also pin key order, newlines and the absence
    // of keys.
    std::string Ini() const { return ReadBytes(dir / "ZANDREL/Sorvane.ini"); }

    // The form fields in the order the check must send them; a vector comparison fails if the
    // order differs. Only guid and howmany vary between tests.
    static Fields CheckFields(const std::string& guid, const std::string& howMany)
    {
        return {{"cmd", "check"},
                {"appname", "ZANDREL - Sorvane"},
                {"version", "2.3"},
                {"os", "Debian GNU/Linux 12 (Version 6.1, Build 0, 64-bit Edition)"},
                {"local", "en-US"},
                {"guid", guid},
                {"howmany", howMany}};
    }

    testing::TempDir dir;
    // Plain HTTP by default. The tests that use it expect the check to fall back to plain HTTP and
    // still succeed.
    FakeService service {FakeService::Protocol::Http};
    UpdateCheckState state;
    std::shared_ptr<RecordingNotice> notice = std::make_shared<RecordingNotice>(&state);
    std::string today = kToday;
};

// Settings expected after a first run with kValidReply: the run count and version first, then the
// daily date and count, then the reported version. The scrambled download address follows the
// final key, and the test appends it itself.
const std::string kStoredAfterValidReply = std::string("[Settings]\nHowMany=1\nInstalledVersion=2.3\nLastUpdateCheck=") +
                                           kToday + "\nLastUpdateCheckCount=1\nCurrentVersion=2.4\nCurrentURL=";

TEST_F(UpdateCheck, FirstRunFallsBackToPlainHttpSendsTheFieldsAndAnnounces)
{
    service.ReplyWith(kValidReply);
    Run(service);

    // Exactly one form request is expected on this plain service; its howmany is 1 because no
    // settings existed beforehand.
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/php/check2.php");
    EXPECT_EQ(requests[0].fields, CheckFields("0b5c4e1d-2f3a-4b6c-8d7e-9f0a1b2c3d4e", "1"));
    EXPECT_TRUE(state.CheckFinished.load());
    // Streams the recorded error text on failure so the cause is readable.
    EXPECT_FALSE(state.Errors.CheckErrorFlag()) << ToUtf8(state.Errors.CheckErrorText());
    EXPECT_TRUE(state.Result.UpdateAvailable);
    EXPECT_EQ(state.Result.ShowUpdateValue, 1);
    EXPECT_EQ(state.Result.ReportedVersion, u"2.4");
    EXPECT_EQ(state.Result.DownloadURL, FromUtf8(kUrl));
    // The download address is stored scrambled by ScrambleText and followed by a newline.
    // kValidReply carries no important text, so no notice is expected.
    EXPECT_EQ(Ini(), kStoredAfterValidReply + ToUtf8(ScrambleText(FromUtf8(kUrl))) + "\n");
    EXPECT_TRUE(notice->texts.empty());
}

// An HTTPS service that answers validly is expected to receive the only request, sent with a
// Connection: close header.
TEST_F(UpdateCheck, SecureReplyIsUsedWithoutAPlainAttempt)
{
    FakeService secure(FakeService::Protocol::Https);
    secure.ReplyWith(kValidReply);
    Run(secure);

    const auto requests = secure.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].HasHeader("connection", "close"));
    EXPECT_EQ(requests[0].fields, CheckFields("0b5c4e1d-2f3a-4b6c-8d7e-9f0a1b2c3d4e", "1"));
    EXPECT_TRUE(state.Result.UpdateAvailable);
    EXPECT_FALSE(state.Errors.CheckErrorFlag());
}

// With ShowUpdate=0 nothing is sent and no daily keys are written, yet HowMany still grows from 4
// to 5 because InstalledVersion matches 2.3.
TEST_F(UpdateCheck, ShowUpdateZeroSendsNothingButStillCountsTheRun)
{
    Store("[Settings]\nShowUpdate=0\nHowMany=4\nInstalledVersion=2.3\n");
    service.ReplyWith(kValidReply);
    Run(service);
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_TRUE(state.CheckFinished.load());
    EXPECT_EQ(state.Result.ShowUpdateValue, 0);
    EXPECT_FALSE(state.Result.UpdateAvailable);
    EXPECT_EQ(Ini(), "[Settings]\nShowUpdate=0\nHowMany=5\nInstalledVersion=2.3\n");
}

// With ShowUpdate=2 the request is still sent and the version recorded, but UpdateAvailable stays
// false.
TEST_F(UpdateCheck, ShowUpdateTwoAsksButNeverAnnounces)
{
    Store("[Settings]\nShowUpdate=2\n");
    service.ReplyWith(kValidReply);
    Run(service);
    EXPECT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(state.Result.ShowUpdateValue, 2);
    EXPECT_FALSE(state.Result.UpdateAvailable);
    EXPECT_EQ(state.Result.ReportedVersion, u"2.4");
}

// stored is the starting INI text; sent is the howmany value expected both in the request and in
// the settings afterwards.
struct RunCountRow {
    const char* name;
    std::string stored;
    std::string sent;
};

class RunCount : public UpdateCheck, public ::testing::WithParamInterface<RunCountRow> {};

TEST_P(RunCount, GrowsPerRunAndRestartsOnAVersionChange)
{
    Store(GetParam().stored);
    service.ReplyWith(kValidReply);
    Run(service);
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(service.Requests()[0].fields, CheckFields("0b5c4e1d-2f3a-4b6c-8d7e-9f0a1b2c3d4e", GetParam().sent));
    // Reopens the file to read what the check persisted, rather than anything cached in the run.
    SettingsStore store(dir.u16("ZANDREL/Sorvane.ini"));
    EXPECT_EQ(store.ReadText(u"HowMany"), FromUtf8(GetParam().sent));
    EXPECT_EQ(store.ReadText(u"InstalledVersion"), u"2.3");
}

// Traced cases: HowMany=7 with the same version sends 8. A changed or missing InstalledVersion
// restarts the count at 1. A negative or non-numeric count also restarts at 1, and a missing file
// starts at 1.
const RunCountRow kRunCountRows[] = {
    {"FirstRunEver", "", "1"},
    {"SameVersion", "[Settings]\nHowMany=7\nInstalledVersion=2.3\n", "8"},
    {"VersionChanged", "[Settings]\nHowMany=7\nInstalledVersion=2.2\n", "1"},
    {"NoInstalledVersion", "[Settings]\nHowMany=7\n", "1"},
    {"Negative", "[Settings]\nHowMany=-4\nInstalledVersion=2.3\n", "1"},
    {"NotANumber", "[Settings]\nHowMany=many\nInstalledVersion=2.3\n", "1"},
};
INSTANTIATE_TEST_SUITE_P(Rows, RunCount, ::testing::ValuesIn(kRunCountRows),
                         [](const auto& row) { return std::string(row.param.name); });

// lastCheck and storedCount seed the daily keys; asks, countAfter and announces are the expected
// request, stored count and UpdateAvailable.
struct DailyRow {
    const char* name;
    std::string lastCheck;
    int storedCount;
    bool asks;
    int countAfter;
    bool announces;
};

class DailyLimit : public UpdateCheck, public ::testing::WithParamInterface<DailyRow> {};

TEST_P(DailyLimit, FiveValidRepliesADayAndFourAnnouncements)
{
    const DailyRow& row = GetParam();
    Store("[Settings]\nLastUpdateCheck=" + row.lastCheck + "\nLastUpdateCheckCount=" + std::to_string(row.storedCount) +
          "\n");
    service.ReplyWith(kValidReply);
    Run(service);
    EXPECT_EQ(service.Requests().size(), row.asks ? 1u : 0u);
    SettingsStore store(dir.u16("ZANDREL/Sorvane.ini"));
    // A default of -1 separates a missing key from a real count.
    EXPECT_EQ(store.ReadInteger(u"LastUpdateCheckCount", -1), row.countAfter);
    // The stored date moves to today only when a request went out; a skipped run leaves the old
    // date.
    EXPECT_EQ(store.ReadText(u"LastUpdateCheck"), FromUtf8(row.asks ? kToday : row.lastCheck));
    EXPECT_EQ(state.Result.UpdateAvailable, row.announces);
    EXPECT_TRUE(state.CheckFinished.load());
}

// Stored counts 2 and 3 today are asked and announced, becoming 3 and 4. Count 4 is asked and
// becomes 5, but the row expects no announcement. Count 5 sends nothing and stays 5. Another date,
// or the same day in another format, restarts the count at 1.
const DailyRow kDailyRows[] = {
    {"ThirdToday", kToday, 2, true, 3, true},
    {"FourthToday", kToday, 3, true, 4, true},
    {"FifthToday", kToday, 4, true, 5, false},
    {"SixthToday", kToday, 5, false, 5, false},
    {"NewDay", "12/12/26", 9, true, 1, true},
    {"DateFormatChanged", "2026-12-13", 5, true, 1, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, DailyLimit, ::testing::ValuesIn(kDailyRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct VersionRow {
    const char* name;
    std::string versionLine;
    std::u16string reported;
    bool announces;
};

class ReportedVersion : public UpdateCheck, public ::testing::WithParamInterface<VersionRow> {};

// Every row replies with result 0 and an empty url, so announcing depends on the version alone.
// The empty url is expected to be stored and published as empty.
TEST_P(ReportedVersion, AnnouncesAnyOtherNumericVersion)
{
    service.ReplyWith(Reply(GetParam().versionLine, "<url></url>", "<result>0</result>"));
    Run(service);
    EXPECT_FALSE(state.Errors.CheckErrorFlag());
    EXPECT_EQ(state.Result.ReportedVersion, GetParam().reported);
    EXPECT_EQ(state.Result.UpdateAvailable, GetParam().announces);
    SettingsStore store(dir.u16("ZANDREL/Sorvane.ini"));
    EXPECT_EQ(store.ReadText(u"CurrentVersion"), GetParam().reported);
    EXPECT_EQ(store.ReadText(u"CurrentURL"), u"");
    EXPECT_EQ(state.Result.DownloadURL, u"");
}

// Any numeric version other than 2.3 announces, even an older one. A non-numeric version, an
// oversized one or one with an invalid byte is stored but does not announce; the invalid byte
// becomes U+FFFD. A capitalised tag is not recognised, so the version is read as empty.
const VersionRow kVersionRows[] = {
    {"Newer", "<version>2.4</version>", u"2.4", true},
    {"Older", "<version>2.2</version>", u"2.2", true},
    {"Same", "<version>2.3</version>", u"2.3", false},
    {"NotNumeric", "<version>2.4b</version>", u"2.4b", false},
    {"CapitalisedTag", "<Version>2.4</Version>", u"", false},
    {"InvalidUtf8", "<version>2.\xff</version>", u"2.\uFFFD", false},
    {"TooLargeForANumber", "<version>99999.99999</version>", u"99999.99999", false},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReportedVersion, ::testing::ValuesIn(kVersionRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct InvalidRow {
    const char* name;
    std::string reply;
};

class InvalidReply : public UpdateCheck, public ::testing::WithParamInterface<InvalidRow> {};

// The starting date and count must survive untouched; the only change is HowMany and
// InstalledVersion appended after them. The error text must be exactly INVALIDSERVERRESPONSE.
TEST_P(InvalidReply, ChangesNothingButTheRunCount)
{
    Store("[Settings]\nLastUpdateCheck=12/12/26\nLastUpdateCheckCount=2\n");
    service.ReplyWith(GetParam().reply);
    Run(service);
    EXPECT_TRUE(state.CheckFinished.load());
    EXPECT_EQ(state.Errors.CheckErrorText(), u"INVALIDSERVERRESPONSE");
    EXPECT_FALSE(state.Result.UpdateAvailable);
    EXPECT_EQ(Ini(), "[Settings]\nLastUpdateCheck=12/12/26\nLastUpdateCheckCount=2\nHowMany=1\nInstalledVersion=2.3\n");
}

// Each row breaks the expected shape in a different way: too few lines, a result of 2, no result
// line, an extra first line that pushes every field down one, and an empty reply.
const InvalidRow kInvalidRows[] = {
    {"ThreeLines", "<version>2.4</version>\r\n<url></url>\r\n\r\n"},
    {"ResultTwo", Reply("<version>2.4</version>", "<url></url>", "<result>2</result>")},
    {"ResultMissing", Reply("<version>2.4</version>", "<url></url>", "")},
    {"Error", "ERROR: unknown application\r\n" + Reply("<version>2.4</version>", "<url></url>", "<result>1</result>")},
    {"Empty", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, InvalidReply, ::testing::ValuesIn(kInvalidRows),
                         [](const auto& row) { return std::string(row.param.name); });

// A service that never answers, with the timeout cut to 300 ms to keep the test short. The error
// text must hold the HTTPS attempt first and the HTTP attempt after it, joined by two carriage
// returns as CheckErrors joins messages.
TEST_F(UpdateCheck, NoReplyAtAllRecordsBothAttemptsAndStoresOnlyTheRunCount)
{
    service.AnswerWith(testing::NeverEndingAnswer());
    CheckEnvironment environment = Environment(service);
    environment.TimeoutMs = 300;
    Run(environment);
    EXPECT_TRUE(state.CheckFinished.load());
    const std::u16string text = state.Errors.CheckErrorText();
    EXPECT_TRUE(text.starts_with(u"HTTPS Response:\r")) << ToUtf8(text);
    EXPECT_NE(text.find(u"\r\rHTTP Response:\r"), std::u16string::npos) << ToUtf8(text);
    EXPECT_EQ(Ini(), "[Settings]\nHowMany=1\nInstalledVersion=2.3\n");
}

// A valid reply padded to twice kMaxReplyBytes is expected to count as a failure, leaving nothing
// stored but the run count.
TEST_F(UpdateCheck, AReplyOfTwoMebibytesIsNoReply)
{
    service.ReplyWith(kValidReply + std::string(2 * kMaxReplyBytes, ' '));
    Run(service);
    EXPECT_TRUE(state.Errors.CheckErrorFlag());
    EXPECT_FALSE(state.Result.UpdateAvailable);
    EXPECT_EQ(Ini(), "[Settings]\nHowMany=1\nInstalledVersion=2.3\n");
}

// A MachineGuid that throws is expected to send an empty guid. Its recorded error must then be
// cleared by the successful plain reply.
TEST_F(UpdateCheck, PlainSuccessClearsEveryEarlierErrorIncludingTheGuidOne)
{
    service.ReplyWith(kValidReply);
    CheckEnvironment environment = Environment(service);
    environment.MachineGuid = []() -> std::u16string { throw Error("unreadable"); };
    Run(environment);
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(service.Requests()[0].fields, CheckFields("", "1"));
    EXPECT_FALSE(state.Errors.CheckErrorFlag());
    EXPECT_TRUE(state.Result.UpdateAvailable);
}

// The check keeps the address exactly as sent, both published and scrambled in the settings. Only
// the notification tests expect anything other than http and https to be replaced when the link is
// opened.
TEST_F(UpdateCheck, ADownloadAddressOfAnyKindIsKeptAsSent)
{
    service.ReplyWith(Reply("<version>2.4</version>", "<url>file:///etc/passwd</url>", "<result>1</result>"));
    Run(service);
    EXPECT_EQ(state.Result.DownloadURL, u"file:///etc/passwd");
    SettingsStore store(dir.u16("ZANDREL/Sorvane.ini"));
    EXPECT_EQ(UnscrambleText(store.ReadText(u"CurrentURL").value_or(u"")), u"file:///etc/passwd");
}

// The important text must reach the view with its markup and entities untouched.
// finishedWhileShown being false shows the view was called before CheckFinished was set.
TEST_F(UpdateCheck, TheNoticeIsShownBeforeTheCheckFinishesAndAsItCame)
{
    service.ReplyWith(Reply("<version>2.4</version>", "<url></url>", "<result>1</result>",
                            "<important><b>Read this</b> &amp; <a href='x'>that</a></important>"));
    Run(service);
    ASSERT_EQ(notice->texts.size(), 1u);
    EXPECT_EQ(notice->texts[0], u"<b>Read this</b> &amp; <a href='x'>that</a>");
    EXPECT_FALSE(notice->finishedWhileShown);
    EXPECT_TRUE(state.CheckFinished.load());
    EXPECT_TRUE(state.Result.UpdateAvailable);
}

// An important line holding only a space and a tab is expected not to reach the view.
TEST_F(UpdateCheck, ABlankNoticeIsNotShown)
{
    service.ReplyWith(Reply("<version>2.4</version>", "<url></url>", "<result>1</result>", "<important> \t</important>"));
    Run(service);
    EXPECT_TRUE(notice->texts.empty());
}

// A plain file occupies the settings folder's path, so the store cannot open. Run must throw,
// leave CheckFinished false and record the open error, and the service must receive no request,
// because the store is opened before any network call.
TEST_F(UpdateCheck, AStoreThatCannotBeOpenedEndsTheCheckUnfinished)
{
    dir.Write("ZANDREL", "a file where the folder should be");
    service.ReplyWith(kValidReply);
    EXPECT_THROW(Run(service), Error);
    EXPECT_FALSE(state.CheckFinished.load());
    EXPECT_EQ(state.Errors.CheckErrorText(), u"Error: Registry open problem!");
    EXPECT_TRUE(service.Requests().empty());
}

}  // namespace
}  // namespace sorvane
