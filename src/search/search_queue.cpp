#include "search/search_queue.h"

namespace sorvane {

void SearchQueue::Push(Call call)
{
    std::lock_guard lock(mutex_);
    if (!closed_)
        calls_.push_back(std::move(call));
}

void SearchQueue::AddResultRow(const SearchResultRow& row)
{
    Push(row);
}

int SearchQueue::AddPicture(const SearchPicture& picture)
{
    Push(picture);
    return nextPicture_++;
}

void SearchQueue::SetStatusText(const std::u16string& text)
{
    Push(Status{text});
}

void SearchQueue::EndSearch()
{
    Push(End{});
}

void SearchQueue::Beep()
{
    Push(BeepCall{});
}

void SearchQueue::Close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
    calls_ = {};
    draining_ = {};
    next_ = 0;
}

bool SearchQueue::HasPending()
{
    if (next_ < draining_.size())
        return true;
    std::lock_guard lock(mutex_);
    return !calls_.empty();
}

bool SearchQueue::Refill()
{
    if (next_ < draining_.size())
        return true;
    draining_.clear();
    next_ = 0;
    std::lock_guard lock(mutex_);
    calls_.swap(draining_);
    return !draining_.empty();
}

bool SearchQueue::DrainInto(SearchWindow& window, std::size_t maxRows)
{
    // Pictures go first within a run of rows: the list only grows, so a
    // picture added a little early changes nothing that is shown.
    std::vector<SearchResultRow> rows;
    auto flushRows = [&] {
        if (!rows.empty())
            window.AddResultRows(rows);
        rows.clear();
    };
    std::size_t replayed = 0;
    while (replayed < maxRows && !over_ && Refill()) {
        for (; next_ < draining_.size() && replayed < maxRows && !over_; ++next_) {
            Call& call = draining_[next_];
            if (auto* row = std::get_if<SearchResultRow>(&call)) {
                rows.push_back(std::move(*row));
                ++replayed;
            } else if (auto* picture = std::get_if<SearchPicture>(&call)) {
                window.AddPicture(*picture);
            } else {
                flushRows();
                if (auto* status = std::get_if<Status>(&call)) {
                    window.SetStatusText(status->text);
                } else if (std::holds_alternative<End>(call)) {
                    window.EndSearch();
                } else {
                    over_ = true;
                    window.Beep();
                }
            }
        }
    }
    flushRows();
    return over_;
}

}  // namespace sorvane
