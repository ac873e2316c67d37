// What the about window does when used: dragging it by its background and
// pictures, the hidden picture, the "Info" menu and the link.
#include "ui/about_box.h"

#include "app/data_folder.h"
#include "filelist/open_commands.h"
#include "net/service_host.h"
#include "files/fileio.h"
#include "ui/popup_below_button.h"
#include "ui/ui_text.h"

#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <exception>

namespace sorvane {
namespace {

// The distance Panel1 moves on each slide tick.
constexpr int kEggStepPixels = 5;

}  // namespace

// The same widgets CreateControls hands to this filter for dragging.
bool TAboutBox::IsDragSource(const QObject* object) const
{
    return object == Panel1 || object == Image1 || object == Image2 || object == Label2 || object == ImageEgg;
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    // A double-click on the icon or the picture is consumed here and not passed on as a press.
    if (type == QEvent::MouseButtonDblClick && (watched == Image1 || watched == ImageEgg)) {
        if (watched == Image1)
            Image1DblClick();
        else
            ImageEggDblClick();
        return true;
    }
    if (watched == Label5) {
        if (type == QEvent::MouseButtonRelease) {
            const auto& mouse = static_cast<const QMouseEvent&>(*event);
            // The click counts only for a left-button release inside the label, so the user can
            // cancel by dragging off it.
            if (mouse.button() == Qt::LeftButton && Label5->rect().contains(mouse.position().toPoint()))
                Label5Click();
        }
        // Press and release on the link are consumed, while other events pass through.
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
    }
    if (!IsDragSource(watched))
        return QDialog::eventFilter(watched, event);
    switch (type) {
    case QEvent::MouseButtonPress:
        // The press is consumed, so the label or panel does not handle it itself.
        FormMouseDown(static_cast<const QMouseEvent&>(*event));
        return true;
    case QEvent::MouseMove:
        FormMouseMove(static_cast<const QMouseEvent&>(*event));
        return true;
    case QEvent::MouseButtonRelease:
        FormMouseUp();
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void TAboutBox::mousePressEvent(QMouseEvent* event)
{
    // Presses on the dialog's own background start a drag just as the filtered widgets do.
    FormMouseDown(*event);
}

void TAboutBox::mouseMoveEvent(QMouseEvent* event)
{
    FormMouseMove(*event);
}

void TAboutBox::mouseReleaseEvent(QMouseEvent*)
{
    FormMouseUp();
}

void TAboutBox::FormMouseDown(const QMouseEvent& event)
{
    // The right button is left for a context menu, should the window ever get one.
    if (event.button() == Qt::RightButton)
        return;
    // Screen coordinates, because the window moves under the mouse and local positions would shift
    // with it.
    const QPoint screen = event.globalPosition().toPoint();
    dx = screen.x();
    dy = screen.y();
    dragging = true;
}

void TAboutBox::FormMouseMove(const QMouseEvent& event)
{
    if (!dragging)
        return;
    const QPoint screen = event.globalPosition().toPoint();
    // A press at (500,300) followed by a move to (510,295) shifts the window by (10,-5). The new
    // point then becomes the reference.
    move(pos() + QPoint(screen.x() - dx, screen.y() - dy));
    dx = screen.x();
    dy = screen.y();
}

void TAboutBox::FormMouseUp()
{
    dragging = false;
}

void TAboutBox::Image1DblClick()
{
    // A double-click during the slide is ignored, so the timer is not restarted.
    if (TimerEgg->isActive())
        return;
    PanelEgg->show();
    TimerEgg->start();
}

void TAboutBox::TimerEggTimer()
{
    // The panel moves right 5 pixels a tick. The timer stops once its left edge is past the
    // window's width, leaving the panel entirely out of view.
    Panel1->move(Panel1->x() + kEggStepPixels, Panel1->y());
    if (Panel1->x() > width())
        TimerEgg->stop();
}

void TAboutBox::ImageEggDblClick()
{
    // The picture cannot be dismissed while the panel is still sliding.
    if (TimerEgg->isActive())
        return;
    PanelEgg->hide();
    // Panel1 is centred horizontally again and keeps its vertical place.
    Panel1->move((width() - Panel1->width()) / 2, Panel1->y());
}

void TAboutBox::BitBtn2Click()
{
    ShowPopupBelowButton(popups_, BitBtn2, PopupMenu1);
}

void TAboutBox::OpenPage(const std::u16string& url)
{
    // Whether a browser came up is not reported: there is nothing the user could do about it here.
    try {
        // Any std::exception from the opener is swallowed.
        openUrl_(url);
    } catch (const std::exception&) {
    }
}

void TAboutBox::Label5Click()
{
    OpenPage(MakerHomePage());
}

void TAboutBox::Credits1Click()
{
    OpenPage(u"https://" + ServiceHost() + u"/blog/credits-and-acknowledgements/");
}

void TAboutBox::Howtouninstall1Click()
{
    OpenPage(u"http://" + ServiceHost() + u"/blog/how-to-uninstall-zandrel-software/");
}

void TAboutBox::LicensePrivacyPolicy1Click()
{
    // The licence is looked for in programFolder_, which SetProgramFolder can replace.
    const std::u16string path = LicenseFile(programFolder_);
    if (IsExistingFile(path)) {
        shell_.OpenInTextEditor(path);
        return;
    }
    // Without the file, a modal error box is shown and nothing is opened.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("License"), QStringLiteral("File not found!"),
                    QMessageBox::Ok, this);
    box.exec();
}

}  // namespace sorvane
