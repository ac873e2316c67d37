#pragma once
// ListBox1: the file list as a Qt model over FileListStore, the view that
// takes drops from the file manager, and the delegate that draws each path
// (a red entry in a red that stays readable on its row, selected or not).
#include "filelist/file_list_store.h"
#include "window/file_list_view.h"

#include <QAbstractListModel>
#include <QItemSelection>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>

class QMimeData;

#include <string>
#include <vector>

namespace sorvane {

// The store is the list; the model only tells the view about it. Appends are
// announced lazily: rows reach the view in one insertion when control returns
// to the event loop (or when Flush is called), so a folder add or a list load
// of a million paths costs one notification instead of a million. Until then
// rowCount() reports only the rows the view has been told about.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileListModel(QObject* parent = nullptr);

    const FileListStore& Store() const { return store_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Append(FileListEntry entry);
    // Announces every appended row that the view has not heard of yet.
    void Flush();
    void RemoveSelected();
    void RemoveAll();
    void SetCurrent(std::ptrdiff_t index) { store_.SetCurrent(index); }
    // The path with the most characters: the row that sets the list's width.
    QString LongestPath() const;

    // Keep the store's selection and current entry in step with the view's.
    void SyncSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void SyncCurrent(const QModelIndex& current);

signals:
    // After a removal: the store's current entry, which the view must adopt.
    void currentSettled(int row);

private:
    void RemoveRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges);

    FileListStore store_;
    std::size_t shown_ = 0;
    std::size_t longest_ = 0;  // index of the longest path, among the store's rows
    bool flushQueued_ = false;
    // While rows go, the selection model reports changes in terms of rows
    // that the store has already dropped; those reports are not news.
    bool mutating_ = false;
};

// Draws one row: the selection colour or nothing, then the path, 2 px from
// the left, and a focus frame around the current entry. A black entry takes
// the palette's text colour, a red one a red that stays readable on the
// row's background, so that both show on light and dark desktops alike.
class TFileListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QColor TextColor(EntryColor color, const QPalette& palette, bool selected);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class FileListBox : public QListView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    // The least height that shows `rows` whole rows with the frame and the
    // sideways scroll bar a long path brings.
    int HeightForRows(int rows) const;
    // The rows the list keeps however low the window is made: the Find and
    // Replace strips give up their room first.
    static constexpr int kLeastRows = 4;

    // The native bytes of a file URL's path, as a program path; nullopt for
    // anything that is not a local file (LocalPathOfUrl).
    static std::optional<std::u16string> DroppedPath(const QUrl& url);
    // Every local file of a drag, in order; empty for a drag of text.
    static std::vector<std::u16string> DroppedPaths(const QMimeData* data);

signals:
    // Paths of one drop, in the order the file manager reported them.
    void filesDropped(const std::vector<std::u16string>& paths);
    // Delete, Ctrl+C and Ctrl+V in the list.
    void removeSelectedRequested();
    void copySelectedRequested();
    void pasteRequested();

protected:
    // An empty list that has the keyboard focus frames the place of its
    // first row, so that the focus can be seen there too.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace sorvane
