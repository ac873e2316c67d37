/*
 * Doubles as a SearchWindow that keeps each call's arguments and a name in calls. Batches are only
 * counted here and then handed to the base class, and the queue tests expect each batched row to
 * show up as its own row entry. Tests can steer it through firstPicture and the onRow hook.
 */
#pragma once
// A search window for tests: records every call in order, as one log of
// lines and as the rows and pictures themselves.
#include "window/search_window.h"

#include <functional>
#include <string>
#include <vector>

namespace sorvane::testing {

class FakeSearchWindow : public SearchWindow {
public:
    std::vector<SearchResultRow> rows;
    std::vector<SearchPicture> pictures;
    std::vector<std::u16string> statusTexts;
    std::vector<std::u16string> calls;  // "row", "picture", "status", "end", "beep"
    std::vector<std::size_t> batchSizes;
    // AddPicture returns firstPicture plus the number of pictures so far minus one. With the
    // default 2, the first picture gets 2 and the second 3. Tests set this to match the number a
    // queue hands out.
    int firstPicture = 2;
    // Runs after the row is stored and logged, so the hook sees rows.size() counting the current
    // row.
    std::function<void(const SearchResultRow&)> onRow;

    void AddResultRow(const SearchResultRow& row) override
    {
        rows.push_back(row);
        calls.push_back(u"row");
        if (onRow)
            onRow(row);
    }
    void AddResultRows(std::vector<SearchResultRow>& batch) override
    {
        // The size is taken before delegating, so it reflects the batch as passed in.
        batchSizes.push_back(batch.size());
        SearchWindow::AddResultRows(batch);
    }
    int AddPicture(const SearchPicture& picture) override
    {
        pictures.push_back(picture);
        calls.push_back(u"picture");
        return firstPicture + static_cast<int>(pictures.size()) - 1;
    }
    void SetStatusText(const std::u16string& text) override
    {
        statusTexts.push_back(text);
        calls.push_back(u"status");
    }
    void EndSearch() override { calls.push_back(u"end"); }
    void Beep() override { calls.push_back(u"beep"); }

    std::vector<std::u16string> Captions() const
    {
        std::vector<std::u16string> captions;
        for (const auto& row : rows)
            captions.push_back(row.caption);
        return captions;
    }
};

}  // namespace sorvane::testing
