// The update notification window, driven by hand instead of by its timers:
// placement, appearing and closing, the link's highlight and click, dragging.
#include "ui/new_ver_form.h"

#include "identity/identity.h"
#include "net/service_host.h"
#include "files/fileio.h"
#include "support/fake_service.h"
#include "ui/update_checker.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QFrame>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

// Builds the notification with its timers off, its link and pointer routed to fixture fields and
// its close countdown kept in the fixture, so each test drives the timers by calling their
// handlers.
class NewVerTest : public ::testing::Test {
protected:
    std::unique_ptr<TNewVer> Make(UpdateAnnouncement announcement = {u"2.4", u"https://example.test/get/2.4"})
    {
        TNewVer::Options options;
        options.productName = OwnIdentity().ProductName;
        // Addresses the window would open are collected instead of opened.
        options.openUrl = [this](const std::u16string& url) { opened.push_back(url); };
        // The link timer reads the pointer from here, so tests move it by assigning pointer.
        options.pointerPosition = [this] { return pointer; };
        options.startTimers = false;
        // The window counts down in this fixture field, which a test can still read after the
        // window has closed.
        options.countdown = &countdown;
        return std::make_unique<TNewVer>(announcement, options);
    }

    // Shows the window as its first timer tick would, and waits for the growth to end.
    void Appear(TNewVer& window)
    {
        // The start timer's handler shows the window; the wait lasts until it is visible and has
        // grown to 320 by 68.
        window.TimerStartTimer();
        ASSERT_TRUE(WaitUntil([&] { return window.isVisible() && window.size() == QSize(320, 68); }));
    }

    // The close test expects this at 0 once the window has closed itself.
    std::int64_t countdown = UpdateNotification::kCloseAfterSeconds;
    // Stays where it is until a test sets it over a label.
    QPoint pointer {-1000, -1000};
    std::vector<std::u16string> opened;
};

TEST_F(NewVerTest, SitsFivePixelsFromTheTopRightCornerOfTheScreen)
{
    auto window = Make();
    const QRect primary = QApplication::primaryScreen()->geometry();
    // QRect::right() is the last pixel column, so right() + 1 is the screen's right edge; the
    // window's right edge sits 5 pixels in from it.
    EXPECT_EQ(window->pos(), QPoint(primary.right() + 1 - 320 - 5, primary.top() + 5));
    EXPECT_EQ(window->size(), QSize(320, 68));
    for (const int width : {1920, 1024}) {
        window->PlaceOn(QRect(0, 0, width, 768));
        // e.g. width 1920 puts the left edge at 1920 - 320 - 5 = 1595.
        EXPECT_EQ(window->geometry(), QRect(width - 325, 5, 320, 68)) << width;
    }
    window->PlaceOn(QRect(1920, 0, 1280, 1024));  // a primary screen right of another
    // The offset is taken from the given rectangle's own left edge: 1920 + 1280 - 325 = 2875.
    EXPECT_EQ(window->pos(), QPoint(1920 + 1280 - 325, 5));
}

TEST_F(NewVerTest, IsAFramelessToolWindowAboveOthersThatTakesNoFocus)
{
    auto window = Make();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("UPDATE AVAILABLE"));
    EXPECT_EQ(window->Label2->text(), QStringLiteral("Click to download Sorvane 2.4"));
    // In milliseconds: the start fires after 1, the countdown ticks once a second and the link is
    // polled every 100.
    EXPECT_EQ(window->TimerStart->interval(), 1);
    EXPECT_EQ(window->TimerClose->interval(), 1000);
    EXPECT_EQ(window->TimerLink->interval(), 100);
}

TEST_F(NewVerTest, AVersionHoldingMarkupIsShownAsText)
{
    // An empty address is enough here; only the label is checked.
    auto window = Make({u"<b>2.4</b><img src=x>", u""});
    // Plain text keeps the tags as typed, so nothing in the version is rendered as bold or an
    // image.
    EXPECT_EQ(window->Label2->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->Label2->text(), QStringLiteral("Click to download Sorvane <b>2.4</b><img src=x>"));
}

