#pragma once
// The command line's side of a run: what became of every entry as text — a
// line on standard error for a failed entry, one JSON line or a patch on
// standard output, a progress line on a terminal — and the counts at the end.
// It needs no window: the run pushes into it.
#include "cli/progress_line.h"
#include "engine/run.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace sorvane {

struct ReportOptions {
    bool dryRun = false;    // a unified diff of what would change on standard output, the counts on standard error
    bool json = false;      // one JSON line for every entry, then the counts as one
    bool quiet = false;     // no line for each failed entry
    bool progress = false;  // a progress line on standard error (a terminal)
};

class RunReport : public RunSink {
public:
    // `out` and `err` stand for standard output and standard error. `stop` is
    // asked after each entry: true ends the run before the next one.
    RunReport(const ReportOptions& options, std::FILE* out, std::FILE* err, std::function<bool()> stop = {});

    void RunStarted(std::size_t total) override { total_ = total; }
    bool EntryDone(const EntryOutcome& outcome) override;

    // The counts, after a run that went through the list (to its end, or until stopped).
    void Summarize(const RunSummary& summary);
    // A line on standard error (a warning that stopped the run), the progress line taken off first.
    void Message(const std::u16string& text);

private:
    ReportOptions options_;
    std::FILE* out_;
    std::FILE* err_;
    std::function<bool()> stop_;
    ProgressLine progress_;
    bool outIsTerminal_;
    std::uint64_t total_ = 0, done_ = 0, changed_ = 0;
};

}  // namespace sorvane
