#include "cli/run_report.h"

#include "app/window_run.h"
#include "cli/console.h"
#include "cli/json_lines.h"
#include "cli/unified_diff.h"

#include "text/text.h"

#include <unistd.h>

namespace sorvane {
namespace {

// A reason on one line, whatever a name in it holds.
std::u16string OneLine(std::u16string_view text)
{
    std::u16string line(text);
    for (char16_t& c : line)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return line;
}

}  // namespace

RunReport::RunReport(const ReportOptions& options, std::FILE* out, std::FILE* err, std::function<bool()> stop)
    : options_(options),
      out_(out),
      err_(err),
      stop_(std::move(stop)),
      progress_(err, options.progress),
      outIsTerminal_(::isatty(::fileno(out)) == 1)
{
}

void RunReport::Message(const std::u16string& text)
{
    progress_.Erase();
    PrintLine(err_, text);
}

bool RunReport::EntryDone(const EntryOutcome& outcome)
{
    if (outcome.status == EntryStatus::Failed && !options_.quiet) {
        Message(FailureNotice(outcome));
        // The box's line stays as it is; why, in the system's words, goes under it.
        if (!outcome.reason.empty())
            Message(u"  " + OneLine(outcome.reason));
    }
    std::string report;
    if (options_.json) {
        report = JsonEntryLine(outcome) + "\n";
    } else if (options_.dryRun && outcome.status == EntryStatus::Changed) {
        const std::string label = PatchPathLabel(ToNativePath(outcome.path));
        if (outcome.asciiCompatible)
            report = UnifiedDiff(label, outcome.oldBytes, outcome.newBytes);
        else
            report = label + ": would change (binary: " + std::string(outcome.encoding) + ")\n";
    }
    if (!report.empty()) {
        // On the terminal the progress line is on, the report goes above it.
        if (outIsTerminal_)
            progress_.Erase();
        Print(out_, report);
    }
    ++done_;
    changed_ += outcome.status == EntryStatus::Changed ? 1 : 0;
    if (options_.progress) {
        // Standard output goes first: on a terminal the line must not sit in front of it.
        Flush(out_);
        if (done_ != total_)
            progress_.Update(done_, total_, changed_, std::u16string(outcome.path));
    }
    return !(stop_ && stop_());
}

void RunReport::Summarize(const RunSummary& summary)
{
    progress_.Erase();
    if (options_.json) {
        Print(out_, JsonSummaryLine(summary) + "\n");
        Flush(out_);
        return;
    }
    // A preview's standard output is the patch alone; it goes out first, so
    // that the two streams sent to one place read in order.
    std::FILE* counts = options_.dryRun ? err_ : out_;
    if (options_.dryRun)
        Flush(out_);
    PrintLine(counts, u"Files searched: " + Ascii16(std::to_string(summary.searched)));
    PrintLine(counts, u"Files found & replaced: " + Ascii16(std::to_string(summary.changed)));
    if (!summary.notKept.empty()) {
        PrintLine(counts, u"Files that cannot be taken back: " + Ascii16(std::to_string(summary.notKept.size())));
        for (const std::u16string& path : summary.notKept)
            PrintLine(counts, u"  " + path);
    }
}

}  // namespace sorvane
