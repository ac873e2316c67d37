// A replace run as the main window lives through it: the run goes on a
// worker, the window stays painted and resizable, the status bar names the
// entry in hand, Escape or the close box stop the run at once (the file in
// hand is given up unless it is being put in place; the close box then
// closes the window), and no other input reaches the window.
#include "ui/app_form.h"

#include "ui/file_list_box.h"
#include "ui/run_worker.h"
#include "ui/ui_text.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>

namespace sorvane {

void TAppForm::CarryOutRun(std::vector<std::u16string> paths, RunInputs inputs, RunSink& windowSink,
                           RunFinished finished)
{
    runWorker_ = new RunWorker(
        windowSink, runObserver_,
        [this, finished = std::move(finished)](RunSummary summary, std::exception_ptr failure) {
            runWorker_->deleteLater();
            runWorker_ = nullptr;
            EndRun();
            Guarded([&] { finished(std::move(summary), failure); });
        },
        this);
    BeginRun();
    runWorker_->Start(std::move(paths), std::move(inputs));
}

// Input reaches the window's controls no more: they are disabled, and so is
// every command of the window's own (the menus, F1, F10). The window itself
// stays enabled: it repaints and resizes, its close box asks whether to stop,
// and Escape, with no control left to take it, comes to the window.
void TAppForm::BeginRun()
{
    runInProgress_ = true;
    stopRequested_ = false;
    closeAfterRun_ = false;
    // The view would scroll to every new current entry by itself.
    autoScrollBeforeRun_ = ListBox1->hasAutoScroll();
    ListBox1->setAutoScroll(false);
    focusBeforeRun_ = focusWidget();
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    for (QAction* action : actions()) {
        if (action->isEnabled()) {
            disabledForRun_.push_back(action);
            action->setEnabled(false);
        }
    }
}

void TAppForm::EndRun()
{
    for (QAction* action : disabledForRun_)
        action->setEnabled(true);
    disabledForRun_.clear();
    menuBar()->setEnabled(true);
    centralWidget()->setEnabled(true);
    if (focusBeforeRun_)
        focusBeforeRun_->setFocus();
    StatusBar1->clearMessage();
    runInProgress_ = false;
    stopRequested_ = false;
    ListBox1->setAutoScroll(autoScrollBeforeRun_);
    ScrollToCurrentEntry();
}

void TAppForm::RequestStop()
{
    stopRequested_ = true;
    if (runWorker_)
        runWorker_->RequestStop();
    // Said at once: the rest of the run is the worker giving up its file.
    StatusBar1->showMessage(QStringLiteral("Stopping\u2026"));
}

void TAppForm::keyPressEvent(QKeyEvent* event)
{
    if (runInProgress_ && event->key() == Qt::Key_Escape) {
        RequestStop();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TAppForm::ShowProgress(std::uint64_t inHand, std::uint64_t total, std::uint64_t changed)
{
    if (stopRequested_)
        return;  // "Stopping…" stays until the run is over
    StatusBar1->showMessage(QStringLiteral("Replacing %1 of %2 files, %3 replaced")
                                .arg(GroupedCount(inHand), GroupedCount(total), GroupedCount(changed)));
}

bool TAppForm::StopRequested()
{
    return stopRequested_;
}

void TAppForm::AskToStopRun()
{
    if (runWorker_)
        runWorker_->Hold(true);
    // The answer is in before the run is let go.
    if (AskYesNo(kApplicationTitle, u"Stop replacing? The file in hand stays as it was.")) {
        closeAfterRun_ = true;
        RequestStop();
    }
    if (runWorker_)
        runWorker_->Hold(false);
}

}  // namespace sorvane