TEST_F(NewVerTest, AppearsThenClosesItselfOnTheEleventhTick)
{
    auto window = Make();
    Appear(*window);
    SaveScreenshot(window.get(), "new_ver_light");
    // Ten ticks leave it showing; the eleventh starts the close, which the wait below allows time
    // to finish.
    for (int tick = 1; tick <= 10; ++tick)
        window->TimerCloseTimer();
    EXPECT_TRUE(window->isVisible());
    window->TimerCloseTimer();
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(countdown, 0);
}

TEST_F(NewVerTest, AnEarlyCloseLeavesNothingForTheCountdownToDo)
{
    auto window = Make();
    Appear(*window);
    // The close button hides the window at once, without the wait the countdown close needs.
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    const QRect hiddenAt = window->geometry();
    for (int tick = 1; tick <= 11; ++tick)
        window->TimerCloseTimer();
    // Lets any events the ticks queued run before the checks.
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    // The ticks neither show nor move the hidden window, and nothing is opened.
    EXPECT_EQ(window->geometry(), hiddenAt);
    EXPECT_TRUE(opened.empty());
}

TEST_F(NewVerTest, TheLinkTurnsToTheHighlightColourUnderThePointer)
{
    auto window = Make();
    Appear(*window);
    const QPalette palette = QApplication::palette();
    pointer = window->Label2->mapToGlobal(window->Label2->rect().center());
    // Each handler call reads pointer once: over the link the label takes the palette's Highlight
    // as its text colour, elsewhere the normal WindowText.
    window->TimerLinkTimer();
    EXPECT_EQ(window->Label2->palette().color(QPalette::WindowText), palette.color(QPalette::Highlight));
    pointer = window->Label1->mapToGlobal(window->Label1->rect().center());
    window->TimerLinkTimer();
    EXPECT_EQ(window->Label2->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText));
}

// An announced address and whether clicking the link opens that same address.
struct LinkRow {
    const char* name;
    std::u16string url;
    bool opensItself;
};

class NewVerLink : public NewVerTest, public ::testing::WithParamInterface<LinkRow> {};

TEST_P(NewVerLink, ClickingTheLinkOpensAWebAddressOrTheHomePageAndCloses)
{
    auto window = Make({u"2.4", GetParam().url});
    Appear(*window);
    QTest::mouseClick(window->Label2, Qt::LeftButton);
    // Of these rows only the https address opens as given; an empty, file or javascript address
    // opens MakerHomePage() instead.
    const std::u16string expected = GetParam().opensItself ? GetParam().url : MakerHomePage();
    EXPECT_EQ(opened, (std::vector<std::u16string> {expected}));
    // The click also closes the window.
    EXPECT_FALSE(window->isVisible());
}

const LinkRow kLinkRows[] = {
    {"DownloadAddress", u"https://example.test/get/2.4", true},
    {"NoAddress", u"", false},
    {"FileAddress", u"file:///etc/passwd", false},
    {"Script", u"javascript:alert(1)", false},
};
INSTANTIATE_TEST_SUITE_P(Rows, NewVerLink, ::testing::ValuesIn(kLinkRows),
                         [](const auto& row) { return std::string(row.param.name); });

// A control's object name, the button pressed on it, and whether the drag moves the window.
struct DragRow {
    const char* name;
    const char* control;
    Qt::MouseButton button;
    bool moves;
};

class NewVerDrag : public NewVerTest, public ::testing::WithParamInterface<DragRow> {};

TEST_P(NewVerDrag, DragsFromTheListedControlsWithAnyButtonButTheRightOne)
{
    auto window = Make();
    Appear(*window);
    // Controls are found by object name, so the names in the table must match the form's.
    QWidget* source = window->findChild<QWidget*>(QString::fromLatin1(GetParam().control));
    ASSERT_NE(source, nullptr);
    const QPoint before = window->pos();
    // Drags 30 pixels left and 24 down.
    DragBy(source, GetParam().button, QPoint(-30, 24));
    EXPECT_EQ(window->pos(), GetParam().moves ? before + QPoint(-30, 24) : before);
    // Dragging() is false after the release whether or not the window moved.
    EXPECT_FALSE(window->Dragging());
}

