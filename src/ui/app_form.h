#pragma once
// TAppForm, the main window: the file list, the Find and Replace texts, the
// option boxes, the menus and the "Replace All Files" button. It is the Qt
// front end of AppWindow; what the commands do lives in the logic below it.
#include "app/application.h"
#include "app/desktop_program.h"
#include "ui/popup_below_button.h"
#include "window/app_window.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;

namespace sorvane {

namespace testing {
class AppFormPage;
}

class ShellActions;
class UpdateChecker;
class GlyphButton;
class FileListBox;
class FileListModel;
class StripSplitter;
class RunWorker;

// The main window's controls and menu items, by the names the rest of the
// program knows them by. The window holds them as a private base: it keeps
// them to itself, and tests reach them through their page object.
struct AppFormControls {
    QLabel* LabelFileList = nullptr;
    FileListBox* ListBox1 = nullptr;
    FileListModel* ListBox1Model = nullptr;
    QWidget* ButtonRow = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    StripSplitter* Splitter1 = nullptr;
    QWidget* FindStrip = nullptr;
    QLabel* LabelFind = nullptr;
    QPlainTextEdit* Edit2 = nullptr;
    QCheckBox* CheckBoxCS = nullptr;
    QCheckBox* CheckBoxMWW = nullptr;
    QCheckBox* CheckBoxRegex = nullptr;
    StripSplitter* Splitter2 = nullptr;
    QWidget* ReplaceStrip = nullptr;
    QLabel* LabelReplace = nullptr;
    QPlainTextEdit* Edit3 = nullptr;
    QWidget* BottomStrip = nullptr;
    QCheckBox* CheckBoxBU = nullptr;
    QCheckBox* CheckBoxDV = nullptr;
    GlyphButton* BitBtn1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* TimerParam = nullptr;

    QMenu* FileMenu = nullptr;
    QAction* AddFiles2 = nullptr;
    QAction* AddFilesAdvanced2 = nullptr;
    QAction* Loadsourcelistfromfile1 = nullptr;
    QAction* Savesourcelisttofile1 = nullptr;
    QAction* KeepLineBreaks1 = nullptr;
    QAction* PreserveCase1 = nullptr;
    QAction* UndoLastRun1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* Help2 = nullptr;
    QAction* UpdateNotifications1 = nullptr;
    QAction* UpdateNotificationsBar = nullptr;
    QAction* SendFeedback1 = nullptr;
    QAction* About1 = nullptr;

    QMenu* PopupMenuAdd = nullptr;
    QAction* AddFiles1 = nullptr;
    QAction* AddFilesAdvanced1 = nullptr;
    QMenu* PopupMenuRemove = nullptr;
    QAction* RemoveS1 = nullptr;
    QAction* RemoveA1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* OpenFile1 = nullptr;
    QAction* OpenFileLocation1 = nullptr;
    QAction* OpenwithNotepad1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* DeleteSelected1 = nullptr;
    QAction* RemoveAll1 = nullptr;
};

class TAppForm : public QMainWindow, public AppWindow, private AppFormControls {
    Q_OBJECT
public:
    // `arguments` are the program's command-line arguments without the
    // program's name; TimerParam hands them to the command-line handler once
    // the event loop runs.
    // `context` is the program's, made in main; it outlives the window.
    explicit TAppForm(ProgramContext& context, std::vector<std::u16string> arguments = {}, QWidget* parent = nullptr);
    ~TAppForm() override;

    // The creation handler: identity, caption, data folder, the first log
    // line and the hint. A failure is shown and the window opens all the same.
    void FormCreate();

    Application& App() { return app_; }
    // From a press of "Replace All Files" until its run has ended.
    bool RunInProgress() const { return runInProgress_; }
    UpdateChecker& Checker() { return *updateChecker_; }
    // The desktop programs behind the open commands and the results dialog,
    // and the browser behind Online Help; tests put recorders in their place.
    void SetShell(ShellActions& shell) { shell_ = &shell; }
    void SetUrlOpener(std::function<void(const std::u16string&)> opener) { openUrl_ = std::move(opener); }
    // A sink that hears every call of the window's runs on the worker's
    // thread, once the window has been handed it; tests make a file take as
    // long as they like there. Null for none.
    void SetRunObserver(RunSink* observer) { runObserver_ = observer; }
    // The program's one memory of the last popup under a button, handed to
    // every window this one opens.
    PopupMemory& Popups() { return popups_; }

