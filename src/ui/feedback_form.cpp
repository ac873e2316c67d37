/*
 * Builds the fixed-size feedback window and implements its FeedbackWindow overrides, through which
 * SendFeedback reads the message, address and rating and reports back. Send passes the window and
 * its service to SendFeedback and turns any std::exception into an error report. The two
 * ChoicePanels work as a pair: clicking one chooses it and unchooses the other. RunBusy runs the
 * work on a thread while a local event loop keeps painting. Meanwhile busy_ makes closeEvent
 * refuse to close the window.
 */
#include "ui/feedback_form.h"

#include "identity/identity.h"
#include "ui/form_widgets.h"
#include "ui/screen_fit.h"
#include "ui/text_box.h"
#include "ui/ui_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

namespace sorvane {

// The window's measures, in pixels at 96 dots per inch.
namespace {

constexpr int kClientWidth = 525;
constexpr int kClientHeight = 326;
constexpr int kPanelMargin = 3;
constexpr int kPanelHeight = 40;
constexpr int kLeftPanelWidth = 257;
constexpr int kRightPanelWidth = 256;
constexpr int kPictureSize = 32;
constexpr int kLabel1Height = 19;
constexpr int kLabel2Height = 16;
constexpr int kEmailRowHeight = 30;
constexpr int kButtonRowHeight = 39;
constexpr int kSendWidth = 172;
constexpr int kSendHeight = 33;
constexpr int kSendGlyphMargin = 5;
// These are the pixel sizes passed to PixelFont: the large one for captions, the small one for the
// rest of the window.
constexpr int kLargePixels = 16;
constexpr int kSmallPixels = 13;

}  // namespace

ChoicePanel::ChoicePanel(const char* name, const QString& caption, const char* picture, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QString::fromLatin1(name));
    setFrameShape(QFrame::Panel);
    setLineWidth(1);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    Picture = new QLabel(this);
    Picture->setObjectName(QString::fromLatin1(name) + QStringLiteral("Image"));
    Picture->setFixedSize(kPictureSize, kPictureSize);
    Picture->setPixmap(NamedIcon(picture).pixmap(kPictureSize, kPictureSize));
    // The filter sends a press on the picture to eventFilter, which turns it into the panel's
    // clicked.
    Picture->installEventFilter(this);
    Caption = new QLabel(caption, this);
    Caption->setFont(PixelFont(QStringLiteral("Tahoma"), kLargePixels));
    Caption->setAlignment(Qt::AlignCenter);
    // Presses on the caption fall through to the panel, where mousePressEvent emits clicked.
    Caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(Picture);
    row->addWidget(Caption, 1);
    // Keeps the caption centred on the whole panel, not on the room beside the picture.
    row->addSpacing(kPictureSize);
    // Starting unchosen also gives the panel its first colours.
    SetChosen(false);
}

void ChoicePanel::SetChosen(bool chosen)
{
    chosen_ = chosen;
    // applyingLooks_ marks the palette changes made here, so event() does not treat the
    // PaletteChange they raise as a desktop change and call SetChosen again.
    applyingLooks_ = true;
    setFrameShadow(chosen ? QFrame::Sunken : QFrame::Raised);
    QPalette colours = palette();
    // Colours come from the application palette for this widget, not from the panel's own, so each
    // call starts from the desktop colours instead of building on earlier looks.
    const QPalette base = QApplication::palette(this);
    colours.setColor(QPalette::Window, base.color(chosen ? QPalette::Highlight : QPalette::Button));
    setPalette(colours);
    QPalette captionColours = Caption->palette();
    captionColours.setColor(QPalette::WindowText, base.color(chosen ? QPalette::HighlightedText : QPalette::WindowText));
    Caption->setPalette(captionColours);
    applyingLooks_ = false;
}

void ChoicePanel::mousePressEvent(QMouseEvent* event)
{
    // A press anywhere on the panel that no child takes emits clicked. It fires on press, not on
    // release.
    QFrame::mousePressEvent(event);
    emit clicked();
}

