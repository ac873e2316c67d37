#pragma once
// The program's plain-text boxes: the Find and Replace texts and the feedback
// message.
#include <QPlainTextEdit>

namespace sorvane {

// A plain-text box that takes plain text only, however it arrives. Paste (the
// shortcut, the context menu's item, the middle button) and drops insert the
// text the data holds, and nothing when it holds none: the toolkit's own
// insertion is never reached with data that has no text (an empty clipboard,
// an image, a list of addresses), which some of its versions do not survive.
// With a limit the box holds at most that many UTF-16 code units whether the
// text is typed, pasted, dropped, composed or set by the program.
class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr, int limit = 0);

    int Limit() const { return limit_; }
    // The clipboard's text at the caret, as much of it as the limit leaves
    // room for; nothing when the clipboard holds no text.
    void PasteText();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void InsertText(QString text);
    // Whether the key types characters into the box (not a shortcut or a move).
    static bool TypesText(const QKeyEvent* event);
    // How many code units the box takes in place of its selection.
    int Room() const;
    void CutExcess(int position, int removed, int added);

    int limit_;
    bool cutting_ = false;
};

}  // namespace sorvane
