// The feedback window: its layout, the rating panels, the limits of its two
// boxes, Escape, and what the user sees after a send.
#include "ui/feedback_form.h"

#include "identity/identity.h"
#include "files/fileio.h"
#include "text/text.h"
#include "support/fake_service.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

// Each test gets a fresh feedback window whose service records every post instead of sending it,
// so the tests can check what would have gone out without any network traffic.
class FeedbackFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FeedbackService service;
        service.AppTitle = u"ZANDREL - Sorvane";
        service.AppVersion = u"2.3";
        service.Address = u"127.0.0.1:9/php/feedback.php";
        // Each call stores the URL in `posts` and keeps the latest fields in `sent`. While `reply`
        // is empty it throws `PostFailure`, so any test that sets no reply sees a failed delivery.
        service.Post = [this](const std::u16string& url, const FormFields& fields, int) -> std::u16string {
            posts.push_back(url);
            sent = fields;
            if (reply.empty())
                throw PostFailure("no reply");
            return reply;
        };
        // The window has no parent and is held only through a QPointer, which turns null once the
        // window deletes itself; TearDown and several tests wait on exactly that.
        form = new TFeedbackForm(OwnIdentity(), service);
        form->show();
        form->activateWindow();
        // The window must be active for the focus and key tests to reach its controls.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.data()));
    }

    void TearDown() override
    {
        if (form)
            form->close();
        // Closing alone is not enough: the next test must not start while this window still
        // exists, so TearDown waits until the pointer reads null.
        EXPECT_TRUE(WaitUntil([this] { return form.isNull(); }));
    }

    // Presses Send and answers the box that follows; returns its caption and text.
    std::pair<QString, QString> SendAndAnswer()
    {
        std::pair<QString, QString> seen;
        // The box is modal and runs inside the click below, so the handler that answers it has to
        // be in place before the click.
        auto answer = WhenModal<QMessageBox>([&seen](QMessageBox* box) {
            seen = {box->windowTitle(), box->text()};
            ClickBoxButton(box, QMessageBox::Ok);
        });
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        // `answered() == 1` shows that exactly one box appeared and was dismissed.
        EXPECT_TRUE(WaitUntil([&] { return answer->answered() == 1; }));
        return seen;
    }

    QPointer<TFeedbackForm> form;
    std::u16string reply;
    std::vector<std::u16string> posts;
    FormFields sent;
};

TEST_F(FeedbackFormTest, LaysOutTheControlsAtTheirPixelSizes)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sorvane feedback"));
    EXPECT_EQ(form->size(), QSize(525, 326));
    // The panels sit side by side with 3-pixel margins and a 6-pixel gap: 3 + 257 = 260, then 266
    // + 256 = 522, which is 3 short of the 525-pixel width.
    EXPECT_EQ(form->Panel4->geometry(), QRect(3, 3, 257, 40));
    EXPECT_EQ(form->Panel5->geometry(), QRect(266, 3, 256, 40));
    EXPECT_EQ(form->Panel4->Picture->size(), QSize(32, 32));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("We would really appreciate your feedback."));
    EXPECT_EQ(form->Label2->text(), QStringLiteral("What did you like or dislike?"));
    EXPECT_TRUE(form->Label2->font().bold());
    EXPECT_EQ(form->Label3->text(), QStringLiteral("Include my e-mail:"));
    EXPECT_EQ(form->BitBtn1->size(), QSize(172, 33));
    const QPoint sendAt = form->BitBtn1->mapTo(form.data(), QPoint(0, 0));
    // Send is right-aligned with the same 3-pixel margin: its left edge at 350 plus its width of
    // 172 gives 522.
    EXPECT_EQ(sendAt.x() + 172, 525 - 3);
    // 46 is the panels' bottom edge (3 + 40) plus a 3-pixel gap.
    EXPECT_EQ(form->Label1->geometry().top(), 46);
    // Below the message box, 30 + 39 = 69 pixels remain for the address row and the Send button
    // before the window's 326-pixel bottom.
    EXPECT_EQ(form->Memo1->geometry().bottom() + 1 + 30 + 39, 326);
    SaveScreenshot(form, "feedback_light");
}

