// A replace run as the main window lives through it: the window stays painted
// and resizable, the status bar counts the entries, Escape or the close box
// stop the run between two files, and no other input reaches the window.
#include "ui/app_form.h"

#include "ui/ui_text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSizeGrip>
#include <QStatusBar>
#include <QWindow>

namespace sorvane {
namespace {

// Events run at most this often during a run: often enough to repaint and
// resize smoothly, rarely enough to cost a run of small files next to nothing.
constexpr qint64 kRunEventIntervalMs = 25;

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Installed on the application for the length of a run. Events that reach
// windows (rather than their widgets) pass: Qt hands them on to a widget,
// where they are judged.
class RunInputFilter : public QObject {
public:
    explicit RunInputFilter(TAppForm& form) : QObject(&form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsUserInput(event->type()) || qobject_cast<QWindow*>(watched))
            return false;
        // The run's own boxes (a failed file, the stop question, the results)
        // are modal, and Qt already keeps their input to them.
        if (QApplication::activeModalWidget())
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // The size grip only resizes the window.
        if (qobject_cast<QSizeGrip*>(widget))
            return false;
        if (event->type() == QEvent::KeyPress && widget && widget->window() == &form_ &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            form_.RequestStop();
        return true;
    }

private:
    TAppForm& form_;
};

void TAppForm::BeginRun()
{
    runInProgress_ = true;
    stopRequested_ = false;
    runEventClock_.invalidate();
    if (!runFilter_)
        runFilter_ = new RunInputFilter(*this);
    qApp->installEventFilter(runFilter_);
}

void TAppForm::EndRun()
{
    qApp->removeEventFilter(runFilter_);
    StatusBar1->clearMessage();
    runInProgress_ = false;
    stopRequested_ = false;
}

void TAppForm::RunPendingEvents()
{
    if (runEventClock_.isValid() && runEventClock_.elapsed() < kRunEventIntervalMs)
        return;
    QCoreApplication::processEvents();
    runEventClock_.start();
}

void TAppForm::ShowProgress(std::uint64_t done, std::uint64_t total, std::uint64_t changed)
{
    StatusBar1->showMessage(QStringLiteral("Replacing %1 of %2 files, %3 replaced")
                                .arg(GroupedCount(done), GroupedCount(total), GroupedCount(changed)));
    RunPendingEvents();
}

bool TAppForm::StopRequested()
{
    RunPendingEvents();
    return stopRequested_;
}

bool TAppForm::AskToStopRun()
{
    return AskYesNo(kApplicationTitle, u"Stop replacing after the file in hand?");
}

}  // namespace sorvane