bool ChoicePanel::eventFilter(QObject* watched, QEvent* event)
{
    // Clicking the picture is clicking the panel.
    if (watched == Picture && event->type() == QEvent::MouseButtonPress) {
        emit clicked();
        // Returning true keeps the press from going on to the picture label.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

bool ChoicePanel::event(QEvent* event)
{
    const bool handled = QFrame::event(event);
    // The looks come from the desktop's palette; follow it when it changes
    // (the change reaches a panel as a change of its own palette).
    if (event->type() == QEvent::PaletteChange && !applyingLooks_ && Caption)
        SetChosen(chosen_);
    return handled;
}

TFeedbackForm::TFeedbackForm(const AppIdentity& identity, FeedbackService service, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      service_(std::move(service))
{
    setObjectName(QStringLiteral("FeedbackForm"));
    // The dialog deletes itself once closed, so nothing may use it after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ToQString(identity.ProductName + u" feedback"));
    setFont(PixelFont(QStringLiteral("Tahoma"), kSmallPixels));
    CreateControls();
    // On a screen too low for it the message box gives up height.
    setFixedSize(FitOnScreen(this, QSize(kClientWidth, kClientHeight), QSize(kClientWidth, minimumSizeHint().height())));
    CentreOnScreen(this, size());
    Memo1->setFocus();
}

void TFeedbackForm::CreateControls()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* choiceRow = new QWidget(this);
    choiceRow->setFixedHeight(kPanelHeight + 2 * kPanelMargin);
    Panel4 = new ChoicePanel("Panel4", QStringLiteral("I like it!"), "like", choiceRow);
    Panel4->setGeometry(kPanelMargin, kPanelMargin, kLeftPanelWidth, kPanelHeight);
    Panel5 = new ChoicePanel("Panel5", QStringLiteral("I dislike it!"), "dislike", choiceRow);
    // Panel4 spans x 3 to 260 and Panel5 spans 266 to 522, leaving 3 pixels at each edge and 6
    // between them: 525 in all.
    Panel5->setGeometry(kLeftPanelWidth + 3 * kPanelMargin, kPanelMargin, kRightPanelWidth, kPanelHeight);
    connect(Panel4, &ChoicePanel::clicked, this, &TFeedbackForm::Image1Click);
    connect(Panel5, &ChoicePanel::clicked, this, &TFeedbackForm::Image2Click);
    column->addWidget(choiceRow);

    Label1 = new QLabel(QStringLiteral("We would really appreciate your feedback."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(PixelFont(QStringLiteral("Tahoma"), kLargePixels));
    Label1->setFixedHeight(kLabel1Height);
    Label1->setContentsMargins(kPanelMargin, 0, 0, 0);
    column->addWidget(Label1);
    Label2 = new QLabel(QStringLiteral("What did you like or dislike?"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(PixelFont(QStringLiteral("Tahoma"), kSmallPixels, true));
    Label2->setFixedHeight(kLabel2Height);
    Label2->setContentsMargins(kPanelMargin, 0, 0, 0);
    column->addWidget(Label2);

    Memo1 = new TextBox(this, kMaxFeedbackMessage);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on instead of typing a tab into the message.
    Memo1->setTabChangesFocus(true);
    // The labels above and beside the boxes are their names for a screen reader.
    Memo1->setAccessibleName(QStringLiteral("What did you like or dislike?"));
    // Stretch factor 1 gives the message box all the height the fixed-height rows leave.
    column->addWidget(Memo1, 1);

    auto* emailRow = new QWidget(this);
    emailRow->setFixedHeight(kEmailRowHeight);
    auto* emailLayout = new QHBoxLayout(emailRow);
    emailLayout->setContentsMargins(kPanelMargin, 0, kPanelMargin, 0);
    Label3 = new QLabel(QStringLiteral("Include my e-mail:"), emailRow);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Edit1 = new QLineEdit(emailRow);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The address is capped at kMaxReplyAddress characters, whether typed or pasted.
    Edit1->setMaxLength(kMaxReplyAddress);
    Edit1->setAccessibleName(QStringLiteral("Include my e-mail"));
    Edit1->setAccessibleDescription(QStringLiteral("The address a reply may go to; leave it empty to stay anonymous"));
    emailLayout->addWidget(Label3);
    emailLayout->addWidget(Edit1, 1);
    column->addWidget(emailRow);

    auto* buttonRow = new QWidget(this);
    buttonRow->setFixedHeight(kButtonRowHeight);
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    // The stretch pushes Send to the right edge of its row.
    buttonLayout->addStretch(1);
    BitBtn1 = new GlyphButton(QStringLiteral("Send"), buttonRow, kSendGlyphMargin);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFont(PixelFont(QStringLiteral("Tahoma"), kLargePixels));
    BitBtn1->setFixedSize(kSendWidth, kSendHeight);
    BitBtn1->setIcon(NamedIcon("feedback"));
    BitBtn1->setIconSize(QSize(16, 16));
    // With autoDefault off, Send does not become the dialog's default button, so Enter alone does
    // not send.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
    buttonLayout->addWidget(BitBtn1);
    column->addWidget(buttonRow);

    // The panels take no focus, so Tab runs through the message, the address and Send.
    Panel4->setFocusPolicy(Qt::NoFocus);
    Panel5->setFocusPolicy(Qt::NoFocus);
    setTabOrder(Memo1, Edit1);
    setTabOrder(Edit1, BitBtn1);
}

void TFeedbackForm::Image1Click()
{
    // A panel is restyled only when its state changes. Clicking the chosen panel again leaves both
    // panels as they are.
    if (!Panel4->Chosen())
        Panel4->SetChosen(true);
    if (Panel5->Chosen())
        Panel5->SetChosen(false);
}

void TFeedbackForm::Image2Click()
{
    if (!Panel5->Chosen())
        Panel5->SetChosen(true);
    if (Panel4->Chosen())
        Panel4->SetChosen(false);
}

void TFeedbackForm::BitBtn1Click()
{
    try {
        // Any std::exception from SendFeedback is shown as an error report instead of leaving the
        // slot.
        SendFeedback(*this, service_);
    } catch (const std::exception& e) {
        ShowErrorReport(this, QString::fromUtf8(e.what()));
    }
}

std::u16string TFeedbackForm::MessageText() const
{
    return FromQString(Memo1->toPlainText());
}

std::u16string TFeedbackForm::ReplyAddressText() const
{
    return FromQString(Edit1->text());
}

FeedbackChoice TFeedbackForm::Choice() const
{
    // The click handlers keep at most one panel chosen, so checking Panel4 first decides nothing
    // in that case.
    if (Panel4->Chosen())
        return FeedbackChoice::Like;
    if (Panel5->Chosen())
        return FeedbackChoice::Dislike;
    // The rating stays None until either panel has been clicked.
    return FeedbackChoice::None;
}

void TFeedbackForm::FocusMessage()
{
    Memo1->setFocus();
}

void TFeedbackForm::FocusReplyAddress()
{
    Edit1->setFocus();
}

void TFeedbackForm::Beep()
{
    QApplication::beep();
}

void TFeedbackForm::RunBusy(const std::function<void()>& work)
{
    // The post runs beside the event loop, so the windows keep painting; user
    // input waits until it is over, as it would behind a blocking call.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busy_ = true;
    QEventLoop loop;
    std::atomic<bool> done {false};
    std::thread worker([&] {
        work();
        done = true;
        // The quit is queued, so if the work ends between the check below and exec, the event
        // waits and still ends the loop once it runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The thread is joined before busy_ is cleared, so the window cannot close while the thread
    // still runs.
    worker.join();
    busy_ = false;
    QApplication::restoreOverrideCursor();
}

void TFeedbackForm::ShowInformation(const std::u16string& text, const std::u16string& caption)
{
    QMessageBox box(QMessageBox::Information, ToQString(caption), WithQtLineBreaks(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TFeedbackForm::ShowError(const std::u16string& text, const std::u16string& caption)
{
    QMessageBox box(QMessageBox::Critical, ToQString(caption), WithQtLineBreaks(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TFeedbackForm::CloseWindow()
{
    close();
}

void TFeedbackForm::closeEvent(QCloseEvent* event)
{
    // Nothing closes the window under a running post, which uses its state.
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFeedbackForm::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through close(), so closeEvent's busy check applies to it too.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace sorvane
