// The operations the main window offers to the logic (AppWindow).
#include "ui/app_form.h"

#include "text/text.h"
#include "ui/file_list_box.h"
#include "ui/form_widgets.h"
#include "ui/results_form.h"
#include "ui/screen_fit.h"
#include "ui/ui_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMimeData>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>

namespace sorvane {
namespace {

// The whole text of a text box with CR LF between its lines. The raw text,
// not toPlainText(), which would turn no-break spaces into plain ones and so
// change what the user asked to find.
std::u16string MemoText(const QPlainTextEdit* edit)
{
    // The raw text marks each line end with U+2029, which this loop turns into CR LF. Two lines
    // "a" and "b" come out as "a\r\nb", one unit longer than the raw text, so the reserve is only
    // a lower bound.
    const QString raw = edit->document()->toRawText();
    std::u16string text;
    text.reserve(static_cast<std::size_t>(raw.size()));
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator)
            text += u"\r\n";
        else
            text.push_back(c.unicode());
    }
    return text;
}

// Error maps to Critical and the other kinds map to their Qt namesakes. None, or any value the
// switch does not name, falls through to NoIcon.
QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Wide enough for the name, size, type and date columns side by side;
// at most the screen's available area.
void SizeFileDialog(QFileDialog& dialog)
{
    // 760 by 480 is the size asked for. The column widths below are set after the dialog has that
    // size.
    CentreOnScreen(&dialog, QSize(760, 480));
    // Qt's own dialog (where the desktop has no native one) keeps its columns
    // narrow whatever its width: size, type and date get the room their usual
    // texts need (measured, not fitted to every row: a folder may hold a
    // hundred thousand files) and the name takes the rest.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        const QFontMetrics metrics = details->fontMetrics();
        // Each fixed column gets two average character widths of slack beyond its sample text, so
        // the text does not sit flush against the column edge.
        const int margin = 2 * metrics.averageCharWidth();
        // Sections 1, 2 and 3 are size, type and date. Each is sized from a sample text for its
        // column rather than from the rows the folder holds.
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("1023.9 KiB")) + margin);
        header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("plain text document")) + margin);
        header->resizeSection(3, metrics.horizontalAdvance(QStringLiteral("31 Dec 2099 23:59:59")) + margin);
        // Section 0, the name, takes whatever width the three fixed sections leave.
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

}  // namespace

std::u16string TAppForm::FindText() const
{
    // The text is read through MemoText, so lines come back joined by CR LF and no-break spaces
    // stay as typed.
    return MemoText(Edit2);
}

void TAppForm::SetFindText(const std::u16string& text)
{
    // The text is passed through WithQtLineBreaks before it reaches the box. Reading it back goes
    // through MemoText, which joins the lines with CR LF.
    Edit2->setPlainText(WithQtLineBreaks(text));
}

std::u16string TAppForm::ReplaceText() const
{
    return MemoText(Edit3);
}

void TAppForm::SetReplaceText(const std::u16string& text)
{
    Edit3->setPlainText(WithQtLineBreaks(text));
}

// Each option is read from its check box at the moment of the call. Nothing is kept between calls.
bool TAppForm::CaseSensitive() const { return CheckBoxCS->isChecked(); }
bool TAppForm::MatchWholeWord() const { return CheckBoxMWW->isChecked(); }
bool TAppForm::UseRegex() const { return CheckBoxRegex->isChecked(); }
bool TAppForm::BackupFiles() const { return CheckBoxBU->isChecked(); }
bool TAppForm::DynamicVariables() const { return CheckBoxDV->isChecked(); }
bool TAppForm::KeepLineBreaks() const { return KeepLineBreaks1->isChecked(); }
bool TAppForm::PreserveCase() const { return PreserveCase1->isChecked(); }

// Reads go to the model's Store. Changes such as append, remove and current go through
// ListBox1Model itself.
std::size_t TAppForm::FileCount() const
{
    return ListBox1Model->Store().Count();
}

FileListEntry TAppForm::FileEntry(std::size_t index) const
{
    return ListBox1Model->Store().Entry(index);
}

bool TAppForm::FileListContains(const std::u16string& path) const
{
    return ListBox1Model->Store().Contains(path);
}

void TAppForm::AppendFile(FileListEntry entry)
{
    ListBox1Model->Append(std::move(entry));
}

std::vector<std::size_t> TAppForm::SelectedFiles() const
{
    return ListBox1Model->Store().Selected();
}

void TAppForm::RemoveSelectedFiles()
{
    ListBox1Model->RemoveSelected();
}

void TAppForm::RemoveAllFiles()
{
    ListBox1Model->RemoveAll();
}

// SetCurrentFile stores -1 here for any index outside the list.
std::ptrdiff_t TAppForm::CurrentFile() const
{
    return ListBox1Model->Store().Current();
}

void TAppForm::SetCurrentFile(std::ptrdiff_t index)
{
    // The model is flushed before rowCount is read, so the range check sees the model after the
    // flush.
    ListBox1Model->Flush();
    // With 5 rows, indexes 0 to 4 are in the list. Any other index, such as -1 or 5, clears the
    // view's current row and stores -1.
    const bool inList = index >= 0 && index < ListBox1Model->rowCount();
    const QModelIndex row = inList ? ListBox1Model->index(static_cast<int>(index)) : QModelIndex();
    // NoUpdate moves the current row without changing which entries are selected.
    ListBox1->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    ListBox1Model->SetCurrent(inList ? index : -1);
    // Outside a run the view scrolls at once, and any scroll still queued from a run is dropped.
    if (!runInProgress_) {
        scrollPending_ = false;
        if (row.isValid())
            ListBox1->scrollTo(row);
        return;
    }
    // During a run the scroll is queued only once. However many calls arrive before the event loop
    // turns, they give a single scrollTo, to whatever row is current when it runs.
    if (!scrollPending_) {
        scrollPending_ = true;
        QMetaObject::invokeMethod(this, &TAppForm::ScrollToCurrentEntry, Qt::QueuedConnection);
    }
}