TEST_F(FeedbackFormTest, FocusStartsInTheMessageAndMovesToTheAddressThenSend)
{
    EXPECT_TRUE(form->Memo1->hasFocus());
    QTest::keyClick(form->Memo1, Qt::Key_Tab);
    EXPECT_TRUE(form->Edit1->hasFocus());
    QTest::keyClick(form->Edit1, Qt::Key_Tab);
    EXPECT_TRUE(form->BitBtn1->hasFocus());
}

TEST_F(FeedbackFormTest, APanelOrItsPictureChoosesAndAChoiceCanBeSwitchedButNotCleared)
{
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(form->Choice(), FeedbackChoice::None);
    // The click lands inside the panel's 257x40 frame rather than on its 32x32 picture, so this
    // checks that the panel itself reacts.
    QTest::mouseClick(form->Panel4, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(form->Choice(), FeedbackChoice::Like);
    EXPECT_EQ(form->Panel4->palette().color(QPalette::Window), palette.color(QPalette::Highlight));
    EXPECT_EQ(form->Panel4->Caption->palette().color(QPalette::WindowText), palette.color(QPalette::HighlightedText));
    EXPECT_EQ(form->Panel4->frameShadow(), QFrame::Sunken);
    // Clicking the chosen panel again keeps the choice: a choice can be switched but never
    // cleared.
    QTest::mouseClick(form->Panel4, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(form->Choice(), FeedbackChoice::Like);

    // Clicking only the picture of the other panel is enough to switch the choice, and it also
    // restores the first panel's normal colours and raised frame.
    QTest::mouseClick(form->Panel5->Picture, Qt::LeftButton);
    EXPECT_EQ(form->Choice(), FeedbackChoice::Dislike);
    EXPECT_EQ(form->Panel4->palette().color(QPalette::Window), palette.color(QPalette::Button));
    EXPECT_EQ(form->Panel4->Caption->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText));
    EXPECT_EQ(form->Panel4->frameShadow(), QFrame::Raised);
    EXPECT_EQ(form->Panel5->frameShadow(), QFrame::Sunken);
}

// A key refused at the limit leaves the undo history whole: Ctrl+Z takes back
// what was typed before it, and the toolkit has nothing to warn about.
TEST_F(FeedbackFormTest, UndoWorksAfterAKeyRefusedAtTheLimit)
{
    // `QtMessageHandler` is a plain function pointer, so the lambda cannot capture anything; the
    // list it fills has to be static and is cleared by hand.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Debug and info output is ignored; only warnings and worse count as complaints from the
        // toolkit.
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings.push_back(text);
    });
    // 9998 characters leave room for exactly two more, so "bc" fills the box to 10000 and the
    // later keys are refused.
    form->Memo1->setPlainText(QString(9998, QLatin1Char('a')));
    form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->Memo1, QStringLiteral("bc"));
    ASSERT_EQ(form->Memo1->toPlainText().size(), 10000);
    QTest::keyClicks(form->Memo1, QStringLiteral("de"));
    QTest::keyClick(form->Memo1, Qt::Key_Return);
    EXPECT_EQ(form->Memo1->toPlainText().size(), 10000);
    EXPECT_TRUE(form->Memo1->toPlainText().endsWith(QStringLiteral("abc")));
    QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
    // One undo takes back the whole typed "bc" and returns the box to 9998 characters, which shows
    // the refused keys left no broken step in the history.
    EXPECT_EQ(form->Memo1->toPlainText().size(), 9998) << "the typed \"bc\" taken back";
    QTest::keyClicks(form->Memo1, QStringLiteral("xy"));
    EXPECT_TRUE(form->Memo1->toPlainText().endsWith(QStringLiteral("axy")));
    // The earlier handler is restored before the checks, so that later tests log as before.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FeedbackFormTest, TheMessageTakesAtMostTenThousandCharactersTypedOrPasted)
{
    form->Memo1->setPlainText(QString(9998, QLatin1Char('a')));
    form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->Memo1, QStringLiteral("bcde"));
    EXPECT_EQ(form->Memo1->toPlainText().size(), 10000);
    EXPECT_TRUE(form->Memo1->toPlainText().endsWith(QStringLiteral("abc")));

    form->Memo1->clear();
    form->Memo1->insertPlainText(QStringLiteral("start "));
    // After "start " (6 characters), only 9994 of the 20000 pasted characters fit; the rest of the
    // paste is dropped from its end.
    QApplication::clipboard()->setText(QString(20000, QLatin1Char('x')));
    form->Memo1->paste();
    EXPECT_EQ(form->Memo1->toPlainText().size(), 10000);
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith(QStringLiteral("start x")));

    // Pasting in the middle keeps what was after the caret.
    form->Memo1->setPlainText(QString(9990, QLatin1Char('a')) + QStringLiteral("END"));
    QTextCursor cursor = form->Memo1->textCursor();
    cursor.setPosition(10);
    form->Memo1->setTextCursor(cursor);
    form->Memo1->paste();
    EXPECT_EQ(form->Memo1->toPlainText().size(), 10000);
    EXPECT_TRUE(form->Memo1->toPlainText().endsWith(QStringLiteral("END")));
}

