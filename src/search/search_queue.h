#pragma once
// Carries a search's calls from the worker to the window's thread. The worker
// calls the SearchWindow operations on the queue; the window drains it on its
// own thread as often as it likes (every 50 ms, say), so a search that finds
// a million files costs the window a few large batches, not a million events.
#include "window/search_window.h"

#include <cstdint>
#include <mutex>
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
    bool HasPending();

    // The window is going away: what is queued and whatever comes later is
    // dropped.
    void Close();

private:
    struct Status {
        std::u16string text;
    };
    struct End {};
    struct BeepCall {};
    using Call = std::variant<SearchResultRow, SearchPicture, Status, End, BeepCall>;

    void Push(Call call);

    // Fills draining_ from calls_ when it has been replayed to the end.
    bool Refill();

    std::mutex mutex_;
    std::vector<Call> calls_;
    bool closed_ = false;
    int nextPicture_;  // the worker's thread only
    // The window's thread only: calls taken from calls_ and replayed up to
    // next_. The two vectors swap roles, so neither is grown anew per batch.
    std::vector<Call> draining_;
    std::size_t next_ = 0;
    bool over_ = false;
};

}  // namespace sorvane
