/*
 * Tests the update check. UpdateCheckController is driven through Tick on a RecordingWindow, and a
 * shared UpdateCheckState carries CheckStarted, CheckFinished and Result between the worker and
 * the controller. Some tests capture the state through a start callback and fill in the result by
 * hand. Others give the controller a CheckEnvironment factory, so the real UpdateCheckWorker posts
 * to a FakeService and writes settings to an ini file in a temporary directory. The remaining
 * tests cover the worker outliving its controller, a worker that stops before posting, and
 * ServiceMachineIdentifier.
 */
#include "online/checker.h"

#include "identity/machine_identity.h"
#include "text/text.h"
#include "support/fake_service.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace sorvane {
namespace {

using testing::FakeService;

// Polls up to 1000 times at 10 ms, about ten seconds, then checks once more, so a condition met on
// the last sleep still counts.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Records what the controller does to the window. The notifications check starts on, so a test can
// see the controller turn it off.
class RecordingWindow : public UpdateCheckWindow {
public:
    void StopCheckTimer() override { ++timerStops; }
    void EnableUpdateNotifications() override { enabled = true; }
    bool UpdateNotificationsChecked() const override { return checked; }
    void SetUpdateNotificationsChecked(bool value) override { checked = value; }
    void ShowUpdateNotification(const UpdateAnnouncement& announcement) override
    {
        announcements.push_back(announcement);
    }

