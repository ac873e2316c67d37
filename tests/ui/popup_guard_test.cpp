// The re-click guard of popups under buttons, on a clock the test sets.
#include "ui/popup_below_button.h"
#include "ui_test_support.h"

#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace sorvane::testing {
namespace {

// Counts how often a menu is shown.
class ShowCounter : public QObject {
public:
    int shown = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

class PopupGuardTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        form->Popups().ticks = [this] { return now; };
        page->PopupMenuAdd->installEventFilter(&add);
        page->PopupMenuRemove->installEventFilter(&remove);
        // Every popup that opens is closed again at once, as by Escape.
        closer = WhenPopup([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); }, 1000);
    }
    void TearDown() override
    {
        closer.reset();
        FormTest::TearDown();
    }
    void Click(QPushButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    std::uint32_t now = 1000;
    ShowCounter add, remove;
    std::unique_ptr<Answerer> closer;
};

TEST_F(PopupGuardTest, TheClickThatClosedTheMenuDoesNotOpenItAgain)
{
    Click(page->Button1);
    EXPECT_EQ(add.shown, 1);
    EXPECT_EQ(PopupComponent(page->PopupMenuAdd), page->Button1);

    now = 1099;  // 99 ms after the menu closed
    Click(page->Button1);
    EXPECT_EQ(add.shown, 1);
    Click(page->Button1);  // the memory was cleared: this one opens it
    EXPECT_EQ(add.shown, 2);
}

TEST_F(PopupGuardTest, AHundredMillisecondsLaterTheMenuOpens)
{
    Click(page->Button1);
    now += 100;
    Click(page->Button1);
    EXPECT_EQ(add.shown, 2);
}

TEST_F(PopupGuardTest, AnotherButtonOrAnotherMenuAlwaysOpens)
{
    Click(page->Button1);
    now += 10;
    Click(page->Button2);
    EXPECT_EQ(remove.shown, 1);
    now += 10;
    Click(page->Button1);
    EXPECT_EQ(add.shown, 2);
    now += 10;
    ShowPopupBelowButton(form->Popups(), page->Button1, page->PopupMenuRemove);
    EXPECT_EQ(remove.shown, 2);
}

TEST_F(PopupGuardTest, TheGuardHoldsAcrossTheWrapOfTheCounter)
{
    now = 0xFFFFFFF0u;
    Click(page->Button1);
    EXPECT_EQ(add.shown, 1);
    now = 0x00000020u;  // 48 ms later, after the wrap
    Click(page->Button1);
    EXPECT_EQ(add.shown, 1);

    now = 0xFFFFFFC0u;
    Click(page->Button1);
    EXPECT_EQ(add.shown, 2);
    now = 0x00000024u;  // 100 ms later, after the wrap
    Click(page->Button1);
    EXPECT_EQ(add.shown, 3);
}

// A press that lands on `button` while a menu is open, routed as the window
// system routes it: to the open menu first, which closes.
void PressThroughTheWindow(QWidget* button)
{
    QWindow* window = button->window()->windowHandle();
    const QPoint at = button->mapTo(button->window(), button->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(PopupGuardTest, AClickOnAnotherButtonWhileAMenuIsOpenOpensThatButtonsMenu)
{
    closer.reset();
    int popups = 0;
    auto clicker = WhenPopup(
        [&](QMenu* menu) {
            if (++popups == 1)
                PressThroughTheWindow(page->Button2);
            else
                QTest::keyClick(menu, Qt::Key_Escape);
        },
        3);
    Click(page->Button1);
    EXPECT_TRUE(WaitUntil([&] { return remove.shown == 1; }));
    EXPECT_EQ(add.shown, 1);
    EXPECT_FALSE(page->PopupMenuAdd->isVisible());
}

TEST_F(PopupGuardTest, AClickOnTheSameButtonWhileItsMenuIsOpenOnlyClosesIt)
{
    closer.reset();
    int popups = 0;
    auto clicker = WhenPopup(
        [&](QMenu* menu) {
            if (++popups == 1)
                PressThroughTheWindow(page->Button1);
            else
                QTest::keyClick(menu, Qt::Key_Escape);
        },
        3);
    Click(page->Button1);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(add.shown, 1);
    EXPECT_EQ(remove.shown, 0);
    // That click cleared the memory: the next one opens the menu at once.
    Click(page->Button1);
    EXPECT_EQ(add.shown, 2);
}

TEST_F(PopupGuardTest, TheMenuOpensAtTheBottomLeftCornerOfItsButton)
{
    QPoint at;
    closer.reset();
    auto where = WhenPopup([&](QMenu* menu) {
        at = menu->pos();
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    Click(page->Button2);
    EXPECT_EQ(at, page->Button2->mapToGlobal(QPoint(0, page->Button2->height())));
}

}  // namespace
}  // namespace sorvane::testing
