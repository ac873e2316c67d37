#pragma once
// A run as a window shows it: the inputs read from the form, the entry in
// hand made the list's current entry, one plain box for each failed entry,
// the progress after each entry, a warning box when the inputs do not pass,
// and the results dialog at the end.
#include "engine/run.h"
#include "window/file_list_view.h"
#include "window/prompts.h"
#include "window/replace_form.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace sorvane {

// The run's texts and options as the form holds them.
RunInputs ReadRunInputs(const ReplaceForm& form);

// How a run's summary reads in the results dialog.
RunOutcome OutcomeOf(const RunSummary& summary);

// The box a failed entry is shown with ("Cannot open file: <path>!", or
// "Cannot create backup file: <backup>!" when its backup could not be made).
std::u16string FailureNotice(const EntryOutcome& outcome);

// The box shown once after the last entry when the system could not confirm
// that the run's changes reached the disk.
std::u16string SyncFailureNotice(const RunSummary& summary);
// The files a run changed that its journal could not keep, named (the first ten).
std::u16string NotKeptNotice(const RunSummary& summary);

// The roles of the window that a run uses.
struct RunWindow {
    FileListView& list;
    Prompts& prompts;
    BusyPointer& pointer;
    RunView& view;
};

// The window's side of a run. Every call must come from the window's thread.
class WindowRunSink : public RunSink {
public:
    explicit WindowRunSink(const RunWindow& window) : window_(window) {}

    void RunStarted(std::size_t total) override;
    void EntryStarted(std::size_t index, std::u16string_view path) override;
    bool EntryDone(const EntryOutcome& outcome) override;

private:
    RunWindow window_;
    std::uint64_t total_ = 0, changed_ = 0;
};

// Called on the window's thread once a carried run is over: its summary, or
// the exception it threw.
using RunFinished = std::function<void(RunSummary summary, std::exception_ptr failure)>;

// How a window's run is carried out: on the window's thread (CarryHere), or a
// front end's way of running it elsewhere whose sink calls reach
// `windowSink` on the window's thread, in order, and which calls `finished`
// there once the last of them has been replayed. `windowSink` lives until
// then.
using RunCarrier = std::function<void(std::vector<std::u16string> paths, RunInputs inputs, RunSink& windowSink,
                                      RunFinished finished)>;

// RunOverList on the calling thread; `finished` is called before it returns.
void CarryHere(std::vector<std::u16string> paths, RunInputs inputs, RunSink& windowSink, RunFinished finished);

// What a window's run ended with, once it is over.
using RunEnded = std::function<void(const RunSummary& summary)>;

// "Replace All Files" over the window's list, with the hourglass pointer
// until the run is over. An empty list does nothing; inputs that do not pass
// are one warning box. After the last entry (or a stop), with `showResults`
// and unless the window is to close after the run, the results dialog shows
// the counts and the first entry becomes current; then `ended` hears the
// summary (at once for an empty list). An exception the run threw comes out
// of the carrier's `finished`, without `ended`.
void ReplaceAllFiles(const RunWindow& window, const RunInputs& inputs, bool showResults, const RunCarrier& carry,
                     RunEnded ended);

}  // namespace sorvane
