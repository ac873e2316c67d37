#pragma once
// Carries a search's calls from the worker to the window's thread (see
// CallQueue). The worker calls the SearchWindow operations on the queue; the
// window drains it on its own thread.
#include "window/call_queue.h"
#include "window/search_window.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sorvane {

class SearchQueue : public SearchWindow {
public:
    // `firstPictureIndex` is the number of pictures the window's list holds
    // when the search starts; only this search adds pictures until it ends.
    explicit SearchQueue(int firstPictureIndex) : nextPicture_(firstPictureIndex) {}

    // The worker's side.
    void AddResultRow(const SearchResultRow& row) override;
    int AddPicture(const SearchPicture& picture) override;
    void SetStatusText(const std::u16string& text) override;
    void EndSearch() override;
    void Beep() override;

    // The window's side: replays what was queued, in order, consecutive rows
    // as one batch, and stops after about `maxRows` rows so that the window
    // can handle its own events between steps. A row's picture is always
    // added before the row. Returns true once the beep, the searcher's last
    // call, has been replayed.
    bool DrainInto(SearchWindow& window, std::size_t maxRows = SIZE_MAX);
    // Whether calls wait to be replayed.
    bool HasPending() { return calls_.HasPending(); }

    // The window is going away: what is queued and whatever comes later is
    // dropped.
    void Close() { calls_.Close(); }

private:
    struct Status {
        std::u16string text;
    };
    struct End {};
    struct BeepCall {};
    using Call = std::variant<SearchResultRow, SearchPicture, Status, End, BeepCall>;

    CallQueue<Call> calls_;
    int nextPicture_;    // the worker's thread only
    bool over_ = false;  // the window's thread only
};

}  // namespace sorvane
