#pragma once
// The rows a search window shows, in display order, and how they are sorted:
// the search window's result list is a view over this.
#include "window/search_types.h"

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace sorvane {

// Code unit by code unit, ASCII a to z taken as A to Z and every other unit
// by its number; the first difference decides; a prefix sorts first.
int CompareListTexts(std::u16string_view a, std::u16string_view b);

// Column 0 compares the captions, 1 the types, 2 the sizes, all as text;
// `descending` negates the result.
int CompareResultRows(const SearchResultRow& a, const SearchResultRow& b, int column, bool descending);

class SearchResultList {
public:
    std::size_t size() const { return order_.size(); }
    const SearchResultRow& RowAt(std::size_t displayIndex) const { return rows_[order_[displayIndex]]; }
    // A number that stays with the row while sorting moves it (its arrival).
    std::uint32_t RowId(std::size_t displayIndex) const { return order_[displayIndex]; }
    // Display index of every row, by RowId.
    std::vector<std::uint32_t> DisplayIndexById() const;

    int SortedColumn() const { return sortedColumn_; }
    bool Descending() const { return descending_; }
    // True once a column has been clicked: from then on every row is placed
    // in order as it arrives, for the life of the window.
    bool SortMode() const { return sortMode_; }

    // Removes every row; a new search sorts by column 0 again, in the
    // direction last chosen.
    void StartSearch();

    // Appends the rows in their order, or places each in sorted order when
    // the sort mode is on; rows that compare equal keep their arrival order.
    void Add(std::vector<SearchResultRow>& rows)
    {
        Append(rows);
        PlaceAppended();
    }
    // Add in two steps, for a view that is told of new rows at the end first
    // and of their move into place after: Append puts them at the end of the
    // display, PlaceAppended moves every row appended since into its sorted
    // place when the sort mode is on (and does nothing otherwise).
    void Append(std::vector<SearchResultRow>& rows);
    void PlaceAppended();

    // A click on a column header, after the "searching" check: the same column
    // turns the direction round, another one sorts ascending by it.
    void SortByColumn(int column);

private:
    bool Before(std::uint32_t a, std::uint32_t b) const;
    void Sort();

    // In arrival order. A deque never moves its rows as it grows, which on a
    // million rows would stall the window for every doubling.
    std::deque<SearchResultRow> rows_;
    std::vector<std::uint32_t> order_;   // display order, as indexes into rows_
    std::size_t placed_ = 0;             // order_[0, placed_) is in sorted order
    std::vector<std::uint32_t> spare_;   // the next order_, kept to spare an allocation per batch
    int sortedColumn_ = 0;
    bool descending_ = false;
    bool sortMode_ = false;
};

}  // namespace sorvane
