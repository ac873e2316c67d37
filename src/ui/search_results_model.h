#pragma once
// The advanced search window's result list as a Qt model: three text columns
// over a SearchResultList, and the window's picture list. Only the window's
// thread touches it.
#include "search/result_list.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <vector>

namespace sorvane {

class SearchResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SearchResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const SearchResultList& Rows() const { return list_; }

    // Removes every row; the pictures stay.
    void StartSearch();
    // New rows appear at once: at the end, or in sorted place once a column
    // has been clicked. Selected rows stay selected wherever they move.
    void AddRows(std::vector<SearchResultRow>& rows);
    // Sorts as a click on the column's header does.
    void ColumnClick(int column);

    // The picture list: 0 the open folder, 1 the blank document, then one
    // per row found with icons on.
    int AddPicture(const QIcon& icon);
    int PictureCount() const { return static_cast<int>(pictures_.size()); }
    const QIcon& Picture(int index) const { return pictures_.at(static_cast<std::size_t>(index)); }

private:
    template <class Change>
    void Rearrange(Change change);

    SearchResultList list_;
    std::vector<QIcon> pictures_;
};

}  // namespace sorvane
