// The about window: its layout, the hidden picture, dragging, the "Info" menu,
// the link and the licence, and how the main window opens it.
#include "identity/identity.h"
#include "net/service_host.h"
#include "files/fileio.h"
#include "ui/about_box.h"
#include "ui/matrix_rain.h"
#include "ui/ui_text.h"
#include "ui_test_support.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <ostream>
#include <stdexcept>

namespace sorvane::testing {
namespace {

// Gives the widget's rectangle in the coordinates of `ancestor` by mapping its top-left corner
// through every parent in between. The layout checks below place controls inside Panel1 this way
// rather than by their own parent-relative geometry.
QRect PlaceIn(QWidget* widget, QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Counts the pixels of an image that are not black.
int LitPixels(const QImage& image, const QRect& area)
{
    // The bounds are walked inclusively because QRect's right() and bottom() are the last pixel,
    // not one past it. The mask drops the alpha byte, so only the colour decides whether a pixel
    // counts.
    int lit = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                ++lit;
    return lit;
}

// Opens one about window per test. Its URL opener only records what it is given, so no browser
// starts and the page tests can compare the list.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recording lambda is the opener here. `shell` and `popups` belong to the fixture, so
        // tests can inspect them once the window has acted.
        box = new TAboutBox(OwnIdentity(), [this](const std::u16string& url) { openedUrls.push_back(url); }, shell, popups);
        // Points the license lookup at the empty temporary folder. The license tests either write
        // license.txt there or move the program folder to a "bin/" subfolder.
        box->SetProgramFolder(dir.u16(""));
        box->show();
        // The later checks grab pixels and click, so setup stops the test if the window never
        // becomes exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.data()));
    }

    void TearDown() override
    {
        // A test may already have closed or deleted the window. `box` is a QPointer and turns null
        // then, so only a live window is closed.
        if (box)
            box->close();
        // The window deletes itself on close, so the fixture waits until the QPointer reports it
        // gone, and no window carries into the next test.
        EXPECT_TRUE(WaitUntil([this] { return box.isNull(); }));
    }

    // Opens the "Info" menu with the mouse and chooses `item` in it.
    void ChooseInfoItem(QAction* item)
    {
        // The handler must be registered before the click, since the menu opens during the click
        // itself. answered() then tells whether the menu was seen exactly once.
        auto chooser = WhenPopup([item](QMenu* menu) { ClickMenuItem(menu, item); });
        QTest::mouseClick(box->BitBtn2, Qt::LeftButton);
        EXPECT_EQ(chooser->answered(), 1);
    }

