/*
 * Ties a window to a run. The form's options are copied into RunInputs, and the list's paths are
 * handed to a RunCarrier with a WindowRunSink that shows each entry's progress. The carrier's
 * finished callback shows the closing boxes and then calls ended. A shared WindowRunState holds
 * the hourglass and the sink until that callback releases it.
 */
#include "app/window_run.h"

#include "text/text.h"

#include <algorithm>
#include <memory>

namespace sorvane {

RunInputs ReadRunInputs(const ReplaceForm& form)
{
    RunInputs inputs;
    inputs.find = form.FindText();
    inputs.replace = form.ReplaceText();
    inputs.match = MatchOptions{form.UseRegex(), form.MatchWholeWord(), form.CaseSensitive(), form.PreserveCase()};
    inputs.backup = form.BackupFiles();
    inputs.dynamicVariables = form.DynamicVariables();
    inputs.keepLineEndings = form.KeepLineBreaks();
    return inputs;
}

RunOutcome OutcomeOf(const RunSummary& summary)
{
    if (summary.stopped)
        return RunOutcome::Stopped;
    // A stop outweighs errors; a run is Finished only with zero failed entries and a sync that did
    // not fail.
    return summary.failed == 0 && !summary.syncFailed ? RunOutcome::Finished : RunOutcome::FinishedWithErrors;
}

std::u16string FailureNotice(const EntryOutcome& outcome)
{
    // A backup path marks the backup as what failed, so the box names the backup instead of the
    // file.
    if (!outcome.backup.empty())
        return u"Cannot create backup file: " + std::u16string(outcome.backup) + u"!";
    return u"Cannot open file: " + std::u16string(outcome.path) + u"!";
}

std::u16string SyncFailureNotice(const RunSummary& summary)
{
    return u"The changed files may not have reached the disk: " + summary.syncError;
}

std::u16string NotKeptNotice(const RunSummary& summary)
{
    constexpr std::size_t kNamed = 10;
    const std::size_t count = summary.notKept.size();
    std::u16string text = Ascii16(std::to_string(count)) + (count == 1 ? u" file" : u" files") +
                          u" of this run cannot be taken back (Undo Last Run):";
    // At most ten are named: with 12 not kept, the text lists notKept[0] to notKept[9] and then
    // "...".
    for (std::size_t i = 0; i < std::min(count, kNamed); ++i)
        text += u"\n" + summary.notKept[i];
    if (count > kNamed)
        text += u"\n...";
    return text;
}

void WindowRunSink::RunStarted(std::size_t total)
{
    total_ = total;
    window_.list.SetCurrentFile(0);
}

void WindowRunSink::EntryStarted(std::size_t index, std::u16string_view)
{
    window_.list.SetCurrentFile(static_cast<std::ptrdiff_t>(index));
    window_.view.ShowProgress(index + 1, total_, changed_);
}

bool WindowRunSink::EntryDone(const EntryOutcome& outcome)
{
    // The counts as they are once this entry is done, before its box: the
    // box and the status bar name the same file.
    changed_ += outcome.status == EntryStatus::Changed ? 1 : 0;
    window_.view.ShowProgress(outcome.index + 1, total_, changed_);
    if (outcome.status == EntryStatus::Failed)
        window_.prompts.ShowMessage(FailureNotice(outcome), u"", MessageIcon::None);
    // Returning false ends the run after this entry, once the view reports that a stop was asked
    // for.
    return !window_.view.StopRequested();
}

void CarryHere(std::vector<std::u16string> paths, RunInputs inputs, RunSink& windowSink, RunFinished finished)
{
    RunSummary summary;
    std::exception_ptr failure;
    try {
        // Any throw is caught and handed over as an exception_ptr, so finished is called exactly
        // once, with the summary or the failure, before CarryHere returns.
        summary = RunOverList(paths, inputs, windowSink);
    } catch (...) {
        failure = std::current_exception();
    }
    finished(std::move(summary), failure);
}

namespace {

// What lives as long as a window's run: the hourglass and the window's sink.
struct WindowRunState {
    explicit WindowRunState(const RunWindow& window) : hourglass(window.pointer, PointerShape::Hourglass), sink(window)
    {
    }
    PointerScope hourglass;
    WindowRunSink sink;
};

// The run is over: its boxes and results, under the hourglass still.
void ShowEnd(const RunWindow& window, const RunSummary& summary, bool showResults)
{
    // Inputs that did not pass get only the warning box: no sync, not-kept or results box follows.
    if (summary.ValidationFailed()) {
        window.prompts.ShowMessage(summary.warning, u"Warning", MessageIcon::Warning);
        return;
    }
    if (summary.syncFailed)
        window.prompts.ShowMessage(SyncFailureNotice(summary), u"Error", MessageIcon::Error);
    if (!summary.notKept.empty())
        window.prompts.ShowMessage(NotKeptNotice(summary), u"Undo Last Run", MessageIcon::Warning);
    if (showResults && !window.view.CloseAfterRun()) {
        window.view.ShowResults(summary.searched, summary.changed, OutcomeOf(summary));
        window.list.SetCurrentFile(0);
    }
}

}  // namespace

void ReplaceAllFiles(const RunWindow& window, const RunInputs& inputs, bool showResults, const RunCarrier& carry,
                     RunEnded ended)
{
    // Shared so that the carrier's callback can own it; the hourglass goes up here and comes down
    // when the last owner resets it.
    auto state = std::make_shared<WindowRunState>(window);
    std::vector<std::u16string> paths;
    paths.reserve(window.list.FileCount());
    for (std::size_t index = 0; index != window.list.FileCount(); ++index)
        paths.push_back(window.list.FileEntry(index).path);
    if (paths.empty()) {
        // The pointer is restored before ended hears an empty summary.
        state.reset();
        ended({});
        return;
    }
    RunSink& sink = state->sink;
    carry(std::move(paths), inputs, sink,
          [window, showResults, state = std::move(state), ended = std::move(ended)](
              RunSummary summary, std::exception_ptr failure) mutable {
              if (failure) {
                  state.reset();
                  // The state is released first so the pointer is back before the exception leaves
                  // finished; ended is not called.
                  std::rethrow_exception(failure);
              }
              ShowEnd(window, summary, showResults);
              state.reset();  // the default pointer before what comes after the run
              ended(summary);
          });
}

}  // namespace sorvane
