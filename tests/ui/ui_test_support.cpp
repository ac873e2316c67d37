#include "ui_test_support.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <cstdlib>
#include <fstream>

namespace sorvane::testing {

Answerer::Answerer(std::function<QWidget*()> find, std::function<void(QWidget*)> answer, int times)
{
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, find, answer, times] {
        QWidget* widget = find();
        if (!widget || !widget->isVisible())
            return;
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
    ASSERT_NE(messageBox, nullptr);
    QAbstractButton* button = messageBox->button(static_cast<QMessageBox::StandardButton>(standardButton));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
}

void SaveScreenshot(QWidget* widget, const std::string& name)
{
    const std::filesystem::path folder(SORVANE_SCREENSHOT_DIR);
    std::filesystem::create_directories(folder);
    const QString file = QString::fromStdString((folder / (name + ".png")).string());
    EXPECT_TRUE(widget->grab().save(file, "PNG")) << file.toStdString();
}

QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(0x2d, 0x2d, 0x30), text(0xe6, 0xe6, 0xe6), base(0x1e, 0x1e, 0x1e);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, QColor(0x3c, 0x3c, 0x3f));
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        // A dark theme that forgets its link colour keeps the toolkit's pure blue.
        dark.setColor(group, QPalette::Link, QColor(0, 0, 255));
        dark.setColor(group, QPalette::ToolTipBase, window);
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
        dark.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x54));
        dark.setColor(group, QPalette::Midlight, QColor(0x40, 0x40, 0x44));
        dark.setColor(group, QPalette::Mid, QColor(0x25, 0x25, 0x28));
        dark.setColor(group, QPalette::Dark, QColor(0x18, 0x18, 0x1a));
        dark.setColor(group, QPalette::Shadow, Qt::black);
    }
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::Window, window);
    dark.setColor(QPalette::Disabled, QPalette::Base, window);
    dark.setColor(QPalette::Disabled, QPalette::Button, QColor(0x3c, 0x3c, 0x3f));
    return dark;
}

void UseOffscreenScreen(int width, int height, const std::string& folder)
{
    const std::string file = folder + "/screens.json";
    std::ofstream(file) << "{ \"screens\": [ { \"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": " << width
                        << ", \"height\": " << height << ", \"logicalDpi\": 96, \"dpr\": 1 } ] }\n";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).c_str(), 1);
}

void FormTest::SetUp()
{
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    form = std::make_unique<TAppForm>();
    form->SetShell(shell);
    form->SetUrlOpener([this](const std::u16string& url) { openedUrls.push_back(url); });
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

void FormTest::TearDown()
{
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
