/*
 * Builds the about dialog: the constructor makes both timers, then the controls, then the info
 * menu, and then FormCreate fills in texts and pictures and starts the animation. Every 50 ms
 * tmTimer steps rain_ onto canvas_ and repaints only the region outside the opaque panels.
 * paintEvent copies that region from the canvas image at its device pixel ratio. Pictures are
 * rendered from SVG at the current pixel ratio, which renderedRatio_ records. A resize, or a move
 * to a screen of another density, resets the canvas and restarts the rain.
 */
#include "ui/about_box.h"

#include "identity/identity.h"
#include "net/service_host.h"
#include "files/fileio.h"
#include "ui/screen_fit.h"
#include "ui/ui_text.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>

#include <random>

namespace sorvane {
namespace {

// The window's measures, in pixels at 96 dots per inch.
constexpr int kClientWidth = 446;
constexpr int kClientHeight = 374;
constexpr QRect kPanel1Place(48, 42, 350, 291);
constexpr QRect kLogoPlace(3, 3, 344, 105);
constexpr QRect kBevelPlace(9, 122, 34, 34);
constexpr int kIconSize = 32;
constexpr QRect kLabel2Place(49, 122, 290, 40);
constexpr QRect kOkPlace(49, 224, 122, 33);
constexpr QRect kInfoPlace(177, 224, 122, 33);
constexpr int kLinkHeight = 13;
constexpr QSize kEggPanelSize(324, 220);
constexpr QRect kEggPicturePlace(2, 3, 320, 214);
constexpr int kTextPixels = 11;
constexpr int kLargeTextPixels = 16;
constexpr int kLinkTextPixels = 11;
// Twenty animation steps a second.
constexpr int kMatrixTickMs = 50;
// The slide timer's interval; each tick moves Panel1 by a fixed step.
constexpr int kEggTickMs = 5;

const QColor kLime(0, 255, 0);
const QColor kButtonFace(48, 48, 48);

QPixmap RenderSvg(const QString& resource, QSize size, qreal ratio)
{
    // The pixmap is made in device pixels: 32x32 at ratio 1.5 becomes 48x48. Setting the ratio
    // afterwards lets it lay out as 32x32 again.
    QPixmap pixmap(size * ratio);
    // Transparent fill, so the SVG's empty parts show the label's background.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QWidget* NewPanel(const char* name, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    // Opaque, so that the animation's repaints can leave the panel out.
    panel->setAutoFillBackground(true);
    return panel;
}

QLabel* NewPicture(const char* name, QRect place, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* NewButton(const char* name, QRect place, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setFont(PixelFont(QStringLiteral("Tahoma"), kLargeTextPixels));
    return button;
}

QPalette AboutPalette(QPalette palette)
{
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Button, kButtonFace);
    palette.setColor(QPalette::ButtonText, Qt::white);
    return palette;
}

}  // namespace

// rain_ is given canvas_, random_ and animation_, which are declared before it in the class and so
// are built first.
TAboutBox::TAboutBox(const AppIdentity& identity, UrlOpener openUrl, ShellActions& shell, PopupMemory& popups,
                     QWidget* parent)
    : QDialog(parent),
      identity_(identity),
      openUrl_(std::move(openUrl)),
      shell_(shell),
      popups_(popups),
      programFolder_(ExecutableFolder()),
      random_(std::random_device{}()),
      rain_(canvas_, random_, animation_)
{
    setObjectName(QStringLiteral("AboutBox"));
    // The dialog deletes itself when closed, so a caller must not use the pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window with only a title and a close button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(PixelFont(QStringLiteral("Tahoma"), kTextPixels));
    setPalette(AboutPalette(palette()));
    // On a screen too small for it the box gives up rain around the panel.
    setFixedSize(FitOnScreen(this, QSize(kClientWidth, kClientHeight), kPanel1Place.size()));
    CentreOnScreen(this, size());

    tmTimer = new QTimer(this);
    tmTimer->setObjectName(QStringLiteral("tmTimer"));
    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
    TimerEgg = new QTimer(this);
    TimerEgg->setObjectName(QStringLiteral("TimerEgg"));
    // The slide timer's interval is fixed here; Image1DblClick starts it.
    TimerEgg->setInterval(kEggTickMs);
    connect(TimerEgg, &QTimer::timeout, this, &TAboutBox::TimerEggTimer);

    // FormCreate sets texts on widgets and actions that the two calls before it create, so this
    // order is required.
    CreateControls();
    CreateInfoMenu();
    FormCreate();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::CreateControls()
{
    // Made first, so that Panel1 covers it until the panel slides away.
    PanelEgg = NewPanel("PanelEgg", this);
    PanelEgg->resize(kEggPanelSize);
    // Presses on the hidden picture's panel stop here instead of reaching the dialog, where they
    // would start a drag.
    PanelEgg->setAttribute(Qt::WA_NoMousePropagation);
    PanelEgg->hide();
    ImageEgg = NewPicture("ImageEgg", kEggPicturePlace, PanelEgg);

    // Made after PanelEgg, so it is stacked above it.
    Panel1 = NewPanel("Panel1", this);
    // Where the box is, less what a small screen took from it on either side.
    Panel1->setGeometry(kPanel1Place.translated(-(kClientWidth - width()) / 2, -(kClientHeight - height() + 1) / 2));
    Image2 = NewPicture("Image2", kLogoPlace, Panel1);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(kBevelPlace);
    // Mouse events on the frame's border are not passed on to Panel1, so they start no drag.
    Bevel1->setAttribute(Qt::WA_NoMousePropagation);
    // The icon sits one pixel inside the bevel's border.
    Image1 = NewPicture("Image1", QRect(QPoint(1, 1), QSize(kIconSize, kIconSize)), Bevel1);

    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(kLabel2Place);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setFont(PixelFont(QStringLiteral("Tahoma"), kLargeTextPixels));

    BitBtn1 = NewButton("BitBtn1", kOkPlace, Panel1);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    BitBtn2 = NewButton("BitBtn2", kInfoPlace, Panel1);
    BitBtn2->setIcon(QIcon(QStringLiteral(":/icons/infoarrow.svg")));
    // The arrow stands right of the caption, where it points at the menu's side.
    BitBtn2->setLayoutDirection(Qt::RightToLeft);
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);

    Label5 = new QLabel(Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    // A strip along Panel1's bottom: y = 291 - 13 = 278, across the full 350 pixels.
    Label5->setGeometry(0, kPanel1Place.height() - kLinkHeight, kPanel1Place.width(), kLinkHeight);
    Label5->setAlignment(Qt::AlignCenter);
    QFont linkFont = PixelFont(QStringLiteral("MS Sans Serif"), kLinkTextPixels);
    linkFont.setUnderline(true);
    Label5->setFont(linkFont);
    QPalette linkPalette = Label5->palette();
    linkPalette.setColor(QPalette::WindowText, kLime);
    Label5->setPalette(linkPalette);
    Label5->setCursor(Qt::PointingHandCursor);
    // Presses on the link never reach Panel1 or the dialog, so they start no drag.
    Label5->setAttribute(Qt::WA_NoMousePropagation);

    // These are exactly the widgets IsDragSource accepts, so their presses and moves drag the
    // window.
    for (QWidget* source : std::initializer_list<QWidget*>{Panel1, Image1, Image2, Label2, ImageEgg})
        source->installEventFilter(this);
    // The link is filtered as well, but only so that eventFilter can turn its release into a
    // click.
    Label5->installEventFilter(this);
    setTabOrder(BitBtn1, BitBtn2);
    BitBtn1->setFocus();
}

void TAboutBox::CreateInfoMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // A menu is a window of its own and would not take the box's font.
    PopupMenu1->setFont(font());
    auto newItem = [this](const char* name) {
        // Each action is owned by the dialog and appears in the menu in the order it is created.
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        PopupMenu1->addAction(action);
        return action;
    };
    Credits1 = newItem("Credits1");
    Howtouninstall1 = newItem("Howtouninstall1");
    LicensePrivacyPolicy1 = newItem("LicensePrivacyPolicy1");
    connect(Credits1, &QAction::triggered, this, &TAboutBox::Credits1Click);
    connect(Howtouninstall1, &QAction::triggered, this, &TAboutBox::Howtouninstall1Click);
    connect(LicensePrivacyPolicy1, &QAction::triggered, this, &TAboutBox::LicensePrivacyPolicy1Click);
}

void TAboutBox::FormCreate()
{
    // The characters the rain draws.
    animation_.matrixChars = u"zan";
    StartMatrix();
    setWindowTitle(QStringLiteral("About ") + ToQString(identity_.ProductName));
    Label2->setText(ToQString(identity_.ProductName + u" " + identity_.Version));
    BitBtn1->setText(QStringLiteral("OK"));
    BitBtn2->setText(QStringLiteral("Info"));
    Credits1->setText(QStringLiteral("Acknowledgements..."));
    Howtouninstall1->setText(QStringLiteral("How to uninstall..."));
    LicensePrivacyPolicy1->setText(QStringLiteral("License..."));
    // The link shows the service host, and its tooltip shows the page it opens.
    Label5->setText(ToQString(ServiceHost()));
    Label5->setToolTip(ToQString(MakerHomePage()));
    // Rendered before the window has a screen; showEvent renders again if the density turns out
    // different.
    HighDPIImageYukle();
    // Centres the picture panel in the window as it is after FitOnScreen.
    PanelEgg->move((width() - PanelEgg->width()) / 2, (height() - PanelEgg->height()) / 2);
}

void TAboutBox::StartMatrix()
{
    // The canvas is sized to the client area in device pixels.
    canvas_.Reset(size(), devicePixelRatioF());
    // The frame is not known before the window is first shown, so the outer
    // size captured here is the client area's.
    rain_.StartMatrix(frameGeometry().width(), frameGeometry().height());
    tmTimer->setInterval(kMatrixTickMs);
    tmTimer->start();
}

void TAboutBox::HighDPIImageYukle()
{
    const qreal ratio = devicePixelRatioF();
    Image1->setPixmap(RenderSvg(QStringLiteral(":/icons/sorvane.svg"), Image1->size(), ratio));
    Image2->clear();
    Image2->setPixmap(RenderSvg(QStringLiteral(":/icons/zandrel_logo.svg"), Image2->size(), ratio));
    ImageEgg->clear();
    ImageEgg->setPixmap(RenderSvg(QStringLiteral(":/icons/egg_cat.svg"), ImageEgg->size(), ratio));
    // Remembered so that FormAfterMonitorDpiChanged can skip rendering when nothing has changed.
    renderedRatio_ = ratio;
}

void TAboutBox::tmTimerTimer()
{
    // Each rain step is drawn between BeginStep and EndStep on the canvas.
    canvas_.BeginStep();
    rain_.MatrixStep();
    canvas_.EndStep();
    // Only the uncovered area is repainted, so the panels are not redrawn twenty times a second.
    update(AnimationRegion());
}

QRegion TAboutBox::AnimationRegion() const
{
    QRegion region(rect());
    // A hidden PanelEgg covers nothing. Once Panel1 has slid past the right edge, its rectangle
    // lies outside rect() and subtracts nothing.
    for (const QWidget* panel : {Panel1, PanelEgg})
        if (panel->isVisible())
            region -= panel->geometry();
    return region;
}

void TAboutBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage& image = canvas_.Image();
    const qreal ratio = image.devicePixelRatio();
    for (const QRect& area : event->region()) {
        // Black first, so any part the image does not cover stays black.
        painter.fillRect(area, Qt::black);
        // The source is in the image's device pixels: area (10,20 30x40) at ratio 2 reads (20,40
        // 60x80).
        const QRectF source(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio);
        painter.drawImage(QRectF(area), image, source);
    }
}

void TAboutBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    canvas_.Reset(size(), devicePixelRatioF());
    // The rain is set up again for the new size, not started afresh as in StartMatrix.
    rain_.InitMatrix(frameGeometry().width(), frameGeometry().height());
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window handle only exists once the window is shown, and the connection is made only
    // once.
    if (!watchingScreen_ && windowHandle()) {
        watchingScreen_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &TAboutBox::FormAfterMonitorDpiChanged);
    }
    // The box was built before it had a screen of its own.
    FormAfterMonitorDpiChanged();
}

void TAboutBox::FormAfterMonitorDpiChanged()
{
    // Equal density means the pictures and canvas already match, so nothing is redone.
    if (devicePixelRatioF() == renderedRatio_)
        return;
    HighDPIImageYukle();
    // The image behind the panels wants the new density as well; starting it
    // afresh is what a resize does too.
    canvas_.Reset(size(), devicePixelRatioF());
    rain_.InitMatrix(frameGeometry().width(), frameGeometry().height());
    update();
}

}  // namespace sorvane
