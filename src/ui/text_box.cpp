#include "ui/text_box.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace sorvane {
namespace {

// The first `length` code units of `text`, one fewer where the cut would
// split a surrogate pair.
QString CutToLength(const QString& text, int length)
{
    if (length > 0 && length < text.size() && text[length - 1].isHighSurrogate() && text[length].isLowSurrogate())
        --length;
    return text.left(length);
}

// The plain text `data` holds, or nothing. Only data that offers plain text
// counts: the toolkit would make text of a list of addresses too.
QString PlainTextOf(const QMimeData* data)
{
    if (!data)
        return {};
    const QStringList formats = data->formats();
    const bool plain = std::any_of(formats.begin(), formats.end(), [](const QString& format) {
        return format == QLatin1String("text/plain") || format.startsWith(QLatin1String("text/plain;"));
    });
    return plain ? data->text() : QString();
}

}  // namespace

TextBox::TextBox(QWidget* parent, int limit) : QPlainTextEdit(parent), limit_(limit)
{
    if (limit_ > 0)
        connect(document(), &QTextDocument::contentsChange, this, &TextBox::CutExcess);
}

void TextBox::PasteText()
{
    if (isReadOnly())
        return;
    const QString text = PlainTextOf(QGuiApplication::clipboard()->mimeData());
    if (!text.isEmpty())
        InsertText(text);
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Paste) {
        PasteText();
        event->accept();
        return;
    }
    // A key that would type past the limit is refused before it reaches the
    // document: taken back afterwards, it would leave the undo history
    // pointing past the end of the text.
    if (limit_ > 0 && !isReadOnly() && TypesText(event) && Room() < event->text().size()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool TextBox::TypesText(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    // Return and Enter type a line break; other control characters type nothing.
    return !text.isEmpty() && (text.at(0).isPrint() || text.at(0).isSurrogate() || text == QLatin1String("\r"));
}

int TextBox::Room() const
{
    // The selection goes when something is typed over it.
    const QTextCursor cursor = textCursor();
    const int length = document()->characterCount() - 1;
    return limit_ - (length - static_cast<int>(cursor.selectionEnd() - cursor.selectionStart()));
}

void TextBox::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    // The toolkit's Paste item goes to its own paste; ours takes its place.
    // It is enabled only when the clipboard holds text (canInsertFromMimeData).
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, &TextBox::PasteText);
        }
    }
    menu->exec(event->globalPos());
}

bool TextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return !PlainTextOf(source).isEmpty();
}

void TextBox::insertFromMimeData(const QMimeData* source)
{
    const QString text = PlainTextOf(source);
    if (!text.isEmpty())
        InsertText(text);
}

void TextBox::InsertText(QString text)
{
    // Each line break one character, as the box keeps it, before it is
    // measured against the room.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (limit_ > 0) {
        // The room the limit leaves once the selection, which the text
        // replaces, has gone.
        const int room = Room();
        if (room <= 0 && !textCursor().hasSelection())
            return;
        if (text.size() > std::max(room, 0))
            text = CutToLength(text, std::max(room, 0));
    }
    insertPlainText(text);
}

// Takes back the end of what has just come in, so that the caret stays where
// the user left it and nothing that was there before is lost. Programmatic
// sets and input methods arrive here; keys that type past the limit, paste
// and drops have been refused or cut to the room before they were inserted.
void TextBox::CutExcess(int position, int, int added)
{
    if (cutting_ || added <= 0)
        return;
    const int length = document()->characterCount() - 1;
    const int excess = length - limit_;
    if (excess <= 0)
        return;
    const int end = std::min(position + added, length);
    int from = std::max(0, end - excess);
    // Never leave half of a surrogate pair behind.
    if (from > 0 && document()->characterAt(from - 1).isHighSurrogate() &&
        document()->characterAt(from).isLowSurrogate())
        --from;
    cutting_ = true;
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cutting_ = false;
}

}  // namespace sorvane
