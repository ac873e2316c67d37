/*
 * Tests UpdateNotification against a RecordingView that logs each view call as a short string, so
 * a test can compare the exact sequence of calls. Each notification gets the view, a pair of
 * version and download address, the product name, a home page and a countdown owned by the test
 * and held by reference. The tests call Appear, CountDownToClose, OpenLink and
 * TrackPointerOverLink directly, as a timer or pointer event would.
 */
#include "online/update_notification.h"

#include "text/error.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane {
namespace {

class RecordingView : public UpdateNotificationView {
public:
    void StopStartTimer() override { calls.push_back("stop start timer"); }
    void StopCloseTimer() override { calls.push_back("stop close timer"); }
    void ShowGrowing() override { calls.push_back("show growing"); }
    void HideShrinking() override { calls.push_back("hide shrinking"); }
    void CloseWindow() override { calls.push_back("close"); }
    void ReturnFocusToMainWindow() override { calls.push_back("focus main window"); }
    // Returns whatever the test last set, so TrackPointerOverLink sees a pointer that moves
    // between calls.
    bool PointerOverLink() const override { return pointerOverLink; }
    void SetLinkHighlighted(bool highlighted) override { calls.push_back(highlighted ? "highlight" : "plain"); }
    // Logs before throwing, so a failed open still shows in calls ahead of whatever follows it.
    void OpenUrl(const std::u16string& url) override
    {
        calls.push_back("open " + ToUtf8(url));
        if (openFails)
            throw Error("no browser");
    }

    bool pointerOverLink = false;
    bool openFails = false;
    std::vector<std::string> calls;
};

// The page that OpenLink is expected to open when the download address is not a web address.
constexpr char16_t kHome[] = u"http://www.example.test/";

TEST(UpdateNotification, NamesTheProductAndVersionInTheLink)
{
    RecordingView view;
    std::int64_t countdown = 11;
    // The link text is built from the product name and the version, the first member of the pair.
    const UpdateNotification notification(view, {u"2.4", u""}, u"Sorvane", kHome, countdown);
    EXPECT_EQ(notification.LinkText(), u"Click to download Sorvane 2.4");
}

struct TargetRow {
    const char* name;
    std::u16string url;
    std::u16string opened;
};

class LinkTarget : public ::testing::TestWithParam<TargetRow> {};

// Whatever the address, the expected sequence is one open followed by a close.
TEST_P(LinkTarget, OpensOnlyWebAddressesAndTheHomePageOtherwiseThenCloses)
{
    RecordingView view;
    std::int64_t countdown = 11;
    UpdateNotification notification(view, {u"2.4", GetParam().url}, u"Sorvane", kHome, countdown);
    notification.OpenLink();
    EXPECT_EQ(view.calls, (std::vector<std::string> {"open " + ToUtf8(GetParam().opened), "close"}));
}

// http and https addresses open as given. Empty, file, javascript and bare program paths all fall
// back to kHome.
const TargetRow kTargetRows[] = {
    {"Https", u"https://example.test/get/2.4", u"https://example.test/get/2.4"},
    {"Http", u"http://example.test/get", u"http://example.test/get"},
    {"Empty", u"", kHome},
    {"File", u"file:///home/user/.bashrc", kHome},
    {"JavaScript", u"javascript:alert(1)", kHome},
    {"Program", u"/usr/bin/xterm", kHome},
};
INSTANTIATE_TEST_SUITE_P(Rows, LinkTarget, ::testing::ValuesIn(kTargetRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateNotification, AFailedOpenStillCloses)
{
    RecordingView view;
    view.openFails = true;
    std::int64_t countdown = 11;
    UpdateNotification notification(view, {u"2.4", u""}, u"Sorvane", kHome, countdown);
    notification.OpenLink();
    EXPECT_EQ(view.calls.back(), "close");
}

// Appear must stop the start timer, show the window and give focus back. Starting from 11, the
// first ten ticks change nothing visible; the eleventh stops the close timer, hides and closes the
// window, and leaves the caller's countdown at 0.
TEST(UpdateNotification, AppearsOnceThenClosesItselfOnTheEleventhTick)
{
    RecordingView view;
    std::int64_t countdown = 11;
    UpdateNotification notification(view, {u"2.4", u""}, u"Sorvane", kHome, countdown);
    notification.Appear();
    EXPECT_EQ(view.calls, (std::vector<std::string> {"stop start timer", "show growing", "focus main window"}));
    view.calls.clear();
    for (int tick = 1; tick <= 10; ++tick)
        notification.CountDownToClose();
    EXPECT_TRUE(view.calls.empty());
    notification.CountDownToClose();
    EXPECT_EQ(view.calls, (std::vector<std::string> {"stop close timer", "hide shrinking", "close"}));
    EXPECT_EQ(countdown, 0);
}

// Each call sets the highlight from the pointer's current position, including the first call while
// it is away: plain, then highlight, then plain.
TEST(UpdateNotification, TheLinkFollowsThePointer)
{
    RecordingView view;
    std::int64_t countdown = 11;
    UpdateNotification notification(view, {u"2.4", u""}, u"Sorvane", kHome, countdown);
    notification.TrackPointerOverLink();
    view.pointerOverLink = true;
    notification.TrackPointerOverLink();
    view.pointerOverLink = false;
    notification.TrackPointerOverLink();
    EXPECT_EQ(view.calls, (std::vector<std::string> {"plain", "highlight", "plain"}));
}

}  // namespace
}  // namespace sorvane