void TAppForm::ScrollToCurrentEntry()
{
    // This does nothing unless a scroll was queued. ShowMessage, AskYesNo and EndRun call it, so
    // the current entry is in view before a box opens or the run ends.
    if (!scrollPending_)
        return;
    scrollPending_ = false;
    const QModelIndex row = ListBox1->selectionModel()->currentIndex();
    if (row.isValid())
        ListBox1->scrollTo(row);
}

// overridingCursor_ records that this window has pushed one override cursor. Default pops only
// that one, and a second busy shape changes it instead of pushing another.
void TAppForm::SetPointer(PointerShape shape)
{
    if (shape == PointerShape::Default) {
        if (overridingCursor_)
            QApplication::restoreOverrideCursor();
        overridingCursor_ = false;
        return;
    }
    // Hourglass becomes WaitCursor, and any other non-default shape becomes BusyCursor.
    const QCursor cursor(shape == PointerShape::Hourglass ? Qt::WaitCursor : Qt::BusyCursor);
    if (overridingCursor_)
        QApplication::changeOverrideCursor(cursor);
    else
        QApplication::setOverrideCursor(cursor);
    overridingCursor_ = true;
}

void TAppForm::ShowMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon)
{
    ScrollToCurrentEntry();
    // With no icon and no caption the application title is used. Otherwise the caption is used as
    // it is, even when it is empty.
    const std::u16string& title = (icon == MessageIcon::None && caption.empty()) ? kApplicationTitle : caption;
    QMessageBox box(ToQtIcon(icon), ToQString(title), WithQtLineBreaks(text), QMessageBox::Ok, this);
    // Plain text format keeps text that looks like markup from being shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool TAppForm::AskYesNo(const std::u16string& caption, const std::u16string& text)
{
    ScrollToCurrentEntry();
    QMessageBox box(QMessageBox::Question, ToQString(caption), WithQtLineBreaks(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Yes"));
    box.button(QMessageBox::No)->setText(QStringLiteral("No"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the close box answer No. Enter answers Yes.
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

std::vector<std::u16string> TAppForm::ChooseFilesToAdd()
{
    QFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFiles lets several files be picked. Cancel returns an empty list.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Any File (*)"));
    SizeFileDialog(dialog);
    std::vector<std::u16string> files;
    if (dialog.exec() != QDialog::Accepted)
        return files;
    for (const QString& file : dialog.selectedFiles())
        files.push_back(PathFromQt(file));
    return files;
}

std::optional<std::u16string> TAppForm::ChooseListToLoad()
{
    QFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("OpenDialog2"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only one file can be picked. Cancel, or an empty selection, gives nullopt.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("List File (*.txt)"), QStringLiteral("Any File (*)")});
    // A name typed without a suffix gets .txt added.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    SizeFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return PathFromQt(dialog.selectedFiles().first());
}

std::optional<std::u16string> TAppForm::ChooseListToSave()
{
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setObjectName(QStringLiteral("SaveDialog2"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("File List (*.txt)"), QStringLiteral("Any File (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    SizeFileDialog(dialog);
    // The dialog asks before an existing file is overwritten (its default).
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return PathFromQt(dialog.selectedFiles().first());
}

std::u16string TAppForm::ClipboardText()
{
    return FromQString(QGuiApplication::clipboard()->text());
}

std::vector<std::u16string> TAppForm::ClipboardUrls()
{
    std::vector<std::u16string> urls;
    // With no mime data or no URLs on the clipboard, the list is empty.
    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    if (held && held->hasUrls()) {
        for (const QUrl& url : held->urls())
            urls.push_back(FromQString(url.toString(QUrl::FullyEncoded)));
    }
    return urls;
}

void TAppForm::SetClipboardText(const std::u16string& text)
{
    QGuiApplication::clipboard()->setText(ToQString(text));
}

void TAppForm::ShowResults(std::uint64_t searched, std::uint64_t changed, RunOutcome outcome)
{
    // The status bar is cleared before the modal results box opens over the window.
    StatusBar1->clearMessage();
    TRF results(this);
    results.SetCounts(searched, changed);
    results.SetOutcome(outcome);
    results.SetLogFile(app_.LogFile());
    results.SetShell(*shell_);
    results.exec();
}

void TAppForm::PressReplaceButton()
{
    // click() runs the Replace button's clicked handler as a real press would. It does nothing
    // while the button is disabled.
    BitBtn1->click();
}

void TAppForm::SetCaption(const std::u16string& caption)
{
    setWindowTitle(ToQString(caption));
}

void TAppForm::SetDynamicVariablesHint(const std::u16string& hint)
{
    CheckBoxDV->setToolTip(WithQtLineBreaks(hint));
}

void TAppForm::CloseWindow()
{
    // The flag is true only for the span of close(), so code that handles the close event during
    // it can tell this close came from the logic.
    closingFromLogic_ = true;
    close();
    closingFromLogic_ = false;
}

}  // namespace sorvane