    int timerStops = 0;
    bool enabled = false;
    bool checked = true;
    std::vector<UpdateAnnouncement> announcements;
};

struct HandOverRow {
    const char* name;
    // The ShowUpdate value placed in the result by hand.
    int showUpdate;
    bool updateAvailable;
    // The expected state of the notifications check after the hand-over.
    bool checkedAfter;
    size_t announcements;
};

class HandOver : public ::testing::TestWithParam<HandOverRow> {};

TEST_P(HandOver, TheFirstTickStartsTheCheckAndTheTickAfterItsEndHandsOverOnce)
{
    RecordingWindow window;
    std::shared_ptr<UpdateCheckState> started;
    int starts = 0;
    // With a start callback, the controller does not run a worker; the test keeps the state and
    // fills in the result itself.
    UpdateCheckController controller(window, [&](std::shared_ptr<UpdateCheckState> state) {
        started = std::move(state);
        ++starts;
    });

    controller.Tick();
    ASSERT_EQ(starts, 1);
    EXPECT_TRUE(started->CheckStarted.load());
    controller.Tick();  // still running
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(window.timerStops, 0);
    EXPECT_FALSE(window.enabled);

    // The result is written before CheckFinished, and the release store publishes these writes to
    // a thread that reads the flag with acquire ordering.
    started->Result.ShowUpdateValue = GetParam().showUpdate;
    started->Result.UpdateAvailable = GetParam().updateAvailable;
    started->Result.ReportedVersion = u"2.4";
    started->Result.DownloadURL = u"https://example.test/get";
    started->CheckFinished.store(true, std::memory_order_release);
    controller.Tick();
    // The extra tick must neither stop the timer a second time nor announce again; the hand-over
    // happens once.
    controller.Tick();  // a tick already queued when the timer stopped

    EXPECT_EQ(starts, 1);
    EXPECT_EQ(window.timerStops, 1);
    EXPECT_TRUE(window.enabled);
    EXPECT_EQ(window.checked, GetParam().checkedAfter);
    ASSERT_EQ(window.announcements.size(), GetParam().announcements);
    if (GetParam().announcements) {
        EXPECT_EQ(window.announcements[0].ReportedVersion, u"2.4");
        EXPECT_EQ(window.announcements[0].DownloadURL, u"https://example.test/get");
    }
}

// ShowUpdate 1 with an update available gives one announcement. 0 clears the check. 2 leaves the
// check on and, with no update available, nothing is announced.
const HandOverRow kHandOverRows[] = {
    {"Announces", 1, true, true, 1},
    {"NothingNew", 1, false, true, 0},
    {"TurnedOff", 0, false, false, 0},
    {"HandEditedTwo", 2, false, true, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, HandOver, ::testing::ValuesIn(kHandOverRows),
                         [](const auto& row) { return std::string(row.param.name); });

class CheckerWithService : public ::testing::Test {
protected:
    CheckEnvironment Environment()
    {
        CheckEnvironment environment;
        environment.AppTitle = u"ZANDREL - Sorvane";
        environment.AppVersion = u"2.3";
        environment.MachineGuid = [] { return std::u16string(u"id"); };
        environment.OSDescription = [] { return std::u16string(u"os"); };
        environment.LocaleName = [] { return std::u16string(u"xx"); };
        // Each call opens a new store on the same file in the temporary directory.
        environment.OpenSettingsStore = [path = dir.u16("Sorvane.ini")] { return std::make_shared<SettingsStore>(path); };
        environment.Today = [] { return std::u16string(u"12/13/26"); };
        environment.ServiceAddress = FromUtf8(service.Host() + "/php/check2.php");
        return environment;
    }

    testing::TempDir dir;
    FakeService service {FakeService::Protocol::Http};
    RecordingWindow window;
};

TEST_F(CheckerWithService, TheWorkerRunsTheCheckAndTheMenuCommandWritesThroughItsStore)
{
    // The reply carries a version, an empty url and a result of 1, which leads to one announcement
    // below.
    service.ReplyWith("<version>2.4</version>\n<url></url>\n\n<result>1</result>\n");
    UpdateCheckController controller(window, [this] { return Environment(); });
    // Each poll ticks the controller, and the loop ends on the tick that hands over and stops the
    // timer.
    ASSERT_TRUE(WaitFor([&] {
        controller.Tick();
        return window.timerStops == 1;
    }));
    ASSERT_EQ(window.announcements.size(), 1u);
    EXPECT_EQ(window.announcements[0].ReportedVersion, u"2.4");
    EXPECT_TRUE(window.enabled);

    // Each toggle flips the check and writes ShowUpdate through the store. Reading with a separate
    // store shows the value has reached the file.
    controller.ToggleUpdateNotifications();
    EXPECT_FALSE(window.checked);
    SettingsStore store(dir.u16("Sorvane.ini"));
    EXPECT_EQ(store.ReadText(u"ShowUpdate"), u"0");
    controller.ToggleUpdateNotifications();
    EXPECT_TRUE(window.checked);
    EXPECT_EQ(store.ReadText(u"ShowUpdate"), u"1");
}

TEST_F(CheckerWithService, TheWorkerOutlivesTheWindowAndLetsGoOfItsTransfer)
{
    service.AnswerWith(testing::NeverEndingAnswer());
    std::weak_ptr<UpdateCheckState> watched;
    {
        UpdateCheckController controller(window, [&](std::shared_ptr<UpdateCheckState> state) {
            watched = state;
            CheckEnvironment environment = Environment();
            environment.TimeoutMs = 600000;
            // The 600-second timeout means only dropping the transfer, not the clock, can end the
            // worker.
            UpdateCheckWorker::Start(std::move(environment), std::move(state));
        });
        controller.Tick();
        // The controller is destroyed only after the worker is mid-transfer.
        ASSERT_TRUE(service.WaitForRequests(1));
    }
    // Only the worker holds the state now; it lets go once its transfer is dropped.
    EXPECT_TRUE(WaitFor([&] { return watched.expired(); }));
    // The check never finished, so the window's timer was never stopped.
    EXPECT_EQ(window.timerStops, 0);
}

TEST_F(CheckerWithService, AFailedRunCountEndsTheWorkerQuietlyAndUnfinished)
{
    // Writing a file beneath "Sorvane.ini" makes that path a directory. The settings store cannot
    // then be used as a file, the run count fails, and the worker returns before posting.
    dir.Write("Sorvane.ini/blocked", "");
    UpdateCheckState state;
    UpdateCheckWorker::Execute(Environment(), state);
    EXPECT_FALSE(state.CheckFinished.load());
    EXPECT_TRUE(service.Requests().empty());
}

// Expects a lowercase GUID that differs from the raw machine id once its dashes are removed, and
// the same value on each call. The test is skipped where /etc/machine-id is absent or empty.
TEST(ServiceMachineIdentifier, IsAStableGuidDerivedFromButUnlikeTheMachineId)
{
    const std::u16string id = ServiceMachineIdentifier();
    std::ifstream file("/etc/machine-id");
    std::string machineId;
    if (!(file >> machineId) || machineId.empty())
        GTEST_SKIP() << "this machine has no machine id";
    const std::string text = ToUtf8(id);
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << text;
    std::string bare = text;
    std::erase(bare, '-');
    EXPECT_NE(bare, machineId);
    EXPECT_EQ(ServiceMachineIdentifier(), id);
}

}  // namespace
}  // namespace sorvane