// 2,000 paths as "Copy All" puts them on the clipboard: far over the limit,
// in many lines.
QString ManyPaths()
{
    QString text;
    // Each line is 46 characters, the 44-character path plus "\r\n", so 2000 lines come to 92000.
    // `arg(i, 4, 10, '0')` pads the number, so 7 becomes "0007".
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("/home/user/projects/site/pages/page%1.html\r\n").arg(i, 4, 10, QLatin1Char('0'));
    return text;
}

struct ArrivalRow {
    const char* name;
    std::function<void(QPlainTextEdit* memo, const QString& text)> bring;
};

// Gtest finds this overload and prints the row's name instead of raw bytes when a parameterized
// case fails.
void PrintTo(const ArrivalRow& row, std::ostream* out) { *out << row.name; }

class MessageArrival : public FeedbackFormTest, public ::testing::WithParamInterface<ArrivalRow> {};

TEST_P(MessageArrival, HoldsTheMessageToTheLimitAndKeepsWhatWasThere)
{
    form->Memo1->setPlainText(QStringLiteral("start "));
    form->Memo1->moveCursor(QTextCursor::End);
    const QString text = ManyPaths();
    GetParam().bring(form->Memo1, text);
    const QString held = form->Memo1->toPlainText();
    EXPECT_EQ(held.size(), 10000);
    // The "\r\n" of the source text is expected to arrive as a single "\n" in the box, whichever
    // way the text got there.
    EXPECT_TRUE(held.startsWith(QStringLiteral("start /home/user/projects/site/pages/page0000.html\n")))
        << held.left(80).toStdString();
}

void DropText(QPlainTextEdit* memo, const QString& text)
{
    // The events only point to this data; it stays alive because every send below is handled
    // synchronously before the function returns.
    QMimeData data;
    data.setText(text);
    // A point near the bottom-right corner lies past the short existing text, so the drop lands
    // after "start ".
    const QPoint at = memo->viewport()->rect().bottomRight() - QPoint(2, 2);
    // Enter, move and drop are sent in the order a real drag delivers them.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
}

