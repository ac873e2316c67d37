/*
 * Runs the once-per-run update check on the worker's thread. RunUpdateCheck clears the error
 * record, fetches the machine identifier, opens the settings store and reads the stored counters
 * once. It then counts this run and posts the check only when ShowUpdate is not 0 and today's
 * limit is not reached; a well-formed reply is then used. Every store access goes through Store,
 * which throws when opening failed, so each later read or write fails on its own. CheckFinished is
 * set last, with release order, to publish Result to the window.
 */
#include "online/update_check.h"

#include "identity/identity.h"
#include "identity/machine_identity.h"
#include "net/form_post.h"
#include "net/service_host.h"
#include "online/machine.h"
#include "text/split_lines.h"
#include "text/text.h"
#include "text/user_time.h"

#include <cxxabi.h>

#include <ctime>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <vector>

namespace sorvane {
namespace {

// Replies used per day. Once LastUpdateCheckCount reaches it for today's date, RunUpdateCheck
// skips the request. UseReply still uses a same-day reply that brings the count to 5, but does not
// announce from it.
constexpr int kDailyReplyLimit = 5;

// The counters as read from the store once, before the request; what
// follows the reply compares against these, not the store.
struct StoredCounters {
    std::u16string lastUpdateCheck;
    int lastUpdateCheckCount = 0;
    std::u16string installedVersion;
};

// Throws instead of returning null, so each caller's try block treats a store that failed to open
// like any failed read or write.
SettingsStore& Store(const UpdateCheckState& state)
{
    if (!state.Result.SettingsStore)
        throw Error("Error: Registry open problem!");
    return *state.Result.SettingsStore;
}

// Defaults stand for anything unread: an empty date and version, and a count of 0.
StoredCounters ReadCounters(const UpdateCheckState& state)
{
    StoredCounters counters;
    // Each value that cannot be read counts as missing.
    try {
        counters.lastUpdateCheck = Store(state).ReadText(u"LastUpdateCheck").value_or(u"");
    } catch (const std::exception&) {
    }
    try {
        counters.lastUpdateCheckCount = Store(state).ReadInteger(u"LastUpdateCheckCount", 0);
    } catch (const std::exception&) {
    }
    try {
        counters.installedVersion = Store(state).ReadText(u"InstalledVersion").value_or(u"");
    } catch (const std::exception&) {
    }
    return counters;
}

// Counts this run (from zero again after a version change) and records the
// installed version; failures here are not caught (see RunUpdateCheck).
int CountThisRun(const CheckEnvironment& environment, UpdateCheckState& state, const StoredCounters& counters)
{
    int howMany = Store(state).ReadInteger(u"HowMany", 0);
    // A negative count, or a version other than the one recorded last run, restarts counting. The
    // first run of a new version therefore sends 1.
    if (howMany < 0 || counters.installedVersion != environment.AppVersion)
        howMany = 0;
    // Stays at INT_MAX instead of overflowing.
    howMany = howMany == 2147483647 ? howMany : howMany + 1;
    Store(state).WriteInteger(u"HowMany", howMany);
    // Written after HowMany, so the next run compares its version against this one.
    Store(state).WriteText(u"InstalledVersion", environment.AppVersion);
    return howMany;
}

int ReadShowUpdate(const UpdateCheckState& state)
{
    try {
        // A missing or unreadable value gives 1, which leaves the check and announcements on.
        return Store(state).ReadInteger(u"ShowUpdate", 1);
    } catch (const std::exception&) {
        return 1;
    }
}

std::u16string TypeName(const std::exception& e)
{
    int status = 0;
    // typeid's name is mangled. __cxa_demangle returns a malloc'ed buffer and status 0 on success;
    // otherwise the raw name is used. std::free accepts the null it returns on failure.
    char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    const std::u16string name = FromUtf8(status == 0 && demangled ? demangled : typeid(e).name());
    std::free(demangled);
    return name;
}

FormFields CheckFields(const CheckEnvironment& environment, const std::u16string& guid, int howMany)
{
    // howmany is this run's count in ASCII decimal, e.g. 3 gives "3". OSDescription and LocaleName
    // are called here, on the worker.
    return {
        {u"cmd", u"check"},
        {u"appname", environment.AppTitle},
        {u"version", environment.AppVersion},
        {u"os", environment.OSDescription()},
        {u"local", environment.LocaleName()},
        {u"guid", guid},
        {u"howmany", Ascii16(std::to_string(howMany))},
    };
}

// Posts the check: the secure attempt, then the plain one; "" when neither got a reply.
std::u16string Ask(const CheckEnvironment& environment, UpdateCheckState& state, const FormFields& fields)
{
    const auto reply = PostHttpsThenHttp(
        environment.ServiceAddress,
        [&](const std::u16string& url) {
            // Passing Cancelled lets the end of the program drop a transfer in progress.
            return PostFormFields(url, fields, environment.TimeoutMs, &state.Cancelled,
                                  environment.CertificateAuthorities);
        },
        [&](bool secure, const PostFailure& e) {
            // Each failed attempt is recorded with its scheme, e.g. "HTTPS Response:\r" followed
            // by the failure's text.
            state.Errors.RecordCheckError((secure ? u"HTTPS Response:\r" : u"HTTP Response:\r") + FromUtf8(e.what()));
        });
    if (!reply)
        return {};
    // A plain reply clears the errors recorded so far, the secure attempt's too.
    if (reply->plain)
        state.Errors.ClearCheckErrors();
    return reply->body;
}

std::u16string Line(const std::vector<std::u16string>& lines, size_t number)
{
    // One-based: number 4 is the fourth line. A reply with fewer lines gives "", which ExtractTag
    // turns into "" as well.
    return number <= lines.size() ? lines[number - 1] : std::u16string();
}

bool IsWholeNumberWithoutPoints(const std::u16string& version)
{
    // Points are removed first, so "2.1.0" is judged as "210", which must then parse with
    // ParseWholeNumber.
    std::u16string digits;
    for (const char16_t c : version) {
        if (c != u'.')
            digits.push_back(c);
    }
    return ParseWholeNumber(digits).has_value();
}

// Uses a valid reply: counters, notice and whether an update is announced.
// Each part's own failure skips that part only.
void UseReply(const CheckEnvironment& environment, UpdateCheckState& state, const StoredCounters& counters,
              const std::vector<std::u16string>& lines)
{
    UpdateCheckResult& result = state.Result;
    const std::u16string today = environment.Today();
    const bool sameDay = counters.lastUpdateCheck == today;
    // Compares against the counters read before the request. E.g. a stored count of 2 for today
    // gives 3; any other stored date restarts at 1.
    const int count = sameDay ? counters.lastUpdateCheckCount + 1 : 1;
    try {
        Store(state).WriteText(u"LastUpdateCheck", today);
        Store(state).WriteInteger(u"LastUpdateCheckCount", count);
    } catch (const std::exception&) {
    }
    // Reply lines used: 1 holds the version, 2 the url, 4 the result (checked in AskAndUse) and 6
    // the important notice.
    result.ReportedVersion = ExtractTag(Line(lines, 1), u"version");
    try {
        Store(state).WriteText(u"CurrentVersion", result.ReportedVersion);
    } catch (const std::exception&) {
    }
    result.DownloadURL = ExtractTag(Line(lines, 2), u"url");
    try {
        // Kept scrambled; UnscrambleText reads it back.
        Store(state).WriteText(u"CurrentURL", ScrambleText(result.DownloadURL));
    } catch (const std::exception&) {
    }
    const std::u16string notice = ExtractTag(Line(lines, 6), u"important");
    // Skipped once the program is ending. Cancelled is also handed on, so a box already shown is
    // no longer waited for.
    if (!TrimControlAndBlank(notice).empty() && environment.Notice && !state.Cancelled.load())
        environment.Notice->ShowImportantNotice(notice, state.Cancelled);
    // Announces only a different version that parses once its points are removed, only when
    // ShowUpdate is exactly 1 and the day's limit is not reached.
    result.UpdateAvailable = result.ReportedVersion != environment.AppVersion &&
                             IsWholeNumberWithoutPoints(result.ReportedVersion) && result.ShowUpdateValue == 1 &&
                             (!sameDay || count < kDailyReplyLimit);
}

// Asks the service, checks that its reply is well-formed and, if so, uses it.
void AskAndUse(const CheckEnvironment& environment, UpdateCheckState& state, const StoredCounters& counters,
               const FormFields& fields)
{
    const std::u16string reply = Ask(environment, state, fields);
    const std::vector<std::u16string> lines = SplitLines(reply);
    // An "ERROR" reply, or a fourth line whose result tag is neither "0" nor "1", marks the reply
    // invalid. An empty reply (no attempt answered) fails the result test.
    if (reply.starts_with(u"ERROR"))
        state.Errors.RecordCheckError(u"INVALIDSERVERRESPONSE");
    // Errors recorded earlier in the run, such as a GUID failure, also block use unless a plain
    // reply cleared them in Ask.
    if (!state.Errors.CheckErrorFlag()) {
        const std::u16string result = ExtractTag(Line(lines, 4), u"result");
        if (result != u"0" && result != u"1")
            state.Errors.RecordCheckError(u"INVALIDSERVERRESPONSE");
    }
    if (!state.Errors.CheckErrorFlag())
        UseReply(environment, state, counters, lines);
}

}  // namespace

CheckEnvironment DefaultCheckEnvironment(const AppIdentity& identity, const WriteSetup& files,
                                         std::string certificateAuthorities,
                                         std::shared_ptr<ImportantNoticeView> notice)
{
    CheckEnvironment environment;
    environment.AppTitle = identity.Title;
    environment.AppVersion = identity.Version;
    environment.MachineGuid = &ServiceMachineIdentifier;
    environment.OSDescription = &GetOSDescription;
    environment.LocaleName = &GetUserLocaleName;
    // The path is computed now, but the store is opened later, on the worker. files is captured by
    // value.
    environment.OpenSettingsStore = [path = SettingsStore::DefaultPath(identity.CompanyName, identity.ProductName),
                                     files] { return std::make_shared<SettingsStore>(path, files);
    };
    environment.Today = [] { return UserShortDate(std::time(nullptr)); };
    environment.ServiceAddress = UpdateServiceAddress();
    environment.CertificateAuthorities = std::move(certificateAuthorities);
    environment.Notice = std::move(notice);
    return environment;
}

void RunUpdateCheck(const CheckEnvironment& environment, UpdateCheckState& state)
{
    // Starts empty, so the record describes this run only.
    state.Errors.ClearCheckErrors();
    std::u16string guid;
    try {
        // A failure leaves guid empty; the check still goes on and sends it.
        guid = environment.MachineGuid();
    } catch (const std::exception&) {
        state.Errors.RecordCheckError(u"Error: GUID generate problem!");
    }
    try {
        state.Result.SettingsStore = environment.OpenSettingsStore();
    } catch (const std::exception&) {
        state.Errors.RecordCheckError(u"Error: Registry open problem!");
    }
    const StoredCounters counters = ReadCounters(state);
    // Not guarded: a failure here propagates out of RunUpdateCheck and leaves CheckFinished false.
    const int howMany = CountThisRun(environment, state, counters);
    state.Result.ShowUpdateValue = ReadShowUpdate(state);

    // Uses the counters read at the start, before any reply updates them.
    const bool dailyLimitReached =
        counters.lastUpdateCheck == environment.Today() && counters.lastUpdateCheckCount >= kDailyReplyLimit;
    if (state.Result.ShowUpdateValue != 0 && !dailyLimitReached) {
        try {
            AskAndUse(environment, state, counters, CheckFields(environment, guid, howMany));
        } catch (const std::exception& e) {
            // Records the exception's type name with its text; CheckFinished is still set
            // afterwards.
            state.Errors.RecordCheckError(TypeName(e) + u" Error:\r" + FromUtf8(e.what()));
        }
    }
    // Pairs with the window's acquire read, so Result is complete once the window sees true.
    state.CheckFinished.store(true, std::memory_order_release);
}

void SetShowUpdate(UpdateCheckState& state, int value)
{
    // Throws through Store when the check has not opened a store.
    Store(state).WriteInteger(u"ShowUpdate", value);
}

}  // namespace sorvane
