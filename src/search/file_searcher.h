#pragma once
// FileSearcher: the worker behind the advanced file search. It walks one
// folder tree, keeps the files whose names contain the filter text and hands
// a row per file, the status texts and the end of the search to its window.
#include "search/search_state.h"
#include "window/search_types.h"
#include "window/search_window.h"

#include <memory>
#include <string>

namespace sorvane {

class FileSearcher {
public:
    // `folder` is the folder to search as the window's SearchFolder held it
    // when the search started. `control` is shared with the window, which
    // starts the stopwatch before the searcher and sets StopRequested for STOP.
    FileSearcher(std::u16string folder, SearchOptions options, std::shared_ptr<SearchControl> control,
                  std::shared_ptr<SearchWindow> window);

    // Runs RunSearch on a thread of its own, which frees the searcher when
    // the body ends; nobody waits for it.
    static void Start(std::unique_ptr<FileSearcher> searcher);

    // The thread's body: walks the folder and always reports the end (also
    // when the walk fails), then beeps.
    void RunSearch();

    // Searches one folder and, when asked, its subfolders; false when STOP
    // ended it. Every folder that was open then has had the interruption text
    // written, the start folder last.
    bool SearchDir(const std::u16string& folder);

    // The locale's decimal separator is read when the searcher is made;
    // tests choose their own.
    void SetDecimalSeparator(std::u16string separator) { separator_ = std::move(separator); }

private:
    class Visitor;

    std::u16string ElapsedText() const;

    std::u16string folder_;
    SearchOptions options_;
    std::shared_ptr<SearchControl> control_;
    std::shared_ptr<SearchWindow> window_;
    std::u16string separator_;
};

}  // namespace sorvane