const ArrivalRow kArrivalRows[] = {
    {"PastedByTheShortcut",
     [](QPlainTextEdit* memo, const QString& text) {
         QApplication::clipboard()->setText(text);
         // `QKeySequence::Paste` is the platform's own paste shortcut, so this goes through key
         // handling rather than calling `paste()`.
         QTest::keySequence(memo, QKeySequence::Paste);
     }},
    {"PastedByTheProgram",
     [](QPlainTextEdit* memo, const QString& text) {
         QApplication::clipboard()->setText(text);
         memo->paste();
     }},
    {"Dropped", DropText},
    {"InsertedByTheProgram", [](QPlainTextEdit* memo, const QString& text) { memo->insertPlainText(text); }},
    {"SetByTheProgram",
     [](QPlainTextEdit* memo, const QString& text) { memo->setPlainText(QStringLiteral("start ") + text); }},
    {"ComposedByAnInputMethod",
     [](QPlainTextEdit* memo, const QString& text) {
         // A commit string inserts text as if an input method had just finished composing it.
         QInputMethodEvent event;
         event.setCommitString(text);
         QApplication::sendEvent(memo, &event);
     }},
    {"Typed",
     [](QPlainTextEdit* memo, const QString& text) {
         // 6 + 9988 = 9994 characters fill the box to six short of the limit; of the ten typed
         // keys of "/home/user", only the first six fit, for 10000 in all.
         memo->insertPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).left(9994 - 6));
         QTest::keyClicks(memo, QStringLiteral("/home/user"));
     }},
};
INSTANTIATE_TEST_SUITE_P(Ways, MessageArrival, ::testing::ValuesIn(kArrivalRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The whole road: a clipboard far over the limit pasted into the box and sent
// to a service on this machine, which receives no more than the limit.
TEST_F(FeedbackFormTest, TheServiceReceivesNoMoreThanTheLimitAfterAPaste)
{
    FakeService target(FakeService::Protocol::Http);
    target.ReplyWith("OK");
    FeedbackService service;
    service.AppTitle = u"ZANDREL - Sorvane";
    service.AppVersion = u"2.3";
    service.Address = FromUtf8(target.Host() + "/php/feedback.php");
    // A second window is used here so its service posts to the local fake server instead of the
    // fixture's recording lambda.
    QPointer<TFeedbackForm> sending = new TFeedbackForm(OwnIdentity(), service);
    sending->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sending.data()));
    QApplication::clipboard()->setText(ManyPaths());
    sending->Memo1->setFocus();
    QTest::keySequence(sending->Memo1, QKeySequence::Paste);
    QTest::mouseClick(sending->Panel5, Qt::LeftButton, {}, QPoint(200, 20));
    auto answer = WhenModal<QMessageBox>([](QMessageBox* box) { ClickBoxButton(box, QMessageBox::Ok); });
    QTest::mouseClick(sending->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return answer->answered() == 1; }));
    // A delivered message makes the window delete itself, which the QPointer reports as null.
    EXPECT_TRUE(WaitUntil([&] { return sending.isNull(); })) << "delivered";

    const std::vector<RecordedRequest> requests = target.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // No e-mail was entered, so four fields are expected here, against five in the test where an
    // address is given.
    ASSERT_EQ(requests[0].fields.size(), 4u);
    EXPECT_EQ(requests[0].fields[3].first, "feedback");
    const std::u16string feedback = FromUtf8(requests[0].fields[3].second);
    // The chosen panel's sentence comes first, separated from the message by a single "\r".
    const std::u16string choice = u"I dislike it!\r";
    ASSERT_EQ(feedback.substr(0, choice.size()), choice);
    // Only the message part is held to the limit; the prefix for the choice is not counted.
    EXPECT_LE(feedback.size() - choice.size(), 10000u);
    EXPECT_EQ(feedback.substr(choice.size(), 20), u"/home/user/projects/");
}

TEST_F(FeedbackFormTest, TheAddressTakesAtMostOneHundredCharactersTypedOrPasted)
{
    // Of the 300 pasted characters 100 are kept, and keys typed into the full box are then
    // refused.
    QApplication::clipboard()->setText(QString(300, QLatin1Char('y')));
    form->Edit1->setFocus();
    form->Edit1->paste();
    EXPECT_EQ(form->Edit1->text().size(), 100);
    QTest::keyClicks(form->Edit1, QStringLiteral("zz"));
    EXPECT_EQ(form->Edit1->text().size(), 100);
}

TEST_F(FeedbackFormTest, DeliveredFeedbackSaysThankYouAndCloses)
{
    // "OK\r\n" counts as a delivery, whereas "OK." in the next test counts as a failure.
    reply = u"OK\r\n";
    form->Memo1->setPlainText(QStringLiteral("  Very handy.  "));
    form->Edit1->setText(QStringLiteral(" me@example.com "));
    QTest::mouseClick(form->Panel4, Qt::LeftButton, {}, QPoint(200, 20));
    const auto [caption, text] = SendAndAnswer();
    EXPECT_EQ(caption, QStringLiteral("Success"));
    EXPECT_EQ(text, QStringLiteral("Your feedback is received.\n\nThank you!"));
    EXPECT_TRUE(WaitUntil([this] { return form.isNull(); }));
    ASSERT_EQ(sent.size(), 5u);
    // The message is trimmed and prefixed with the choice; the e-mail below is trimmed too.
    EXPECT_EQ(sent[3].value, u"I like it!\rVery handy.");
    EXPECT_EQ(sent[4].value, u"me@example.com");
    EXPECT_EQ(posts, (std::vector<std::u16string> {u"https://127.0.0.1:9/php/feedback.php"}));
}

