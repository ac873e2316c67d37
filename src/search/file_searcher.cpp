#include "search/file_searcher.h"

#include "files/dir_walk.h"
#include "text/text.h"
#include "search/search_texts.h"

#include <exception>
#include <thread>

namespace sorvane {

class FileSearcher::Visitor : public DirWalkVisitor {
public:
    explicit Visitor(FileSearcher& searcher) : searcher_(searcher) {}

    bool ShouldStop() override { return searcher_.control_->StopRequested.load(std::memory_order_relaxed); }

    void OnFile(const DirWalkFile& file) override
    {
        const SearchOptions& options = searcher_.options_;
        // A plain substring of the name alone: "*" and "?" are characters
        // like any other, and the folders above do not count.
        if (!options.filterText.empty() && file.name().find(options.filterText) == std::u16string_view::npos)
            return;
        SearchResultRow row;
        if (options.showIcons)
            row.picture = searcher_.window_->AddPicture(SearchPicture{file.path()});
        row.caption = file.path();
        row.typeText = kFileTypeText;
        // The entry is looked up again relative to its open folder, which is
        // what GetFileSizeText does by the full path, without walking the path.
        row.sizeText = options.calculateSize ? FileSizeText(file.Size()) : std::u16string(kNoSizeText);
        searcher_.window_->AddResultRow(row);
    }

    void OnInterrupted(int /*depth*/) override
    {
        searcher_.window_->SetStatusText(InterruptedText(searcher_.ElapsedText()));
    }

private:
    FileSearcher& searcher_;
};

FileSearcher::FileSearcher(std::u16string folder, SearchOptions options, std::shared_ptr<SearchControl> control,
                             std::shared_ptr<SearchWindow> window)
    : folder_(std::move(folder)),
      options_(std::move(options)),
      control_(std::move(control)),
      window_(std::move(window)),
      separator_(UserDecimalSeparator())
{
}

void FileSearcher::Start(std::unique_ptr<FileSearcher> searcher)
{
    // Searching is set before the thread exists, so the window never sees a
    // started search as idle.
    searcher->control_->Searching = true;
    std::thread([owned = std::move(searcher)] { owned->RunSearch(); }).detach();
}

std::u16string FileSearcher::ElapsedText() const
{
    return ElapsedTimeText(control_->SearchStopwatch.Elapsed(), separator_);
}

bool FileSearcher::SearchDir(const std::u16string& folder)
{
    Visitor visitor(*this);
    return WalkDir(folder, options_.includeSubfolders, visitor);
}

void FileSearcher::RunSearch()
{
    control_->Searching = true;
    bool completed = true;
    std::u16string failure;
    try {
        completed = SearchDir(folder_);
    } catch (const std::exception& e) {
        failure = FromUtf8(e.what());
        if (failure.empty())
            failure = u"unknown error";
    } catch (...) {
        // Whatever it was, the window must still get its end below.
        failure = u"unknown error";
    }
    control_->Searching = false;
    window_->EndSearch();
    if (!failure.empty())
        window_->SetStatusText(FailedText(failure, ElapsedText()));
    else if (!control_->StopRequested)
        window_->SetStatusText(FinishedText(ElapsedText()));
    else if (completed)
        // STOP came after the last entry was read: no folder met the flag, so
        // none wrote the text, and "Searching..." would stay.
        window_->SetStatusText(InterruptedText(ElapsedText()));
    window_->Beep();
}

}  // namespace sorvane
