#include "search/result_list.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace sorvane {
namespace {

char16_t FoldAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

const std::u16string& ColumnText(const SearchResultRow& row, int column)
{
    switch (column) {
    case 1:
        return row.typeText;
    case 2:
        return row.sizeText;
    default:
        return row.caption;
    }
}

}  // namespace

int CompareListTexts(std::u16string_view a, std::u16string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Rows of one folder share a long prefix: equal units skip the folding.
        if (a[i] == b[i])
            continue;
        const int difference = static_cast<int>(FoldAscii(a[i])) - static_cast<int>(FoldAscii(b[i]));
        if (difference != 0)
            return difference;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int CompareResultRows(const SearchResultRow& a, const SearchResultRow& b, int column, bool descending)
{
    const int result = CompareListTexts(ColumnText(a, column), ColumnText(b, column));
    return descending ? -result : result;
}

std::vector<std::uint32_t> SearchResultList::DisplayIndexById() const
{
    std::vector<std::uint32_t> displayIndex(rows_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        displayIndex[order_[i]] = static_cast<std::uint32_t>(i);
    return displayIndex;
}

void SearchResultList::StartSearch()
{
    rows_.clear();
    order_.clear();
    placed_ = 0;
    sortedColumn_ = 0;
}

// Ties go by arrival, which makes the order total: sorting, merging and
// inserting one by one all give the same display.
bool SearchResultList::Before(std::uint32_t a, std::uint32_t b) const
{
    const int result = CompareResultRows(rows_[a], rows_[b], sortedColumn_, descending_);
    return result != 0 ? result < 0 : a < b;
}

void SearchResultList::Append(std::vector<SearchResultRow>& rows)
{
    const auto first = static_cast<std::uint32_t>(rows_.size());
    std::move(rows.begin(), rows.end(), std::back_inserter(rows_));
    order_.reserve(rows_.size());
    for (auto id = first; id < rows_.size(); ++id)
        order_.push_back(id);
    if (!sortMode_)
        placed_ = order_.size();
}

void SearchResultList::PlaceAppended()
{
    if (placed_ == order_.size())
        return;
    auto before = [this](std::uint32_t a, std::uint32_t b) { return Before(a, b); };
    const auto placedEnd = order_.begin() + static_cast<std::ptrdiff_t>(placed_);
    std::sort(placedEnd, order_.end(), before);
    // Each new row finds its place by binary search from the last one's, so
    // a batch costs comparisons in its own size times log n, not n: a list
    // of a million rows takes a small batch without comparing every row.
    // Equal rows go after those placed already (the later arrival).
    spare_.clear();
    spare_.reserve(order_.size());
    auto from = order_.begin();
    for (auto added = placedEnd; added != order_.end(); ++added) {
        const auto at = std::upper_bound(from, placedEnd, *added, before);
        spare_.insert(spare_.end(), from, at);
        spare_.push_back(*added);
        from = at;
    }
    spare_.insert(spare_.end(), from, placedEnd);
    order_.swap(spare_);
    placed_ = order_.size();
}

void SearchResultList::SortByColumn(int column)
{
    if (column == sortedColumn_) {
        descending_ = !descending_;
    } else {
        sortedColumn_ = column;
        descending_ = false;
    }
    sortMode_ = true;
    Sort();
    placed_ = order_.size();
}

void SearchResultList::Sort()
{
    std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) { return Before(a, b); });
}

}  // namespace sorvane
