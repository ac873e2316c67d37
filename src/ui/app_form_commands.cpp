// The main window's commands: which handler each control and menu item runs,
// and the handlers that belong to the window itself.
#include "ui/app_form.h"

#include "app/undo_last_run.h"
#include "engine/undo.h"
#include "files/run_journal.h"

#include "app/run_defaults.h"
#include "filelist/file_list.h"
#include "filelist/list_transfer.h"
#include "filelist/open_commands.h"
#include "identity/identity.h"
#include "net/service_host.h"
#include "ui/about_box.h"
#include "ui/advanced_search_form.h"
#include "ui/feedback_form.h"
#include "ui/file_list_box.h"
#include "ui/form_widgets.h"
#include "ui/popup_below_button.h"
#include "ui/ui_text.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <exception>
#include <memory>
#include <thread>

namespace sorvane {

void TAppForm::Guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        ShowErrorReport(this, QString::fromUtf8(e.what()));
    }
}

std::function<void()> TAppForm::Command(std::function<void()> action)
{
    return [this, action = std::move(action)] { Guarded(action); };
}

void TAppForm::ConnectCommands()
{
    connect(Button1, &QPushButton::clicked, this, &TAppForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TAppForm::Button2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TAppForm::BitBtn1Click);

    // A menu item that does what a button or another item does runs that
    // one's handler: one implementation per command.
    const auto addFiles = Command([this] { AddChosenFiles(*this, *this); });
    connect(AddFiles1, &QAction::triggered, this, addFiles);
    connect(AddFiles2, &QAction::triggered, this, addFiles);
    connect(AddFilesAdvanced1, &QAction::triggered, this, &TAppForm::AddFilesAdvanced1Click);
    connect(AddFilesAdvanced2, &QAction::triggered, this, &TAppForm::AddFilesAdvanced1Click);
    const auto removeSelected = Command([this] { RemoveSelectedPaths(*this); });
    connect(RemoveS1, &QAction::triggered, this, removeSelected);
    connect(DeleteSelected1, &QAction::triggered, this, removeSelected);
    const auto removeAll = Command([this] { RemoveAllPaths(*this); });
    connect(RemoveA1, &QAction::triggered, this, removeAll);
    connect(RemoveAll1, &QAction::triggered, this, removeAll);
    const auto load = Command([this] { LoadChosenListFile(*this, *this, *this); });
    connect(SpeedButton1, &QToolButton::clicked, this, load);
    connect(Loadsourcelistfromfile1, &QAction::triggered, this, load);
    const auto save = Command([this] { SaveChosenListFile(*this, *this, *this); });
    connect(SpeedButton2, &QToolButton::clicked, this, save);
    connect(Savesourcelisttofile1, &QAction::triggered, this, save);
    connect(Copy1, &QAction::triggered, this, Command([this] { CopyListToClipboard(*this, *this, *this); }));
    connect(Paste1, &QAction::triggered, this, Command([this] { PasteListFromClipboard(*this, *this, *this); }));
    connect(OpenFile1, &QAction::triggered, this, Command([this] { OpenCurrentFile(*this, *shell_); }));
    connect(OpenFileLocation1, &QAction::triggered, this, Command([this] { ShowCurrentFileLocation(*this, *shell_); }));
    connect(OpenwithNotepad1, &QAction::triggered, this, Command([this] { OpenCurrentFileInEditor(*this, *shell_); }));

    connect(Exit1, &QAction::triggered, this, &TAppForm::Exit1Click);
    connect(Help2, &QAction::triggered, this, &TAppForm::Help2Click);
    connect(SendFeedback1, &QAction::triggered, this, &TAppForm::SendFeedback1Click);
    connect(About1, &QAction::triggered, this, &TAppForm::About1Click);
    connect(KeepLineBreaks1, &QAction::triggered, this, &TAppForm::KeepLineBreaks1Click);
    connect(PreserveCase1, &QAction::triggered, this, &TAppForm::PreserveCase1Click);
    connect(UndoLastRun1, &QAction::triggered, this, &TAppForm::UndoLastRun1Click);

    connect(ListBox1, &QWidget::customContextMenuRequested, this, &TAppForm::ListBox1ContextMenu);
    connect(ListBox1, &FileListBox::filesDropped, this, &TAppForm::ListBox1FilesDropped);
    // The list's keys: Delete as "Remove Selected", Ctrl+V as "Paste", and
    // Ctrl+C copies the selected paths the way "Copy All" copies them all.
    connect(ListBox1, &FileListBox::removeSelectedRequested, this, removeSelected);
    connect(ListBox1, &FileListBox::pasteRequested, this, Command([this] { PasteListFromClipboard(*this, *this, *this); }));
    connect(ListBox1, &FileListBox::copySelectedRequested, this, Command([this] {
        if (const std::u16string text = SelectedListText(*this); !text.empty())
            SetClipboardText(text);
    }));
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, ListBox1Model,
            &FileListModel::SyncSelection);
    connect(ListBox1->selectionModel(), &QItemSelectionModel::currentChanged, ListBox1Model,
            [this](const QModelIndex& current) { ListBox1Model->SyncCurrent(current); });
    connect(ListBox1Model, &FileListModel::currentSettled, this, [this](int row) {
        const QModelIndex index = row >= 0 ? ListBox1Model->index(row) : QModelIndex();
        ListBox1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    });
}

