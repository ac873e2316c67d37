#pragma once
// What the file searcher needs of its window. The worker calls these on its
// own thread; a front end hands them to its window's thread in the order they
// were made (see SearchQueue).
#include "window/search_types.h"

#include <string>
#include <vector>

namespace sorvane {

class SearchWindow {
public:
    virtual ~SearchWindow() = default;

    virtual void AddResultRow(const SearchResultRow& row) = 0;
    // Several rows found one after another, for windows that place a batch
    // at once faster than row by row.
    virtual void AddResultRows(std::vector<SearchResultRow>& rows)
    {
        for (const SearchResultRow& row : rows)
            AddResultRow(row);
    }
    // Appends a picture to the window's picture list; returns its index there.
    virtual int AddPicture(const SearchPicture& picture) = 0;
    virtual void SetStatusText(const std::u16string& text) = 0;
    // Enables the controls a search disabled; the Search button reads "Start".
    virtual void EndSearch() = 0;
    virtual void Beep() = 0;
};

}  // namespace sorvane
