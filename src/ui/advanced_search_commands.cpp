// What the advanced search window does: the folder picker, the Search / STOP
// / Start button, sorting by a header click, "Add to List", and the searcher's
// calls replayed on the window's thread.
#include "ui/advanced_search_form.h"

#include "ui/call_drain.h"
#include "filelist/file_list.h"
#include "files/fileio.h"
#include "text/text.h"
#include "search/file_searcher.h"
#include "search/search_texts.h"
#include "ui/form_widgets.h"
#include "ui/screen_fit.h"
#include "ui/search_results_model.h"
#include "ui/ui_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

namespace sorvane {

std::optional<std::u16string> ShowSearchFolderPicker(QWidget* parent, const std::u16string& start)
{
    QFileDialog dialog(parent, QStringLiteral("Select folder:"));
    dialog.setObjectName(QStringLiteral("SelectFolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    // Opens in the folder itself with its whole path as the name: "Select"
    // takes it as it is, and entering another folder clears the name.
    if (!start.empty()) {
        const QString folder = PathToQt(start);
        dialog.setDirectory(folder);
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            // Quietly: the dialog would otherwise select the folder in its
            // list, and that selection would outlive a name typed later.
            const QSignalBlocker quiet(name);
            name->setText(folder);
        } else {
            dialog.selectFile(folder);
        }
    }
    CentreOnScreen(&dialog, dialog.sizeHint());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    std::u16string folder = PathFromQt(dialog.selectedFiles().first());
    if (!IsExistingFolder(folder))
        return std::nullopt;
    return folder;
}

TAdvancedFileSearchForm::~TAdvancedFileSearchForm()
{
    FormClose();
}

void TAdvancedFileSearchForm::BitBtn1Click()
{
    const std::optional<std::u16string> folder = ShowSearchFolderPicker(this, lastFolder_);
    if (!folder)
        return;
    AddMyFolder(*folder);
}

void TAdvancedFileSearchForm::AddMyFolder(const std::u16string& folderstr)
{
    const std::optional<std::u16string> folder = FolderForSearch(folderstr);
    if (!folder)
        return;
    lastFolder_ = *folder;
    folder_ = *folder;
    Label3->setText(ToQString(*folder));
    Label3->setToolTip(Label3->text());
}

void TAdvancedFileSearchForm::BitBtn2Click()
{
    if (folder_.empty()) {
        BitBtn1Click();
        if (!folder_.empty())
            BitBtn2Click();
        return;
    }
    if (BitBtn2->text() == QStringLiteral("STOP")) {
        if (control_ && !control_->StopRequested.exchange(true)) {
            // The searcher stops at its next entry, but what it found before
            // may still wait to be taken in, with its own last words behind
            // it: the window says at once that the user stopped it.
            ShowStatus(InterruptedText(ElapsedTimeText(control_->SearchStopwatch.Elapsed(), UserDecimalSeparator())));
            stopShown_ = true;
        }
        return;
    }
    StartSearch();
}

void TAdvancedFileSearchForm::StartSearch()
{
    // Each search has its own flags and clock, so that another window's STOP
    // or start never touches this one's.
    control_ = std::make_shared<SearchControl>();
    SetSearchControlsEnabled(false);
    BitBtn2->setText(QStringLiteral("STOP"));
    model_->StartSearch();
    stopShown_ = false;
    ShowStatus(kSearchingText);
    control_->SearchStopwatch.Start();
    control_->Searching = true;

    SearchOptions options;
    options.filterText = FromQString(Edit1->text());
    options.includeSubfolders = CheckBox3->isChecked();
    options.calculateSize = CheckBox1->isChecked();
    options.showIcons = CheckBox4->isChecked();
    queue_ = std::make_shared<SearchQueue>(model_->PictureCount());
    FileSearcher::Start(std::make_unique<FileSearcher>(folder_, options, control_, queue_));
    drain_->Start();
}

void TAdvancedFileSearchForm::SetSearchControlsEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{Edit1, CheckBox1, CheckBox3, CheckBox4, BitBtn1, BitBtn3})
        control->setEnabled(enabled);
}

void TAdvancedFileSearchForm::FormClose()
{
    // The worker stops at its next entry and finds nobody to deliver to; it
    // is not waited for.
    drain_->Stop();
    if (control_)
        control_->StopRequested = true;
    if (queue_)
        queue_->Close();
    queue_.reset();
}

void TAdvancedFileSearchForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TAdvancedFileSearchForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* button = focused ? focused : BitBtn3;
    if (button->isEnabled())
        button->click();
}

void TAdvancedFileSearchForm::ListView1ColumnClick(int column)
{
    if (control_ && control_->Searching)
        return;
    model_->ColumnClick(column);
}

void TAdvancedFileSearchForm::BitBtn3Click()
{
    const SearchResultList& rows = model_->Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        AddPath(fileList_, rows.RowAt(i).caption);
    close();
}

void TAdvancedFileSearchForm::AddResultRow(const SearchResultRow& row)
{
    std::vector<SearchResultRow> rows{row};
    model_->AddRows(rows);
}

void TAdvancedFileSearchForm::AddResultRows(std::vector<SearchResultRow>& rows)
{
    model_->AddRows(rows);
}

// The desktop theme's icon for the file's type, judged by its name only so
// that the window's thread never waits for a file to be read; the blank
// document where the theme has none.
int TAdvancedFileSearchForm::AddPicture(const SearchPicture& picture)
{
    static const QMimeDatabase mimeTypes;
    const QMimeType type = mimeTypes.mimeTypeForFile(PathToQt(picture.filePath), QMimeDatabase::MatchExtension);
    auto known = themeIcons_.constFind(type.name());
    if (known == themeIcons_.constEnd()) {
        QIcon icon = model_->Picture(kDocumentPicture);
        for (const QString& name : {type.iconName(), type.genericIconName()}) {
            if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
                icon = QIcon::fromTheme(name);
                break;
            }
        }
        known = themeIcons_.insert(type.name(), icon);
    }
    return model_->AddPicture(*known);
}

void TAdvancedFileSearchForm::SetStatusText(const std::u16string& text)
{
    // After STOP the window's own "Interrupted by user" stands.
    if (!stopShown_)
        ShowStatus(text);
}

void TAdvancedFileSearchForm::ShowStatus(const std::u16string& text)
{
    StatusPanel->setText(ToQString(text));
}

void TAdvancedFileSearchForm::EndSearch()
{
    SetSearchControlsEnabled(true);
    BitBtn2->setText(QStringLiteral("Start"));
}

void TAdvancedFileSearchForm::Beep()
{
    QApplication::beep();
}

}  // namespace sorvane
