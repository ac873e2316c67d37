// Paste into the program's text boxes (Find, Replace and the feedback
// message) by the shortcut and by the context menu, whatever the clipboard
// holds: text goes in, anything else (nothing at all, an image, a list of
// addresses) changes nothing and never reaches the toolkit's own insertion.
#include "ui/feedback_form.h"
#include "ui_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include <memory>

namespace sorvane::testing {
namespace {

// Find and Replace are on the main page; Message is in the feedback window.
enum class Box { Find, Replace, Message };
// Four contents without text and one with text.
enum class Clipboard { Cleared, NoFormats, ImageOnly, UrlsOnly, Text };
enum class Way { Shortcut, ContextMenu };

struct PasteRow {
    const char* name;
    Box box;
    Clipboard clipboard;
    Way way;
};

void PrintTo(const PasteRow& row, std::ostream* out) { *out << row.name; }

// Each case hands the clipboard a new QMimeData, and setMimeData gives the clipboard ownership of
// it.
void FillClipboard(Clipboard content)
{
    QClipboard* clipboard = QApplication::clipboard();
    switch (content) {
    case Clipboard::Cleared:
        clipboard->clear();
        break;
    case Clipboard::NoFormats:
        // What a desktop clipboard that nobody owns hands over: data with no
        // format at all.
        clipboard->setMimeData(new QMimeData);
        break;
    case Clipboard::ImageOnly: {
        // An 8 x 8 image with image data only, no text format.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        auto* data = new QMimeData;
        data->setImageData(image);
        clipboard->setMimeData(data);
        break;
    }
    case Clipboard::UrlsOnly: {
        auto* data = new QMimeData;
        // URLs only, a local file and a web address, with no text format.
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl(QStringLiteral("https://example.com/"))});
        clipboard->setMimeData(data);
        break;
    }
    case Clipboard::Text:
        // Two lines, so a paste must keep the line break.
        clipboard->setText(QStringLiteral("pasted\nlines"));
        break;
    }
}

class PasteTest : public FormTest, public ::testing::WithParamInterface<PasteRow> {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // Built and shown for every row, so Message rows have their box on screen and other rows
        // have this second window open.
        feedback = std::make_unique<TFeedbackForm>(OwnIdentity(), FeedbackService{});
        feedback->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(feedback.get()));
    }
    void TearDown() override
    {
        // Clearing the clipboard keeps one row's content from reaching the next.
        feedback.reset();
        QApplication::clipboard()->clear();
        FormTest::TearDown();
    }

    QPlainTextEdit* Target() const
    {
        switch (GetParam().box) {
        case Box::Find:
            return page->Edit2;
        case Box::Replace:
            return page->Edit3;
        case Box::Message:
            // Message falls out of the switch to the feedback window's box.
            break;
        }
        return feedback->Memo1;
    }

    // Pastes the way the row says; returns whether the menu's Paste item was
    // enabled (always true for the shortcut).
    bool Paste(QPlainTextEdit* box)
    {
        // The window is activated and the box focused before the Paste key sequence is sent.
        if (GetParam().way == Way::Shortcut) {
            box->activateWindow();
            box->setFocus();
            QTest::keySequence(box, QKeySequence::Paste);
            return true;
        }
        // found says whether the menu had an edit-paste item at all, and offered whether it was
        // enabled. A disabled item is not clicked, and the menu is closed instead.
        bool offered = false, found = false;
        auto menu = WhenPopup([&](QMenu* popup) {
            for (QAction* action : popup->actions()) {
                if (action->objectName() != QLatin1String("edit-paste"))
                    continue;
                found = true;
                offered = action->isEnabled();
                if (offered) {
                    ClickMenuItem(popup, action);
                    return;
                }
            }
            popup->close();
        });
        // The context menu event goes to the viewport's center and is sent synchronously; the
        // popup handler runs while the menu is up.
        const QPoint at = box->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
        QApplication::sendEvent(box->viewport(), &event);
        EXPECT_EQ(menu->answered(), 1);
        EXPECT_TRUE(found) << "the context menu has a Paste item";
        return offered;
    }

    std::unique_ptr<TFeedbackForm> feedback;
};

TEST_P(PasteTest, TextGoesInAndAnythingElseChangesNothing)
{
    QPlainTextEdit* box = Target();
    box->setPlainText(QStringLiteral("before after"));
    QTextCursor caret = box->textCursor();
    // The caret sits at 7, between "before " and "after", so a paste gives "before " +
    // "pasted\nlines" + "after".
    caret.setPosition(7);
    box->setTextCursor(caret);
    FillClipboard(GetParam().clipboard);

    const bool offered = Paste(box);

    const bool text = GetParam().clipboard == Clipboard::Text;
    if (GetParam().way == Way::ContextMenu) {
        EXPECT_EQ(offered, text) << "the menu's Paste is offered for text only";
    }
    EXPECT_EQ(box->toPlainText(), text ? QStringLiteral("before pasted\nlinesafter") : QStringLiteral("before after"));
}

// Builds every combination, 3 boxes x 5 contents x 2 ways = 30 rows, each named by joining its
// parts, for example "FindClearedShortcut".
std::vector<PasteRow> PasteRows()
{
    static const std::pair<const char*, Box> boxes[] = {
        {"Find", Box::Find}, {"Replace", Box::Replace}, {"Message", Box::Message}};
    static const std::pair<const char*, Clipboard> contents[] = {{"Cleared", Clipboard::Cleared},
                                                                 {"NoFormats", Clipboard::NoFormats},
                                                                 {"ImageOnly", Clipboard::ImageOnly},
                                                                 {"UrlsOnly", Clipboard::UrlsOnly},
                                                                 {"Text", Clipboard::Text}};
    static const std::pair<const char*, Way> ways[] = {{"Shortcut", Way::Shortcut}, {"Menu", Way::ContextMenu}};
    // Static, so the c_str pointers kept in the rows stay valid after return. reserve keeps
    // push_back from moving earlier strings, which would leave their pointers invalid.
    static std::vector<std::string> names;
    std::vector<PasteRow> rows;
    names.reserve(std::size(boxes) * std::size(contents) * std::size(ways));
    for (const auto& [boxName, box] : boxes)
        for (const auto& [contentName, content] : contents)
            for (const auto& [wayName, way] : ways) {
                names.push_back(std::string(boxName) + contentName + wayName);
                rows.push_back({names.back().c_str(), box, content, way});
            }
    return rows;
}

// PasteRows runs once, when the suite is instantiated.
INSTANTIATE_TEST_SUITE_P(Rows, PasteTest, ::testing::ValuesIn(PasteRows()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane::testing
