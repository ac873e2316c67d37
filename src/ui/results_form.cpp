/*
 * Shows the results of a find-and-replace run. A first line states the outcome, and a picture
 * drawn from an SVG sits beside it. The counts of files searched and files changed are
 * right-aligned against the dialog's edge, and two buttons open the log file in logFile_ or show
 * it in the file manager through the desktop shell. SetOutcome refits the first line and redraws
 * the picture, SetCounts re-places the counts, and a resize also redraws the picture. OK, Escape
 * and the close box all accept the dialog.
 */
#include "ui/results_form.h"

#include "filelist/open_commands.h"
#include "ui/screen_fit.h"
#include "ui/ui_text.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

#include <algorithm>

namespace sorvane {
namespace {

constexpr int kTextPixels = 11;
constexpr int kCountsTopSearched = 36;
constexpr int kCountsTopChanged = 57;
constexpr int kTextLeft = 93;
constexpr int kFirstLineRightMargin = 6;

// Labels show plain text and take their size from it before they are placed.
QLabel* NewLabel(const char* name, const QString& text, int left, int top, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    label->move(left, top);
    return label;
}

// Every button shares the text column's left edge, 93, and a 174x25 size.
QPushButton* NewButton(const char* name, const QString& caption, int top, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(93, top, 174, 25);
    return button;
}

// Where the dialog's font is a wider stand-in for the one it was measured
// for, the first line takes a narrower face, then a smaller size, until it
// fits `width`: the dialog keeps its size and the line stays whole.
void FitTextToWidth(QLabel* label, int width)
{
    // Always starts from the dialog's font, so shrinking done for one outcome never carries over
    // to the next.
    constexpr int kSmallestPixels = 8;
    const QFont base = label->parentWidget()->font();
    QFont font = base;
    auto fits = [&] { return QFontMetrics(font).horizontalAdvance(label->text()) <= width; };
    // Tries Unstretched, then SemiCondensed, then Condensed, and stops at the first that fits;
    // when none fits, the Condensed face stays.
    for (int stretch : {int(QFont::Unstretched), int(QFont::SemiCondensed), int(QFont::Condensed)}) {
        font.setStretch(stretch);
        if (fits())
            break;
    }
    // Shrinks one pixel at a time, stopping at 8 pixels even if the line still overflows. For a
    // font set in points pixelSize() is -1, so only the stretch steps apply.
    while (!fits() && font.pixelSize() > kSmallestPixels)
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
    label->adjustSize();
}

void PlaceCount(QLabel* label, std::uint64_t count, int top)
{
    label->setText(QString::number(count));
    label->adjustSize();
    // The label's right edge sits kCountRightMargin from the dialog's right edge, so wider numbers
    // grow to the left.
    label->move(label->parentWidget()->width() - label->width() - TRF::kCountRightMargin, top);
}

}  // namespace

TRF::TRF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      shell_(&DesktopShell())
{
    setObjectName(QStringLiteral("RF"));
    setWindowTitle(QStringLiteral("Results..."));
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), kTextPixels));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(14, 18, 65, 51);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Panel1->contentsRect());

    Label5 = NewLabel("Label5", QString(), kTextLeft, 16, this);
    Label1 = NewLabel("Label1", QStringLiteral("Files searched:"), kTextLeft, kCountsTopSearched, this);
    Label2 = NewLabel("Label2", QStringLiteral("Files found & replaced:"), kTextLeft, kCountsTopChanged, this);
    // Must come before SetCounts: PlaceCount right-aligns the counts against this width.
    setFixedSize(kClientWidth, kClientHeight);
    setSizeGripEnabled(false);
    // Finished is the default until a caller sets the real outcome.
    SetOutcome(RunOutcome::Finished);

    // The counts stand out in the desktop's link colour (blue on a light
    // desktop), kept readable on the dialog's background.
    QPalette counts = palette();
    counts.setColor(QPalette::WindowText, ReadableOn(counts.color(QPalette::Link), counts.color(QPalette::Window)));
    Label3 = NewLabel("Label3", QString(), 0, kCountsTopSearched, this);
    Label3->setPalette(counts);
    Label4 = NewLabel("Label4", QString(), 0, kCountsTopChanged, this);
    Label4->setPalette(counts);
    SetCounts(0, 0);

    Button1 = NewButton("Button1", QStringLiteral("&Open LOG file"), 86, this);
    Button3 = NewButton("Button3", QStringLiteral("&Show LOG file in Explorer"), 117, this);
    Button2 = NewButton("Button2", QStringLiteral("&OK"), 148, this);
    Button2->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TRF::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TRF::Button3Click);
    // OK, Escape and the close box all end here.
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    // Tab order runs OK, Open, Show; OK starts with the focus.
    setTabOrder(Button2, Button1);
    setTabOrder(Button1, Button3);
    Button2->setFocus();

    CentreOnScreen(this, size());
}

void TRF::SetCounts(std::uint64_t searched, std::uint64_t changed)
{
    PlaceCount(Label3, searched, kCountsTopSearched);
    PlaceCount(Label4, changed, kCountsTopChanged);
}

void TRF::SetOutcome(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Finished:
        Label5->setText(QStringLiteral("Find and replace successfully finished."));
        picture_ = QStringLiteral("results_finished");
        break;
    case RunOutcome::FinishedWithErrors:
        Label5->setText(QStringLiteral("Find and replace finished with errors."));
        picture_ = QStringLiteral("results_errors");
        break;
    case RunOutcome::Stopped:
        Label5->setText(QStringLiteral("Find and replace stopped."));
        picture_ = QStringLiteral("results_stopped");
        break;
    }
    FitTextToWidth(Label5, kClientWidth - kTextLeft - kFirstLineRightMargin);
    PaintImage();
}

// Beeps each time the dialog is shown.
void TRF::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QApplication::beep();
}

void TRF::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PaintImage();
}

// Rebuilt on every outcome change and resize, so it always matches the label's current size.
void TRF::PaintImage()
{
    // Drawn at the panel's size on this screen rather than stretched from a
    // tiny bitmap, so it stays sharp at any scaling.
    const QSize size = Image1->size();
    const qreal ratio = devicePixelRatioF();
    // The pixmap is in device pixels: at a ratio of 2, each side is twice the label's logical
    // size.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // picture_ names the SVG resource. Because the pixmap carries its ratio, the painter works in
    // logical units, so rendering into `size` fills the whole pixmap.
    QSvgRenderer(QStringLiteral(":/icons/%1.svg").arg(picture_)).render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    Image1->setPixmap(picture);
}

void TRF::Button1Click()
{
    // shell_ is the desktop shell set in the constructor; it opens logFile_ in a text editor.
    shell_->OpenInTextEditor(logFile_);
}

void TRF::Button3Click()
{
    // Shows logFile_ in the file manager through the same shell.
    shell_->ShowInFileManager(logFile_);
}

}  // namespace sorvane