// Panel1, Image1, Label1 and Panel3 drag with the left button, and Panel1 also with the middle;
// the right button, Panel2 with the left and Button1 with the middle leave the window in place.
const DragRow kDragRows[] = {
    {"Panel1Left", "Panel1", Qt::LeftButton, true},
    {"Panel1Middle", "Panel1", Qt::MiddleButton, true},
    {"Panel1Right", "Panel1", Qt::RightButton, false},
    {"Image1", "Image1", Qt::LeftButton, true},
    {"Label1", "Label1", Qt::LeftButton, true},
    {"Panel3", "Panel3", Qt::LeftButton, true},
    {"Label2", "Label2", Qt::RightButton, false},
    {"Panel2", "Panel2", Qt::LeftButton, false},
    {"CloseButton", "Button1", Qt::MiddleButton, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, NewVerDrag, ::testing::ValuesIn(kDragRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(NewVerTest, DarkPaletteScreenshot)
{
    // The palette is application-wide, so the light one is kept to be put back at the end.
    const QPalette light = QApplication::palette();
    // A lighter highlight than the usual dark one: the link takes it.
    QPalette dark = DarkPalette();
    dark.setColor(QPalette::Highlight, QColor(80, 150, 230));
    QApplication::setPalette(dark);
    auto window = Make();
    Appear(*window);
    pointer = window->Label2->mapToGlobal(window->Label2->rect().center());
    window->TimerLinkTimer();
    EXPECT_EQ(window->Label2->palette().color(QPalette::WindowText), QColor(80, 150, 230));
    const QImage link = window->Label2->grab().toImage();
    // More than 20 pixels whose blue exceeds their red by over 60 show the link text was painted
    // in the highlight, not just set in the palette.
    int blue = 0;
    for (int y = 0; y < link.height(); ++y)
        for (int x = 0; x < link.width(); ++x)
            if (const QColor c = link.pixelColor(x, y); c.blue() > c.red() + 60)
                ++blue;
    EXPECT_GT(blue, 20);
    SaveScreenshot(window.get(), "new_ver_dark_link_highlighted");
    // Restores the application palette for the tests that follow.
    QApplication::setPalette(light);
}

}  // namespace
}  // namespace sorvane::testing

// ---- The whole road from the main window --------------------------------

namespace sorvane::testing {
namespace {

// A main window whose update check asks a fake service on 127.0.0.1 and keeps
// its settings in a folder of the test's own.
class MainWindowUpdateCheck : public ::testing::Test {
protected:
    // Both variables are set before the main window is built, so its update check asks the fake
    // service and its settings file lands in the temporary folder.
    void SetUp() override
    {
        setenv("SORVANE_SERVICE_HOST", service.Host().c_str(), 1);
        setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
        context.identity = OwnIdentity();
        form = std::make_unique<TAppForm>(context);
        page = &AppFormPage::Of(*form);
        // Addresses are collected rather than opened.
        form->SetUrlOpener([this](const std::u16string& url) { opened.push_back(url); });
        form->show();
    }

    void TearDown() override
    {
        // The main window goes first, while the fake service and the folder still exist; both
        // variables are then set to values that refer to nothing this fixture made.
        form.reset();
        setenv("SORVANE_SERVICE_HOST", "127.0.0.1:9", 1);
        setenv("XDG_CONFIG_HOME", previousSettings.c_str(), 1);
    }

    // A notification only counts once it is visible and fully grown, the same state Appear waits
    // for.
    TNewVer* ShownNotification() const
    {
        TNewVer* window = form->Checker().Notification();
        // Visible and grown to its full size.
        return window && window->isVisible() && window->size() == QSize(320, 68) ? window : nullptr;
    }

    // The notice is found as a visible message box titled IMPORTANT among the top-level windows;
    // null until it opens.
    QMessageBox* NoticeBox() const
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->windowTitle() == QStringLiteral("IMPORTANT"))
                return box;
        }
        return nullptr;
    }

    // The service's answer: version 2.4, its address and result 1 on CRLF-ended lines with blank
    // lines between, then any important text; 2.4 is above the 2.3 the request reports.
    static std::string Reply(const std::string& important = "")
    {
        return "<version>2.4</version>\r\n<url>https://example.test/get/2.4</url>\r\n\r\n<result>1</result>\r\n\r\n" +
               important + "\r\n";
    }

    // Read when the fixture is built, before SetUp changes the variable.
    const std::string previousSettings = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    TempDir settings;
    // The fake service answers plain HTTP and is built before the form, so it exists for the check
    // the form starts.
    FakeService service {FakeService::Protocol::Http};
    ProgramContext context;
    std::unique_ptr<TAppForm> form;
    AppFormControls* page = nullptr;
    std::vector<std::u16string> opened;
};