    // AppWindow
    std::u16string FindText() const override;
    void SetFindText(const std::u16string& text) override;
    std::u16string ReplaceText() const override;
    void SetReplaceText(const std::u16string& text) override;
    bool CaseSensitive() const override;
    bool MatchWholeWord() const override;
    bool UseRegex() const override;
    bool BackupFiles() const override;
    bool DynamicVariables() const override;
    bool KeepLineBreaks() const override;
    bool PreserveCase() const override;
    std::size_t FileCount() const override;
    FileListEntry FileEntry(std::size_t index) const override;
    bool FileListContains(const std::u16string& path) const override;
    void AppendFile(FileListEntry entry) override;
    std::vector<std::size_t> SelectedFiles() const override;
    void RemoveSelectedFiles() override;
    void RemoveAllFiles() override;
    std::ptrdiff_t CurrentFile() const override;
    void SetCurrentFile(std::ptrdiff_t index) override;
    void SetPointer(PointerShape shape) override;
    void ShowMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon) override;
    bool AskYesNo(const std::u16string& caption, const std::u16string& text) override;
    std::vector<std::u16string> ChooseFilesToAdd() override;
    std::optional<std::u16string> ChooseListToLoad() override;
    std::optional<std::u16string> ChooseListToSave() override;
    std::u16string ClipboardText() override;
    void SetClipboardText(const std::u16string& text) override;
    std::vector<std::u16string> ClipboardUrls() override;
    void ShowProgress(std::uint64_t inHand, std::uint64_t total, std::uint64_t changed) override;
    bool StopRequested() override;
    bool CloseAfterRun() override { return closeAfterRun_; }
    void ShowResults(std::uint64_t searched, std::uint64_t changed, RunOutcome outcome) override;
    void PressReplaceButton() override;
    void CloseWindow() override;

    void SetCaption(const std::u16string& caption);
    void SetDynamicVariablesHint(const std::u16string& hint);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape during a run stops it at once (see RequestStop).
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class testing::AppFormPage;

    // Construction, in app_form.cpp.
    void CreateControls();
    void CreateMenus();
    void ConnectCommands();
    QAction* NewAction(const char* name, const QString& caption, const char* icon = nullptr);

    // Handlers, in app_form_commands.cpp.
    void Button1Click();
    void Button2Click();
    void BitBtn1Click();
    void TimerParamTimer();
    void Exit1Click();
    void Help2Click();
    void AddFilesAdvanced1Click();
    void SendFeedback1Click();
    void About1Click();
    void KeepLineBreaks1Click();
    void PreserveCase1Click();
    void UndoLastRun1Click();
    void ListBox1ContextMenu(const QPoint& position);
    void ListBox1FilesDropped(const std::vector<std::u16string>& paths);
    // Runs one command; a failure nothing else caught is shown, and the window goes on.
    void Guarded(const std::function<void()>& command);
    // A command run through Guarded.
    std::function<void()> Command(std::function<void()> action);

    Application app_;
    DesktopProgram desktop_;
    std::vector<std::u16string> arguments_;
    ShellActions* shell_;
    PopupMemory popups_;
    std::function<void(const std::u16string&)> openUrl_;
    // TimerChecker, "Update Notifications" and the notification window.
    std::unique_ptr<UpdateChecker> updateChecker_;
    // Set by Exit: the loop ends without the close handler.
    bool exiting_ = false;
    bool overridingCursor_ = false;

    // The run, in app_form_run.cpp: it goes on a worker while the window
    // repaints; only Escape and the close box reach the window meanwhile.
    void CarryOutRun(std::vector<std::u16string> paths, RunInputs inputs, RunSink& windowSink, RunFinished finished);
    void BeginRun();
    void EndRun();
    void RequestStop();
    // Asked when the close box is used during a run: Yes stops it after the
    // file in hand and closes the window then, without the results. The run
    // waits before its next entry while the question is open.
    void AskToStopRun();
    // During a run the list follows the current entry once per turn of the
    // event loop rather than once per entry: every scroll moves the whole
    // picture of the list, and thousands of entries pass between two paints.
    // Boxes and the run's end bring the scroll up to date first.
    void ScrollToCurrentEntry();
    bool scrollPending_ = false;
    bool autoScrollBeforeRun_ = true;
    RunWorker* runWorker_ = nullptr;  // the run in progress, if any
    RunSink* runObserver_ = nullptr;
    bool runInProgress_ = false;
    bool stopRequested_ = false;
    bool closeAfterRun_ = false;
    bool closingFromLogic_ = false;
    QPointer<QWidget> focusBeforeRun_;
    std::vector<QAction*> disabledForRun_;  // the window's own commands a run turned off
};

}  // namespace sorvane
