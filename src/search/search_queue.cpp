/*
 * Queues every SearchWindow call the worker makes as one variant entry and replays them on the
 * window's thread in DrainInto. Consecutive rows are gathered into one AddResultRows batch, and
 * the batch is flushed before any status, end or beep, so the window sees the calls in the order
 * they were made.
 */
#include "search/search_queue.h"

namespace sorvane {

void SearchQueue::AddResultRow(const SearchResultRow& row)
{
    calls_.Push(row);
}

int SearchQueue::AddPicture(const SearchPicture& picture)
{
    calls_.Push(picture);
    // Returns the index the window's list will give this picture once it is replayed, counted on
    // from the construction index.
    return nextPicture_++;
}

void SearchQueue::SetStatusText(const std::u16string& text)
{
    calls_.Push(Status{text});
}

void SearchQueue::EndSearch()
{
    calls_.Push(End{});
}

void SearchQueue::Beep()
{
    calls_.Push(BeepCall{});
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
    // Once the beep has been replayed, over_ stays true, so later drains replay nothing more.
    while (replayed < maxRows && !over_) {
        Call* call = calls_.Next();
        if (!call)
            break;
        if (auto* row = std::get_if<SearchResultRow>(call)) {
            rows.push_back(std::move(*row));
            // Only rows count toward maxRows; pictures and other calls replay without limit.
            ++replayed;
        } else if (auto* picture = std::get_if<SearchPicture>(call)) {
            window.AddPicture(*picture);
        } else {
            flushRows();
            if (auto* status = std::get_if<Status>(call)) {
                window.SetStatusText(status->text);
            } else if (std::holds_alternative<End>(*call)) {
                window.EndSearch();
            } else {
                over_ = true;
                window.Beep();
            }
        }
    }
    flushRows();
    return over_;
}

}  // namespace sorvane