TEST_F(MainWindowUpdateCheck, ANewVersionIsAnnouncedAfterTheCheckAndTheCommandThenWorks)
{
    service.ReplyWith(Reply());
    // The menu command is checked but disabled while the check runs, and enabled once the
    // announcement shows.
    EXPECT_FALSE(page->UpdateNotifications1->isEnabled());
    EXPECT_TRUE(page->UpdateNotifications1->isChecked());
    // 20 seconds covers the check and the window's growth.
    ASSERT_TRUE(WaitUntil([this] { return ShownNotification() != nullptr; }, 20000));
    EXPECT_TRUE(page->UpdateNotifications1->isEnabled());
    EXPECT_TRUE(page->UpdateNotifications1->isChecked());
    // The check timer stops after one check, and the service sees a single request.
    EXPECT_FALSE(form->Checker().TimerChecker->isActive());
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Seven form fields; the first names the command, the third is the running version 2.3 and the
    // seventh is howmany 1.
    ASSERT_EQ(requests[0].fields.size(), 7u);
    EXPECT_EQ(requests[0].fields[0], (std::pair<std::string, std::string> {"cmd", "check"}));
    EXPECT_EQ(requests[0].fields[2], (std::pair<std::string, std::string> {"version", "2.3"}));
    EXPECT_EQ(requests[0].fields[6], (std::pair<std::string, std::string> {"howmany", "1"}));

    // Clicking the link opens the announced address.
    QTest::mouseClick(ShownNotification()->Label2, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::u16string> {u"https://example.test/get/2.4"});

    // Triggering the command unchecks it and writes ShowUpdate=0 to the settings file; a second
    // trigger checks it again and writes ShowUpdate=1.
    page->UpdateNotifications1->trigger();
    EXPECT_FALSE(page->UpdateNotifications1->isChecked());
    const std::string ini = ReadBytes(settings / "ZANDREL/Sorvane.ini");
    // The newlines on both sides match only a whole line.
    EXPECT_NE(ini.find("\nShowUpdate=0\n"), std::string::npos) << ini;
    page->UpdateNotifications1->trigger();
    EXPECT_TRUE(page->UpdateNotifications1->isChecked());
    EXPECT_NE(ReadBytes(settings / "ZANDREL/Sorvane.ini").find("\nShowUpdate=1\n"), std::string::npos);
}

TEST_F(MainWindowUpdateCheck, TheNoticeHoldsTheCheckButNotTheMainWindow)
{
    // The important text carries tags and an entity.
    service.ReplyWith(Reply("<important><b>Read</b> this &amp; that</important>"));
    ASSERT_TRUE(WaitUntil([this] { return NoticeBox() != nullptr; }, 20000));
    QMessageBox* box = NoticeBox();
    // Plain text keeps the inner tags and the entity as received, with only the surrounding
    // important tags removed.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("<b>Read</b> this &amp; that"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    // The box is not modal and leaves the main window enabled, but while it is open the check does
    // not finish and no notification exists.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->Checker().State().CheckFinished.load());
    EXPECT_EQ(form->Checker().Notification(), nullptr);
    SaveScreenshot(box, "update_notice");

    // Pressing OK lets the check go on to show the notification.
    ClickBoxButton(box, QMessageBox::Ok);
    EXPECT_TRUE(WaitUntil([this] { return ShownNotification() != nullptr; }, 10000));
}

TEST_F(MainWindowUpdateCheck, ClosingWhileTheServiceHangsNeitherWaitsNorCrashes)
{
    // The service takes the request and never answers it.
    service.AnswerWith(NeverEndingAnswer());
    ASSERT_TRUE(WaitUntil([this] { return !service.Requests().empty(); }, 20000));
    form.reset();  // the worker lets go of its transfer by itself
    // Destroying the main window returns without the answer, and no second request is sent.
    EXPECT_EQ(service.Requests().size(), 1u);
}

}  // namespace
}  // namespace sorvane::testing