    TempDir dir;
    RecordingShell shell;
    std::vector<std::u16string> openedUrls;
    PopupMemory popups;
    QPointer<TAboutBox> box;
};

TEST_F(AboutBoxTest, ControlsStandAtTheirPlacesWithTheirTexts)
{
    // The window has a fixed size, with minimum equal to maximum. It is centred on the screen's
    // available area to within 2 pixels of Manhattan distance, which allows for rounding of the
    // centre.
    EXPECT_EQ(box->size(), QSize(446, 374));
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About ") + ToQString(OwnIdentity().ProductName));
    EXPECT_TRUE(box->testAttribute(Qt::WA_DeleteOnClose));
    const QPoint screenCentre = box->screen()->availableGeometry().center();
    EXPECT_LE((box->geometry().center() - screenCentre).manhattanLength(), 2);

    EXPECT_EQ(box->Panel1->geometry(), QRect(48, 42, 350, 291));
    EXPECT_EQ(box->Image2->size(), QSize(344, 105));
    EXPECT_EQ(box->Image2->x(), 3);
    // Bevel1 is 34 by 34 and the 32 by 32 icon sits at its centre, leaving a 1-pixel border on
    // each side.
    EXPECT_EQ(PlaceIn(box->Bevel1, box->Panel1), QRect(9, 122, 34, 34));
    EXPECT_EQ(box->Image1->size(), QSize(32, 32));
    EXPECT_EQ(box->Image1->geometry().center(), box->Bevel1->rect().center());
    EXPECT_EQ(PlaceIn(box->Label2, box->Panel1), QRect(49, 122, 290, 40));
    EXPECT_TRUE(box->Label2->wordWrap());
    EXPECT_EQ(box->Label2->font().pixelSize(), 16);
    EXPECT_EQ(box->Label2->text(), ToQString(OwnIdentity().ProductName + u" " + OwnIdentity().Version));
    EXPECT_FALSE(OwnIdentity().Version.empty());
    EXPECT_EQ(box->Label2->palette().color(QPalette::WindowText), QColor(Qt::white));

    EXPECT_EQ(PlaceIn(box->BitBtn1, box->Panel1), QRect(49, 224, 122, 33));
    EXPECT_EQ(PlaceIn(box->BitBtn2, box->Panel1), QRect(177, 224, 122, 33));
    EXPECT_EQ(box->BitBtn1->text(), "OK");
    EXPECT_EQ(box->BitBtn2->text(), "Info");
    EXPECT_FALSE(box->BitBtn2->icon().isNull());
    EXPECT_EQ(box->BitBtn1->font().pixelSize(), 16);

    // The link label is 13 pixels high and its bottom row is the panel's last row, so it sits
    // flush with the panel's lower edge.
    const QRect link = PlaceIn(box->Label5, box->Panel1);
    EXPECT_EQ(link.height(), 13);
    EXPECT_EQ(link.bottom(), box->Panel1->height() - 1);
    EXPECT_EQ(box->Label5->text(), ToQString(ServiceHost()));
    EXPECT_EQ(box->Label5->toolTip(), ToQString(u"http://" + ServiceHost() + u"/"));
    EXPECT_EQ(box->Label5->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_TRUE(box->Label5->font().underline());
    EXPECT_EQ(box->Label5->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(box->Label5->alignment().testFlag(Qt::AlignHCenter));

    EXPECT_FALSE(box->PanelEgg->isVisible());
    // The hidden picture panel is centred in the 446 by 374 window: (446 - 324) / 2 = 61 and (374
    // - 220) / 2 = 77 give its top-left corner.
    EXPECT_EQ(box->PanelEgg->geometry(), QRect((446 - 324) / 2, (374 - 220) / 2, 324, 220));
    EXPECT_EQ(PlaceIn(box->ImageEgg, box->PanelEgg), QRect(2, 3, 320, 214));

    QStringList items;
    for (QAction* action : box->PopupMenu1->actions())
        items << action->text();
    EXPECT_EQ(items, QStringList({"Acknowledgements...", "How to uninstall...", "License..."}));

    // The rain timer runs from the start at 50 ms. The slide timer starts only on a double-click
    // and ticks every 5 ms once it does.
    EXPECT_TRUE(box->tmTimer->isActive());
    EXPECT_EQ(box->tmTimer->interval(), 50);
    EXPECT_FALSE(box->TimerEgg->isActive());
    EXPECT_EQ(box->TimerEgg->interval(), 5);
}

TEST_F(AboutBoxTest, PicturesAreRenderedForTheWindowsPixelDensity)
{
    // Each picture must be drawn at device resolution. A label 32 logical pixels wide at ratio 2
    // needs a 64-pixel pixmap carrying ratio 2.
    const qreal ratio = box->devicePixelRatioF();
    for (QLabel* picture : {box->Image1, box->Image2, box->ImageEgg}) {
        SCOPED_TRACE(picture->objectName().toStdString());
        const QPixmap pixmap = picture->pixmap();
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.size(), picture->size() * ratio);
        const QImage image = pixmap.toImage();
        EXPECT_TRUE(image.hasAlphaChannel());
        // More than a tenth of the pixels lit shows the pixmap holds a picture rather than an
        // empty or black canvas.
        EXPECT_GT(LitPixels(image, image.rect()), image.width() * image.height() / 10);
    }
}

TEST_F(AboutBoxTest, TheAnimationStartsAfreshAndFallsAroundThePanel)
{
    // On a 446-pixel-wide window, 446 / 8 is 55 in integer division, so the animation starts with
    // 110 drops.
    EXPECT_EQ(box->Animation().dropCount, 2 * (446 / 8));
    EXPECT_EQ(box->Animation().matrixChars, u"zan");

    // With the timer stopped, the frame count depends only on the manual calls, so exactly 40
    // frames are drawn whatever the machine's speed.
    box->tmTimer->stop();
    for (int i = 0; i < 40; ++i)
        box->tmTimerTimer();
    const QImage shown = box->grab().toImage();
    // The band above Panel1 is scaled from window height to grabbed-image height, because grab()
    // returns an image at the device pixel ratio. At ratio 2, a panel at y = 42 gives a band 84
    // rows tall.
    const QRect above(0, 0, shown.width(), box->Panel1->y() * shown.height() / box->height());
    EXPECT_GT(LitPixels(shown, above), 100);
    EXPECT_GT(LitPixels(box->AnimationImage(), box->AnimationImage().rect()), 1000);
    SaveScreenshot(box, "about_box");

    // Each window starts the animation anew.
    ASSERT_GE(box->Animation().frameCount, 40);
    // Deleting the window ends it at once and nulls the QPointer, so TearDown skips closing it and
    // its wait succeeds immediately.
    delete box.data();
    TAboutBox* again = new TAboutBox(OwnIdentity(), [](const std::u16string&) {}, shell, popups);
    // A window built afterwards reports zero frames, so the frames drawn in the deleted window are
    // not carried over.
    EXPECT_EQ(again->Animation().frameCount, 0);
    delete again;
}

TEST_F(AboutBoxTest, TheIconSlidesThePanelOutAndThePictureBringsItBack)
{
    const QPoint panelAtStart = box->Panel1->pos();
    // A double-click on the small icon starts the slide and shows the hidden picture behind the
    // panel.
    QTest::mouseDClick(box->Image1, Qt::LeftButton);
    ASSERT_TRUE(box->TimerEgg->isActive());
    EXPECT_TRUE(box->PanelEgg->isVisible());
    // The test drives the slide: the timer stays on, but never fires by itself.
    box->TimerEgg->start(std::chrono::hours(1));

    box->TimerEggTimer();
    box->TimerEggTimer();
    // Two ticks move the panel 10 pixels to the right, so each tick moves it 5 pixels while y
    // stays put.
    EXPECT_EQ(box->Panel1->pos(), panelAtStart + QPoint(10, 0));
    // Both double-clicks are ignored while the panel slides.
    QTest::mouseDClick(box->Image1, Qt::LeftButton);
    QTest::mouseDClick(box->ImageEgg, Qt::LeftButton);
    EXPECT_TRUE(box->PanelEgg->isVisible());
    EXPECT_EQ(box->Panel1->pos(), panelAtStart + QPoint(10, 0));
    EXPECT_GT(box->TimerEgg->remainingTime(), 1000);

    // Counting starts at 2 for the two ticks already made. The cap of 1000 ends the loop should
    // the timer keep running.
    int ticks = 2;
    while (box->TimerEgg->isActive() && ticks < 1000) {
        box->TimerEggTimer();
        ++ticks;
    }
    // The slide ends on the first tick that puts the panel's left edge past the window's width, so
    // x exceeds the width by at most one 5-pixel step.
    EXPECT_FALSE(box->TimerEgg->isActive());
    EXPECT_GT(box->Panel1->x(), box->width());
    EXPECT_LE(box->Panel1->x() - 5, box->width());
    EXPECT_EQ(box->Panel1->y(), panelAtStart.y());
    for (int i = 0; i < 40; ++i)
        box->tmTimerTimer();
    SaveScreenshot(box, "about_box_egg");

    // A double-click on the shown picture hides it and puts the panel back, centred horizontally
    // at its original height.
    QTest::mouseDClick(box->ImageEgg, Qt::LeftButton);
    EXPECT_FALSE(box->PanelEgg->isVisible());
    EXPECT_EQ(box->Panel1->pos(), QPoint((box->width() - box->Panel1->width()) / 2, panelAtStart.y()));
}

TEST_F(AboutBoxTest, APanelThatReachesTheRightEdgeExactlySlidesOneStepFurther)
{
    // From here the steps land on the client width itself.
    box->Panel1->move(box->width() % 5 + 5, box->Panel1->y());
    QTest::mouseDClick(box->Image1, Qt::LeftButton);
    box->TimerEgg->start(std::chrono::hours(1));
    while (box->TimerEgg->isActive() && box->Panel1->x() < box->width())
        box->TimerEggTimer();
    // With width 446, 446 % 5 = 1, so the panel starts at x = 6 and after 88 steps lands at
    // exactly 446. Equal to the width is not yet past it, so the timer keeps running.
    ASSERT_EQ(box->Panel1->x(), box->width());
    EXPECT_TRUE(box->TimerEgg->isActive());
    // One more tick reaches 451, which is past the width, and only then does the slide stop.
    box->TimerEggTimer();
    EXPECT_EQ(box->Panel1->x(), box->width() + 5);
    EXPECT_FALSE(box->TimerEgg->isActive());
}

// One drag case: the control the press starts on, the button used, and whether the window is
// expected to follow.
struct DragRow {
    const char* name;
    const char* source;  // object name of the control pressed, or "" for the window itself
    Qt::MouseButton button;
    bool moves;
};

// Failures name the row rather than dump its bytes.
void PrintTo(const DragRow& row, std::ostream* out) { *out << row.name; }

class AboutBoxDragTest : public AboutBoxTest, public ::testing::WithParamInterface<DragRow> {};

TEST_P(AboutBoxDragTest, MovesTheWindowWithAnyButtonButTheRightOne)
{
    const DragRow& row = GetParam();
    // An empty source name means the press lands on the window itself; otherwise the control is
    // looked up by object name.
    QWidget* source = *row.source ? box->findChild<QWidget*>(QString::fromLatin1(row.source)) : box.data();
    ASSERT_NE(source, nullptr);
    // The picture starts hidden and a hidden widget receives no mouse input, so its panel is shown
    // before it is dragged.
    if (source == box->ImageEgg)
        box->PanelEgg->show();
    const QPoint before = box->pos();
    DragBy(source, row.button, QPoint(30, 21));
    // A dragging row moves the window by exactly the mouse's offset. The right button, and a left
    // press on the link, leave the window where it was.
    EXPECT_EQ(box->pos(), row.moves ? before + QPoint(30, 21) : before);

    // A move after the button was let go drags nothing.
    const QPoint after = box->pos();
    // This move carries no pressed button and a global position 50 pixels further on. It must not
    // move the window, because the drag ended with the release.
    const QPoint global = source->mapToGlobal(QPoint(1, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(global + QPoint(50, 50)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(source, &move);
    EXPECT_EQ(box->pos(), after);
}

const DragRow kDragRows[] = {
    {"LeftOnTheBackground", "", Qt::LeftButton, true},
    {"MiddleOnTheBackground", "", Qt::MiddleButton, true},
    {"RightOnTheBackground", "", Qt::RightButton, false},
    {"LeftOnThePanel", "Panel1", Qt::LeftButton, true},
    {"LeftOnTheLogo", "Image2", Qt::LeftButton, true},
    {"MiddleOnTheIcon", "Image1", Qt::MiddleButton, true},
    {"LeftOnTheName", "Label2", Qt::LeftButton, true},
    {"LeftOnThePicture", "ImageEgg", Qt::LeftButton, true},
    {"RightOnTheLogo", "Image2", Qt::RightButton, false},
    {"RightOnThePicture", "ImageEgg", Qt::RightButton, false},
    {"LeftOnTheLink", "Label5", Qt::LeftButton, false},
};
// The generator turns each row's name into the case name, so a result reads, for example,
// Sources/AboutBoxDragTest.MovesTheWindowWithAnyButtonButTheRightOne/LeftOnTheLink.
INSTANTIATE_TEST_SUITE_P(Sources, AboutBoxDragTest, ::testing::ValuesIn(kDragRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AboutBoxTest, EscapeOnEitherButtonClosesTheWindow)
{
    for (const char* name : {"BitBtn1", "BitBtn2"}) {
        SCOPED_TRACE(name);
        // The first pass closes and frees the window, so the second pass builds a new one before
        // pressing Escape on the other button.
        if (!box) {
            box = new TAboutBox(OwnIdentity(), [](const std::u16string&) {}, shell, popups);
            box->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box.data()));
        }
        auto* button = box->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Escape);
        EXPECT_TRUE(WaitUntil([this] { return box.isNull(); }));
    }
}

TEST_F(AboutBoxTest, OkClosesTheWindow)
{
    QTest::mouseClick(box->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([this] { return box.isNull(); }));
}

// One page case: the menu item or link that is clicked, and the scheme and path the resulting
// address must have.
struct PageRow {
    const char* name;
    const char* item;  // object name of the "Info" menu item, or "" for the link
    std::u16string scheme;
    std::u16string path;
};

// Failures name the row rather than dump its bytes.
void PrintTo(const PageRow& row, std::ostream* out) { *out << row.name; }

class AboutBoxPageTest : public AboutBoxTest, public ::testing::WithParamInterface<PageRow> {};

TEST_P(AboutBoxPageTest, HandsTheAddressToTheBrowser)
{
    const PageRow& row = GetParam();
    if (*row.item)
        ChooseInfoItem(box->findChild<QAction*>(QString::fromLatin1(row.item)));
    else
        QTest::mouseClick(box->Label5, Qt::LeftButton);
    // Exactly one address reaches the opener, built as the scheme, "://", the service host and the
    // path. The shell is not used, and the window stays open.
    EXPECT_EQ(openedUrls, std::vector<std::u16string>({row.scheme + u"://" + ServiceHost() + row.path}));
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_TRUE(box);
}

const PageRow kPageRows[] = {
    {"Link", "", u"http", u"/"},
    {"Acknowledgements", "Credits1", u"https", u"/blog/credits-and-acknowledgements/"},
    {"HowToUninstall", "Howtouninstall1", u"http", u"/blog/how-to-uninstall-zandrel-software/"},
};
INSTANTIATE_TEST_SUITE_P(Pages, AboutBoxPageTest, ::testing::ValuesIn(kPageRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AboutBoxTest, APageThatCannotBeOpenedIsNotReported)
{
    delete box.data();
    // This opener throws as if no browser could start. The window must absorb the error without
    // showing a message box, and it must stay alive.
    box = new TAboutBox(OwnIdentity(), [](const std::u16string&) { throw std::runtime_error("no browser"); }, shell, popups);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.data()));
    QTest::mouseClick(box->Label5, Qt::LeftButton);
    // Triggering the menu item directly sends a second failing page through the same error path
    // without opening the menu.
    box->Credits1->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(box);
}

TEST_F(AboutBoxTest, TheInfoMenuOpensBelowItsButton)
{
    QPoint shownAt;
    auto answer = WhenPopup([&](QMenu* menu) {
        EXPECT_EQ(menu, box->PopupMenu1);
        shownAt = menu->pos();
        menu->close();
    });
    QTest::mouseClick(box->BitBtn2, Qt::LeftButton);
    ASSERT_EQ(answer->answered(), 1);
    // The menu's top-left corner, in global coordinates, must be the button's bottom-left corner.
    EXPECT_EQ(shownAt, box->BitBtn2->mapToGlobal(QPoint(0, box->BitBtn2->height())));
}

// The window keeps its own black look; the menu follows the desktop.
TEST_F(AboutBoxTest, PicturesInALightAndADarkDesktop)
{
    const QPalette light = QApplication::palette();
    for (const auto& [name, palette] : {std::pair{"light", light}, std::pair{"dark", DarkPalette()}}) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette);
        delete box.data();
        // A new window is built for each palette, so each one starts with that palette already in
        // force.
        box = new TAboutBox(OwnIdentity(), [](const std::u16string&) {}, shell, popups);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.data()));
        box->tmTimer->stop();
        for (int i = 0; i < 60; ++i)
            box->tmTimerTimer();
        // The pixel 2 pixels in from the bottom-left corner must stay dark, with an HSV value
        // below 128, under both palettes.
        EXPECT_LT(box->grab().toImage().pixelColor(2, box->height() - 2).value(), 128);
        SaveScreenshot(box, std::string("about_box_") + name);
        auto shoot = WhenPopup([&](QMenu* menu) {
            SaveScreenshot(menu, std::string("about_box_info_menu_") + name);
            menu->close();
        });
        QTest::mouseClick(box->BitBtn2, Qt::LeftButton);
        EXPECT_EQ(shoot->answered(), 1);
    }
    // The original palette is restored so that later tests run with the desktop's colours.
    QApplication::setPalette(light);
}