void TAppForm::Button1Click()
{
    ShowPopupBelowButton(popups_, Button1, PopupMenuAdd);
}

void TAppForm::Button2Click()
{
    ShowPopupBelowButton(popups_, Button2, PopupMenuRemove);
}

void TAppForm::BitBtn1Click()
{
    // Events run during a run; a second run must not start inside the first.
    if (runInProgress_)
        return;
    Guarded([this] { desktop_.RunReplacement(); });
}

void TAppForm::TimerParamTimer()
{
    TimerParam->stop();
    Guarded([this] { desktop_.HandleCommandLine(arguments_); });
}

void TAppForm::Exit1Click()
{
    // Leaves the loop without closing the window: QCoreApplication::quit()
    // would first try to close every window, and the close handler would
    // write the closing line that this path must not write.
    exiting_ = true;
    QCoreApplication::exit(0);
}

void TAppForm::KeepLineBreaks1Click()
{
    // The mark is the choice; a settings file that cannot be written is
    // said, and the choice holds for this run of the program all the same.
    Guarded([this] { WriteKeepLineBreaks(ProgramSettingsFile(), KeepLineBreaks1->isChecked()); });
}

void TAppForm::PreserveCase1Click()
{
    Guarded([this] { WritePreserveCase(ProgramSettingsFile(), PreserveCase1->isChecked()); });
}

void TAppForm::UndoLastRun1Click()
{
    Guarded([this] {
        const std::u16string folder = DefaultJournalFolder();
        const std::optional<std::string> id = AskToUndoLastRun(*this, folder);
        if (!id)
            return;
        const RunInputs inputs = App().WithProgramSettings(RunInputs{});
        // The files go back on a worker, the window live under the hourglass;
        // the closing box comes back to the window's thread.
        UndoLastRun1->setEnabled(false);
        SetPointer(PointerShape::Hourglass);
        QPointer<TAppForm> self(this);
        std::thread([self, folder, id = *id, logFile = inputs.logFile, setup = inputs.files] {
            auto result = std::make_shared<UndoResult>();
            try {
                *result = UndoRun(folder, id, false, logFile, setup);
            } catch (const std::exception& e) {
                result->warning = FromUtf8(e.what());
            }
            QMetaObject::invokeMethod(
                qApp,
                [self, result] {
                    if (!self)
                        return;
                    self->SetPointer(PointerShape::Default);
                    self->UndoLastRun1->setEnabled(true);
                    ShowUndoResult(*self, *result);
                },
                Qt::QueuedConnection);
        }).detach();
    });
}

void TAppForm::Help2Click()
{
    // Whether a browser came up is not reported: there is nothing the user could do about it here.
    try {
        openUrl_(OnlineHelpUrl(app_.Context().identity.ProductName));
    } catch (const std::exception&) {
    }
}

void TAppForm::AddFilesAdvanced1Click()
{
    // Not modal, and a new one each time: several may be open at once, and
    // each frees itself when closed.
    auto* form = new TAdvancedFileSearchForm(*this, app_.Context().searchFolder, this);
    form->show();
}

void TAppForm::SendFeedback1Click()
{
    // Frees itself when it closes.
    const AppIdentity& identity = app_.Context().identity;
    auto* form = new TFeedbackForm(identity, DefaultFeedbackService(identity, app_.Context().certificateAuthorities), this);
    form->exec();
}

void TAppForm::About1Click()
{
    // Frees itself when it closes.
    auto* box = new TAboutBox(app_.Context().identity, openUrl_, *shell_, popups_, this);
    box->exec();
}

void TAppForm::ListBox1ContextMenu(const QPoint& position)
{
    PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(position));
}

void TAppForm::ListBox1FilesDropped(const std::vector<std::u16string>& paths)
{
    // The list stays as it is while a run goes through it.
    if (runInProgress_)
        return;
    // Handled once the drop itself has finished: the folder questions are
    // modal, and a file manager waits for the end of the drop before it
    // reacts again.
    QTimer::singleShot(0, this, [this, paths] { Guarded([this, &paths] { HandleDroppedFiles(*this, *this, *this, paths); }); });
}

void TAppForm::closeEvent(QCloseEvent* event)
{
    // The close box during a run asks; Yes stops the run after the file in
    // hand, and the run closes the window once it has stopped (CloseAfterRun).
    // The run's own close, after it ends, goes on.
    if (runInProgress_ && !closingFromLogic_) {
        event->ignore();
        AskToStopRun();
        return;
    }
    if (exiting_) {
        event->accept();
        return;
    }
    try {
        app_.WriteCloseLine();
        event->accept();
    } catch (const std::exception& e) {
        ShowErrorReport(this, QString::fromUtf8(e.what()));
        event->ignore();
    }
}

}  // namespace sorvane
