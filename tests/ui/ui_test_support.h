#pragma once
// What the window tests share: a shown main window in a fresh folder, ways to
// answer the modal boxes and popup menus that the code under test opens, a
// recorder in place of the desktop's programs, and screenshots.
#include "app/program_context.h"
#include "app_form_page.h"
#include "filelist/open_commands.h"
#include "support/temp_dir.h"
#include "ui/app_form.h"

#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvane::testing {

// Watches for a widget to become the active modal window (or popup) and hands
// it to a callback once: code under test that calls exec() blocks in its own
// event loop, where this keeps running. Stops when destroyed.
class Answerer {
public:
    Answerer(std::function<QWidget*()> find, std::function<void(QWidget*)> answer, int times = 1);
    ~Answerer();
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;

    int answered() const { return answered_; }

private:
    QTimer timer_;
    int answered_ = 0;
};

// Answers the next modal window of type W (QMessageBox, QFileDialog, TRF, ...).
template <class W>
std::unique_ptr<Answerer> WhenModal(std::function<void(W*)> answer, int times = 1)
{
    return std::make_unique<Answerer>(
        [] { return static_cast<QWidget*>(qobject_cast<W*>(QApplication::activeModalWidget())); },
        [answer](QWidget* w) { answer(static_cast<W*>(w)); }, times);
}

// Answers the next popup menu that opens.
std::unique_ptr<Answerer> WhenPopup(std::function<void(QMenu*)> answer, int times = 1);

// Chooses an item of an open menu with the mouse.
void ClickMenuItem(QMenu* menu, QAction* action);
// Clicks a button of a message box by its standard button.
void ClickBoxButton(QWidget* box, int standardButton);

// Runs the event loop until `done` or the time is up; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Runs the event loop until the window's run has ended, its boxes and results
// answered; false when it has not within 30 s.
bool WaitForRunEnd(const TAppForm& form);

// Writes a PNG of the widget into the build's screenshot folder.
void SaveScreenshot(QWidget* widget, const std::string& name);

// Presses `button` on `source` at its centre, moves by `offset` in steps and
// lets go, all in screen coordinates the way a hand would, with the windows
// catching up after every step.
void DragBy(QWidget* source, Qt::MouseButton button, QPoint offset);

// A dark desktop's palette, every role the program colours with set (a link
// colour excepted: a dark theme that forgets it keeps the toolkit's pure blue).
QPalette DarkPalette();

// The test program's own identity, read once from its version block.
const AppIdentity& OwnIdentity();

// Before the application is made: Qt's offscreen platform with one screen of
// `width` x `height` device pixels (its description written into `folder`),
// whatever platform the environment asked for.
void UseOffscreenScreen(int width, int height, const std::string& folder);

class RecordingShell : public ShellActions {
public:
    std::vector<std::u16string> calls;  // "open:<path>", "show:<path>", "edit:<path>"
    void OpenDocument(const std::u16string& path) override { calls.push_back(u"open:" + path); }
    void ShowInFileManager(const std::u16string& path) override { calls.push_back(u"show:" + path); }
    void OpenInTextEditor(const std::u16string& path) override { calls.push_back(u"edit:" + path); }
};

// A main window, shown and active, working in a fresh temporary folder (the
// current folder during the test, so a log without a data folder lands there).
class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::u16string Path(const std::string& name) const { return dir.u16(name); }
    std::vector<std::u16string> Paths() const;

    TempDir dir;
    RecordingShell shell;
    std::vector<std::u16string> openedUrls;
    ProgramContext context;
    std::unique_ptr<TAppForm> form;
    AppFormControls* page = nullptr;  // the form's controls

private:
    std::filesystem::path previousFolder_;
};

}  // namespace sorvane::testing