TEST_F(AboutBoxTest, LicenseOpensTheTextFromTheProgramsFolderInTheTextEditor)
{
    dir.Write("license.txt", "terms\n");
    ChooseInfoItem(box->LicensePrivacyPolicy1);
    // The license reaches the shell as a single "edit:" request with the file's full path, and no
    // message box is left open.
    EXPECT_EQ(shell.calls, std::vector<std::u16string>({u"edit:" + dir.u16("license.txt")}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutBoxTest, LicenseOfAnInstalledProgramIsInItsDocumentationFolder)
{
    dir.Write("share/doc/sorvane/license.txt", "terms\n");
    dir.MakeFolder("bin");
    // With the program folder ending in "bin/", the license is found under share/doc/sorvane in
    // the parent of bin.
    box->SetProgramFolder(dir.u16("bin/"));
    ChooseInfoItem(box->LicensePrivacyPolicy1);
    EXPECT_EQ(shell.calls, std::vector<std::u16string>({u"edit:" + dir.u16("share/doc/sorvane/license.txt")}));
}

TEST_F(AboutBoxTest, LicenseWithoutTheFileSaysSo)
{
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The handler records the box's text, caption and icon and then clicks OK, so they can be
    // checked after the modal box has closed.
    auto answer = WhenModal<QMessageBox>([&](QMessageBox* message) {
        text = message->text();
        caption = message->windowTitle();
        icon = message->icon();
        ClickBoxButton(message, QMessageBox::Ok);
    });
    ChooseInfoItem(box->LicensePrivacyPolicy1);
    ASSERT_EQ(answer->answered(), 1);
    EXPECT_EQ(text, "File not found!");
    EXPECT_EQ(caption, "License");
    EXPECT_EQ(icon, QMessageBox::Critical);
    // When the file is missing, nothing goes to the shell and the window survives the error.
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_TRUE(box);
}

TEST_F(FormTest, AboutOpensAModalAboutWindowThatIsFreedOnClose)
{
    EXPECT_TRUE(page->About1->isEnabled());
    bool modal = false;
    // The handler runs while the modal about window is open: it clicks the link, then OK.
    auto answer = WhenModal<TAboutBox>([&](TAboutBox* about) {
        modal = about->isModal();
        // The window opens pages through the main window's browser.
        QTest::mouseClick(about->Label5, Qt::LeftButton);
        QTest::mouseClick(about->BitBtn1, Qt::LeftButton);
    });
    page->About1->trigger();
    ASSERT_EQ(answer->answered(), 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(openedUrls, std::vector<std::u16string>({u"http://" + ServiceHost() + u"/"}));
    // Closing must free the window, leaving the main window with no about-box children.
    EXPECT_TRUE(WaitUntil([this] { return form->findChildren<TAboutBox*>().isEmpty(); }));
}

}  // namespace
}  // namespace sorvane::testing
