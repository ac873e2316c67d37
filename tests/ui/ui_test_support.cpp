/*
 * Implements the shared window-test helpers. Answerer polls for a visible widget picked by a
 * finder and hands it to a callback up to a set number of times, so boxes and menus opened with
 * exec() are answered from inside their own nested loop. The input helpers send real mouse events.
 * WaitUntil spins the event loop against a deadline. FormTest builds a shown, active main window
 * in a temporary working folder and restores the previous folder afterwards. UseOffscreenScreen
 * only sets the platform variable, so it has to run before QApplication is made.
 */
#include "ui_test_support.h"

#include "files/fileio.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>

#include <cstdlib>
#include <fstream>

namespace sorvane::testing {

Answerer::Answerer(std::function<QWidget*()> find, std::function<void(QWidget*)> answer, int times)
{
    // A 10 ms poll; the timer also fires inside any nested event loop, including the one exec()
    // runs.
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, find, answer, times] {
        QWidget* widget = find();
        // A found but hidden widget is skipped, so a box that is still opening or already closing
        // is not answered.
        if (!widget || !widget->isVisible())
            return;
        // Counting and stopping before answer() runs keeps a nested loop entered by the answer
        // from re-answering: with times = 1 the first visible hit sets answered_ to 1 and stops
        // the timer, and only then does the answer run.
        if (++answered_ >= times)
            timer_.stop();
        // The answer may block in a nested loop (an overwrite question inside
        // a file dialog); other answerers keep running there.
        answer(widget);
    });
    timer_.start();
}

Answerer::~Answerer()
{
    timer_.stop();
}

std::unique_ptr<Answerer> WhenPopup(std::function<void(QMenu*)> answer, int times)
{
    return std::make_unique<Answerer>(
        [] { return static_cast<QWidget*>(qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
        [answer](QWidget* w) { answer(static_cast<QMenu*>(w)); }, times);
}

void ClickMenuItem(QMenu* menu, QAction* action)
{
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
}

void ClickBoxButton(QWidget* box, int standardButton)
{
    auto* messageBox = qobject_cast<QMessageBox*>(box);
    // ASSERT_ in a void helper returns from this function only, not from the calling test, so the
    // box stays open.
    ASSERT_NE(messageBox, nullptr);
    QAbstractButton* button = messageBox->button(static_cast<QMessageBox::StandardButton>(standardButton));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Each 10 ms wait processes events, so a 5000 ms limit gives roughly 500 checks; the final
    // done() lets a condition met during the last wait still count.
    while (!done() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
}

bool WaitForRunEnd(const TAppForm& form)
{
    // The form is captured by reference and must outlive the wait.
    return WaitUntil([&form] { return !form.RunInProgress(); }, 30000);
}

void SaveScreenshot(QWidget* widget, const std::string& name)
{
    const std::filesystem::path folder(SORVANE_SCREENSHOT_DIR);
    std::filesystem::create_directories(folder);
    // For example, the name "main" becomes main.png inside SORVANE_SCREENSHOT_DIR, which is
    // created first if it is missing.
    const QString file = QString::fromStdString((folder / (name + ".png")).string());
    EXPECT_TRUE(widget->grab().save(file, "PNG")) << file.toStdString();
}

void DragBy(QWidget* source, Qt::MouseButton button, QPoint offset)
{
    const QPoint local = source->rect().center();
    const QPoint global = source->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), QPointF(global), button, button, Qt::NoModifier);
    QApplication::sendEvent(source, &press);
    const int steps = 4;
    // With offset (40, 0) the pointer passes centre+(10,0), (20,0), (30,0) and (40,0), holding the
    // button as the buttons state, and pending events are processed after each move.
    for (int i = 1; i <= steps; ++i) {
        const QPoint step = offset * i / steps;
        QMouseEvent move(QEvent::MouseMove, QPointF(local + step), QPointF(global + step), Qt::NoButton, button,
                         Qt::NoModifier);
        QApplication::sendEvent(source, &move);
        QApplication::processEvents();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local + offset), QPointF(global + offset), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(source, &release);
    QApplication::processEvents();
}

QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(45, 45, 48), text(230, 230, 230), base(30, 30, 30), button(60, 60, 64), grey(128, 128, 128);
    // Only the active and inactive groups get the full set; the disabled group gets grey text and
    // its own backgrounds below.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, button);
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Highlight, QColor(38, 79, 120));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::Link, QColor(0, 0, 255));
        dark.setColor(group, QPalette::ToolTipBase, window);
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::PlaceholderText, QColor(144, 144, 144));
        dark.setColor(group, QPalette::Light, QColor(80, 80, 84));
        dark.setColor(group, QPalette::Midlight, QColor(64, 64, 68));
        dark.setColor(group, QPalette::Mid, QColor(37, 37, 40));
        dark.setColor(group, QPalette::Dark, QColor(24, 24, 26));
        dark.setColor(group, QPalette::Shadow, Qt::black);
    }
    dark.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    dark.setColor(QPalette::Disabled, QPalette::Text, grey);
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
    dark.setColor(QPalette::Disabled, QPalette::Window, window);
    dark.setColor(QPalette::Disabled, QPalette::Base, window);
    dark.setColor(QPalette::Disabled, QPalette::Button, button);
    return dark;
}

const AppIdentity& OwnIdentity()
{
    // The static local is initialised once, on first call, from the running test executable's
    // version block.
    static const AppIdentity identity = [] {
        AppIdentity read;
        ReadAppIdentity(ExecutablePath(), read);
        return read;
    }();
    return identity;
}

void UseOffscreenScreen(int width, int height, const std::string& folder)
{
    const std::string file = folder + "/screens.json";
    // One screen at 96 logical DPI with a device pixel ratio of 1, so width and height are device
    // pixels; setenv then overwrites whatever platform was set before.
    std::ofstream(file) << "{ \"screens\": [ { \"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": " << width
                        << ", \"height\": " << height << ", \"logicalDpi\": 96, \"dpr\": 1 } ] }\n";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).c_str(), 1);
}

void FormTest::SetUp()
{
    // The old folder is saved before switching, and the form is built after the switch, so
    // relative files it writes land in dir.
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    context.identity = OwnIdentity();
    form = std::make_unique<TAppForm>(context);
    page = &AppFormPage::Of(*form);
    form->SetShell(shell);
    form->SetUrlOpener([this](const std::u16string& url) { openedUrls.push_back(url); });
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

void FormTest::TearDown()
{
    // page points into the form, so it is cleared before the form is destroyed; the folder is
    // restored only once the form is gone.
    page = nullptr;
    form.reset();
    std::filesystem::current_path(previousFolder_);
}

std::vector<std::u16string> FormTest::Paths() const
{
    std::vector<std::u16string> paths;
    for (std::size_t i = 0; i < form->FileCount(); ++i)
        paths.push_back(form->FileEntry(i).path);
    return paths;
}

}  // namespace sorvane::testing
