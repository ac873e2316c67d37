#include "ui/file_list_box.h"

#include "filelist/file_list.h"
#include "filelist/list_transfer.h"
#include "text/text.h"
#include "ui/ui_text.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QUrl>

namespace sorvane {
namespace {

// Beyond this many separate runs of selected rows, one reset is cheaper than
// a removal per run (each of which walks the whole store).
constexpr std::size_t kMostRangesRemovedOneByOne = 32;

constexpr int kRowHeight = 13;  // pixels at 96 dots per inch
constexpr int kTextLeft = 2;    // pixels from the row's left edge

QColor ToQColor(EntryColor color)
{
    const auto rgb = static_cast<std::uint32_t>(color);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= shown_)
        return {};
    const FileListEntry& entry = store_.Entry(static_cast<std::size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return ToQString(entry.path);
    case Qt::ForegroundRole:
        return ToQColor(entry.textColor);
    default:
        return {};
    }
}

QString FileListModel::LongestPath() const
{
    return longest_ < store_.Count() ? ToQString(store_.Entry(longest_).path) : QString();
}

void FileListModel::Append(FileListEntry entry)
{
    if (!store_.Append(std::move(entry)))
        return;
    const std::size_t added = store_.Count() - 1;
    if (added == 0 || store_.Entry(added).path.size() > store_.Entry(longest_).path.size())
        longest_ = added;
    if (flushQueued_)
        return;
    flushQueued_ = true;
    QTimer::singleShot(0, this, &FileListModel::Flush);
}

void FileListModel::Flush()
{
    flushQueued_ = false;
    const std::size_t count = store_.Count();
    if (count == shown_)
        return;
    beginInsertRows(QModelIndex(), static_cast<int>(shown_), static_cast<int>(count - 1));
    shown_ = count;
    endInsertRows();
}

void FileListModel::RemoveSelected()
{
    Flush();
    const std::vector<std::size_t> selected = store_.Selected();
    if (selected.empty())
        return;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t row : selected) {
        if (!ranges.empty() && ranges.back().second + 1 == row)
            ranges.back().second = row;
        else
            ranges.emplace_back(row, row);
    }
    RemoveRanges(ranges);
}

void FileListModel::RemoveRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges)
{
    mutating_ = true;
    if (ranges.size() > kMostRangesRemovedOneByOne) {
        beginResetModel();
        store_.RemoveSelected();
        shown_ = store_.Count();
        endResetModel();
    } else {
        // From the bottom up, so that every range keeps its rows while it
        // goes; each store removal drops exactly the rows announced.
        store_.ClearSelection();
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
            for (std::size_t row = it->first; row <= it->second; ++row)
                store_.SetSelected(row, true);
            beginRemoveRows(QModelIndex(), static_cast<int>(it->first), static_cast<int>(it->second));
            store_.RemoveSelected();
            shown_ = store_.Count();
            endRemoveRows();
        }
    }
    mutating_ = false;
    longest_ = 0;
    for (std::size_t row = 1; row < store_.Count(); ++row) {
        if (store_.Entry(row).path.size() > store_.Entry(longest_).path.size())
            longest_ = row;
    }
    emit currentSettled(static_cast<int>(store_.Current()));
}

void FileListModel::RemoveAll()
{
    mutating_ = true;
    beginResetModel();
    store_.RemoveAll();
    shown_ = 0;
    longest_ = 0;
    flushQueued_ = false;
    endResetModel();
    mutating_ = false;
    emit currentSettled(-1);
}

void FileListModel::SyncSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (mutating_)
        return;
    for (const QItemSelectionRange& range : deselected) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            store_.SetSelected(static_cast<std::size_t>(row), false);
    }
    for (const QItemSelectionRange& range : selected) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            store_.SetSelected(static_cast<std::size_t>(row), true);
    }
}

void FileListModel::SyncCurrent(const QModelIndex& current)
{
    if (!mutating_)
        store_.SetCurrent(current.isValid() ? current.row() : -1);
}

void TFileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    // The selection colour of the active window even when the list has no
    // focus: the selection stays as visible as the list box's always was.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Highlight));
    const QColor entry = index.data(Qt::ForegroundRole).value<QColor>();
    const EntryColor color = entry == QColor(Qt::black) ? EntryColor::Black : EntryColor::Red;
    painter->setPen(TextColor(color, option.palette, option.state & QStyle::State_Selected));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(kTextLeft, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());

    // The current entry is framed whether or not the list has the focus, so
    // that a run's progress down the list can be followed.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (view && view->currentIndex() == index) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
        focus.backgroundColor = option.palette.color(
            QPalette::Active, (option.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Base);
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter,
                                                                          widget);
    }
    painter->restore();
}

void FileListBox::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!hasFocus() || (model() && model()->rowCount() > 0))
        return;
    QPainter painter(viewport());
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = QRect(0, 0, viewport()->width(), kRowHeight);
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    focus.backgroundColor = palette().color(QPalette::Active, QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void FileListBox::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    viewport()->update();
}

void FileListBox::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

QColor TFileListDelegate::TextColor(EntryColor color, const QPalette& palette, bool selected)
{
    const QColor background = palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    if (color == EntryColor::Black)
        return palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    return ReadableOn(ToQColor(color), background);
}

QSize TFileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Rows are all as wide as the longest path, so that the list scrolls
    // sideways to the end of it; measuring only that one keeps a list of
    // a million paths cheap.
    const auto* model = qobject_cast<const FileListModel*>(index.model());
    const QString longest = model ? model->LongestPath() : index.data(Qt::DisplayRole).toString();
    return QSize(kTextLeft + option.fontMetrics.horizontalAdvance(longest) + kTextLeft,
                 kRowHeight);
}

FileListBox::FileListBox(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragEnabled(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

int FileListBox::HeightForRows(int rows) const
{
    return rows * kRowHeight + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height();
}

std::optional<std::u16string> FileListBox::DroppedPath(const QUrl& url)
{
    // Percent-encoded, the URL holds the file name's own bytes; decoding it
    // through QString would turn a name that is not UTF-8 into another name.
    return LocalPathOfUrl(FromQString(url.toString(QUrl::FullyEncoded)));
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    // A right click on a row outside the selection makes that row the
    // current and only selected one, so that the context menu acts on the
    // row under the pointer; on a selected row, or below the rows, the
    // selection stays for the menu to act on.
    if (event->button() == Qt::RightButton) {
        const QModelIndex row = indexAt(event->position().toPoint());
        if (row.isValid() && !selectionModel()->isSelected(row))
            selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Delete)) {
        emit removeSelectedRequested();
    } else if (event->matches(QKeySequence::Copy)) {
        emit copySelectedRequested();
    } else if (event->matches(QKeySequence::Paste)) {
        emit pasteRequested();
    } else {
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void FileListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListBox::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

std::vector<std::u16string> FileListBox::DroppedPaths(const QMimeData* data)
{
    std::vector<std::u16string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (auto path = DroppedPath(url))
            paths.push_back(std::move(*path));
    }
    return paths;
}

void FileListBox::dropEvent(QDropEvent* event)
{
    const std::vector<std::u16string> paths = DroppedPaths(event->mimeData());
    event->acceptProposedAction();
    if (!paths.empty())
        emit filesDropped(paths);
}

}  // namespace sorvane
