#pragma once
// TAdvancedFileSearchForm, "Add Files (Advanced)": picks a folder, runs the
// file searcher over it, shows and sorts what it finds and hands every row to
// the main window's file list. A new window per command, freed on close.
#include "search/search_queue.h"
#include "search/search_state.h"
#include "window/file_list_view.h"
#include "window/search_window.h"

#include <QHash>
#include <QIcon>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QVBoxLayout;

namespace sorvane {

class CallDrain;
class GlyphButton;
class SearchResultsModel;

// The modal folder picker behind "Change...": title "Select folder:", confirm
// button "Select", existing folders only, opening at `start`. Nothing when
// the user cancels.
std::optional<std::u16string> ShowSearchFolderPicker(QWidget* parent, const std::u16string& start);

class TAdvancedFileSearchForm : public QWidget, public SearchWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 815;
    static constexpr int kClientHeight = 459;
    static constexpr char16_t kNoFolder[] = u"[None]";

    // `fileList` receives the rows of "Add to List"; `lastFolder` is the
    // program's folder chosen last in any search window. Both must outlive
    // the window.
    TAdvancedFileSearchForm(FileListView& fileList, std::u16string& lastFolder, QWidget* parent = nullptr);
    ~TAdvancedFileSearchForm() override;

    // Handlers, by the names the rest of the program knows them by.
    void FormShow();
    // The window closes: a search still running is stopped and delivers
    // nothing more; the window is freed.
    void FormClose();
    void BitBtn1Click();
    void AddMyFolder(const std::u16string& folderstr);
    void BitBtn2Click();
    void ListView1ColumnClick(int column);
    void BitBtn3Click();

    // The search this window runs or ran last; nothing before the first.
    std::shared_ptr<const SearchControl> CurrentSearch() const { return control_; }
    const SearchResultsModel& Results() const { return *model_; }

    // SearchWindow, as the window's own thread replays it from the queue.
    void AddResultRow(const SearchResultRow& row) override;
    void AddResultRows(std::vector<SearchResultRow>& rows) override;
    int AddPicture(const SearchPicture& picture) override;
    void SetStatusText(const std::u16string& text) override;
    void EndSearch() override;
    void Beep() override;

    QWidget* FolderStrip;
    QLabel* LabelDirectory;
    GlyphButton* BitBtn1;
    QLabel* Label3;
    QWidget* FilterStrip;
    QLabel* LabelFilter;
    QLineEdit* Edit1;
    QWidget* OptionStrip;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox4;
    QWidget* ActionStrip;
    GlyphButton* BitBtn2;
    QTableView* ListView1;
    QWidget* BottomStrip;
    QPushButton* BitBtn3;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Enter presses the focused button, or "Add to List", the default button.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A result whose text the column cuts off shows it whole as its tooltip.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateStrips();
    void CreateResultList();
    void CreateBottom();
    void FollowButtonFace();
    void StartSearch();
    void SetSearchControlsEnabled(bool enabled);
    void ShowStatus(const std::u16string& text);
    // The name column takes the room the list has, up to its own width,
    // until the user sizes it.
    void FitColumns();

    FileListView& fileList_;
    std::u16string& lastFolder_;
    QVBoxLayout* layout_ = nullptr;
    SearchResultsModel* model_ = nullptr;
    CallDrain* drain_ = nullptr;  // takes in what the searcher found
    std::shared_ptr<SearchControl> control_;
    std::shared_ptr<SearchQueue> queue_;
    QHash<QString, QIcon> themeIcons_;  // one icon object per file type, shared by its rows
    // The folder this window searches. lastFolder_ is the program's last
    // choice, which another window may change meanwhile.
    std::u16string folder_;
    bool stopShown_ = false;  // STOP has put its own status up for the search in hand
    bool fittingColumns_ = false;
    bool nameColumnChosen_ = false;  // the user has sized the name column
};

}  // namespace sorvane