TEST_F(FeedbackFormTest, UndeliveredFeedbackKeepsEverythingTheUserEntered)
{
    reply = u"OK.";
    form->Memo1->setPlainText(QStringLiteral("Please add undo."));
    form->Edit1->setText(QStringLiteral("me@example.com"));
    QTest::mouseClick(form->Panel5, Qt::LeftButton, {}, QPoint(200, 20));
    const auto [caption, text] = SendAndAnswer();
    EXPECT_EQ(caption, QStringLiteral("Failure"));
    EXPECT_EQ(text, QStringLiteral("Something went wrong. Your feedback could not be delivered.\n\nPlease try again later."));
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("Please add undo."));
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("me@example.com"));
    EXPECT_EQ(form->Choice(), FeedbackChoice::Dislike);
    // After a failure, no busy cursor is left behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FeedbackFormTest, AnInvalidAddressMovesTheFocusToItAndSendsNothing)
{
    form->Memo1->setPlainText(QStringLiteral("Hello"));
    // An address at "localhost" is rejected before anything is posted, and the focus moves to the
    // address box.
    form->Edit1->setText(QStringLiteral("me@localhost"));
    const auto [caption, text] = SendAndAnswer();
    EXPECT_EQ(caption, QStringLiteral("Failure"));
    EXPECT_EQ(text, QStringLiteral("Invalid e-mail address!"));
    EXPECT_EQ(form->focusWidget(), form->Edit1);
    EXPECT_TRUE(posts.empty());
}

TEST_F(FeedbackFormTest, ABlankMessageKeepsTheFocusInTheMessageAndSendsNothing)
{
    // A message of only spaces and a line break counts as blank: no box appears, and the focus
    // goes back to the message even though it was placed on the address.
    form->Memo1->setPlainText(QStringLiteral("  \n  "));
    QTest::mouseClick(form->Panel4, Qt::LeftButton, {}, QPoint(200, 20));
    form->Edit1->setFocus();
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form->focusWidget(), form->Memo1);
    EXPECT_TRUE(posts.empty());
    EXPECT_TRUE(form->isVisible());
}

struct EscapeRow {
    const char* name;
    // Index into the control array that the test builds from the fixture's window.
    int control;  // 0 message, 1 address, 2 Send
};

class FeedbackEscape : public FeedbackFormTest, public ::testing::WithParamInterface<EscapeRow> {};

TEST_P(FeedbackEscape, EscapeClosesTheWindow)
{
    QWidget* controls[] = {form->Memo1, form->Edit1, form->BitBtn1};
    QWidget* control = controls[GetParam().control];
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([this] { return form.isNull(); }));
}

const EscapeRow kEscapeRows[] = {{"Message", 0}, {"Address", 1}, {"Send", 2}};
INSTANTIATE_TEST_SUITE_P(Rows, FeedbackEscape, ::testing::ValuesIn(kEscapeRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FeedbackFormTest, DarkPaletteScreenshot)
{
    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    QTest::mouseClick(form->Panel5, Qt::LeftButton, {}, QPoint(200, 20));
    form->Memo1->setPlainText(QStringLiteral("The dark look of the window."));
    // Lets the palette change reach the widgets before their colours are read.
    QApplication::processEvents();
    EXPECT_EQ(form->Panel5->palette().color(QPalette::Window), QColor(38, 79, 120));
    EXPECT_EQ(form->Panel4->palette().color(QPalette::Window), QColor(60, 60, 64));
    SaveScreenshot(form, "feedback_dark");
    // Puts back the light palette so the tests that follow start from it.
    QApplication::setPalette(light);
}

}  // namespace
}  // namespace sorvane::testing
