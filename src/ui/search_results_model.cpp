/*
 * Presents a SearchResultList to Qt views as a flat three-column table, with a picture list that
 * rows point into by index. Data and header text come straight from the list's rows, and the
 * column decides which text is shown. New rows are first inserted at the end so the view hears of
 * them. When the list is in sort mode they are then moved into place through Rearrange, as a
 * column click's sort is. Rearrange records each persistent index by its row's id before the
 * change, and after it maps each id to its new display position.
 */
#include "ui/search_results_model.h"

#include "ui/ui_text.h"

namespace sorvane {

SearchResultsModel::SearchResultsModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Pushed first, so the open folder is picture 0, the blank document is 1, and AddPicture's
    // indices start at 2.
    pictures_.push_back(QIcon(QStringLiteral(":/icons/folder_open.svg")));
    pictures_.push_back(QIcon(QStringLiteral(":/icons/document_blank.svg")));
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows, and any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const
{
    // An index left over from before a reset can point past the list; it gets an empty value
    // rather than a row.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= list_.size())
        return {};
    const SearchResultRow& row = list_.RowAt(static_cast<std::size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return ToQString(row.caption);
        case 1:
            return ToQString(row.typeText);
        default:
            // Column 2, and any other column, shows the size text.
            return ToQString(row.sizeText);
        }
    case Qt::DecorationRole:
        // Negative or out-of-range picture numbers give no icon; only column 0 is decorated.
        if (index.column() == 0 && row.picture >= 0 && static_cast<std::size_t>(row.picture) < pictures_.size())
            return pictures_[static_cast<std::size_t>(row.picture)];
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case 0:
            return QStringLiteral("Filename & Foldername");
        case 1:
            return QStringLiteral("Type");
        case 2:
            return QStringLiteral("Size");
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole)
        return section == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void SearchResultsModel::StartSearch()
{
    beginResetModel();
    list_.StartSearch();
    endResetModel();
}

// A change that moves rows about without adding any: the view is told the
// layout changed, and every index it holds (the selection, the current row)
// follows its row to the new place.
template <class Change>
void SearchResultsModel::Rearrange(Change change)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Ids are taken before the change, since afterwards the row numbers point at other rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> ids;
    ids.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        ids.push_back(list_.RowId(static_cast<std::size_t>(index.row())));
    change();
    if (!before.isEmpty()) {
        const std::vector<std::uint32_t> displayIndex = list_.DisplayIndexById();
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.push_back(index(static_cast<int>(displayIndex[ids[static_cast<std::size_t>(i)]]), before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SearchResultsModel::AddRows(std::vector<SearchResultRow>& rows)
{
    if (rows.empty())
        return;
    const int first = static_cast<int>(list_.size());
    // The rows are first announced at the end: with 10 rows held and 3 added, the range is 10 to
    // 12.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    list_.Append(rows);
    endInsertRows();
    // Only in sort mode are the appended rows moved into sorted place, as a second, layout-only
    // step.
    if (list_.SortMode())
        Rearrange([this] { list_.PlaceAppended(); });
}

void SearchResultsModel::ColumnClick(int column)
{
    Rearrange([this, column] { list_.SortByColumn(column); });
}

int SearchResultsModel::AddPicture(const QIcon& icon)
{
    pictures_.push_back(icon);
    return static_cast<int>(pictures_.size()) - 1;
}

}  // namespace sorvane
