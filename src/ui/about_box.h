#pragma once
// TAboutBox, the about window: product name and version, the program's
// icon, the maker's logo and link, the "Info" menu, and behind the content
// panel the falling-characters animation. Double-clicking the icon slides the
// panel out and uncovers a picture; double-clicking the picture brings it back.
#include "identity/identity.h"
#include "ui/matrix_image.h"
#include "ui/matrix_rain.h"

#include "ui/popup_below_button.h"

#include <QDialog>

#include <functional>
#include <string>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace sorvane {

class ShellActions;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const std::u16string&)>;

    // `openUrl` hands web addresses to the browser and `shell` opens the
    // licence in the text editor; the main window passes its own, tests recorders.
    // `popups` is the program's memory of the last popup under a button.
    TAboutBox(const AppIdentity& identity, UrlOpener openUrl, ShellActions& shell, PopupMemory& popups,
              QWidget* parent = nullptr);
    ~TAboutBox() override;

    // The folder "License..." looks in; the running program's folder unless set.
    void SetProgramFolder(std::u16string folder) { programFolder_ = std::move(folder); }

    const QImage& AnimationImage() const { return canvas_.Image(); }
    // The drop table the animation drives.
    const MatrixState& Animation() const { return animation_; }

    // Handlers, public so that tests can drive the timers themselves.
    void tmTimerTimer();
    void TimerEggTimer();
    void Image1DblClick();
    void ImageEggDblClick();
    void HighDPIImageYukle();
    void BitBtn2Click();
    void Label5Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();

    QWidget* Panel1;
    QLabel* Image2;
    QFrame* Bevel1;
    QLabel* Image1;
    QLabel* Label2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel* Label5;
    QWidget* PanelEgg;
    QLabel* ImageEgg;
    QTimer* tmTimer;
    QTimer* TimerEgg;
    QMenu* PopupMenu1;
    QAction* Credits1;
    QAction* Howtouninstall1;
    QAction* LicensePrivacyPolicy1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateInfoMenu();
    void FormCreate();
    void StartMatrix();
    // Renders the pictures and the animation's image again when the window
    // has come to a screen of another pixel density.
    void FormAfterMonitorDpiChanged();
    void FormMouseDown(const QMouseEvent& event);
    void FormMouseMove(const QMouseEvent& event);
    void FormMouseUp();
    bool IsDragSource(const QObject* object) const;
    void OpenPage(const std::u16string& url);
    // The part of the window the animation shows through: all of it but the opaque panels over it.
    QRegion AnimationRegion() const;

    AppIdentity identity_;
    UrlOpener openUrl_;
    ShellActions& shell_;
    PopupMemory& popups_;
    std::u16string programFolder_;

    SeededMatrixRandom random_;
    MatrixImage canvas_;
    MatrixState animation_;
    MatrixRain rain_;
    qreal renderedRatio_ = 0;
    bool watchingScreen_ = false;

    bool dragging = false;
    int dx = 0;
    int dy = 0;
};

}  // namespace sorvane
