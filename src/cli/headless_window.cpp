#include "cli/headless_window.h"

#include "cli/json_lines.h"
#include "cli/unified_diff.h"

#include "platform/error.h"
#include "platform/text.h"

#include <cerrno>

namespace sorvane {

namespace {

// The reason the first write to standard output failed; 0 while none has.
// The stream's error flag outlives the write, the reason would not.
int g_outputError = 0;

void NoteFailure(std::FILE* stream, bool failed)
{
    if (failed && stream == stdout && g_outputError == 0)
        g_outputError = errno != 0 ? errno : EIO;
}

void Print(std::FILE* stream, const std::string& bytes)
{
    errno = 0;
    NoteFailure(stream, std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() || std::ferror(stream));
}

void Flush(std::FILE* stream)
{
    errno = 0;
    NoteFailure(stream, std::fflush(stream) != 0);
}

}  // namespace

int StandardOutputError()
{
    errno = 0;
    NoteFailure(stdout, std::fflush(stdout) != 0 || std::ferror(stdout));
    return g_outputError;
}

void PrintLine(std::FILE* stream, const std::u16string& text)
{
    Print(stream, ToUtf8(text) + "\n");
    Flush(stream);
}

void HeadlessWindow::ShowMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon)
{
    // A plain notice without caption or icon is a run's word about one file.
    if (options_.quiet && icon == MessageIcon::None && caption.empty())
        return;
    progress_.Erase();
    PrintLine(stderr, text);
}

std::u16string HeadlessWindow::ClipboardText()
{
    throw Error("There is no clipboard without a window");
}

void HeadlessWindow::SetClipboardText(const std::u16string&)
{
    throw Error("There is no clipboard without a window");
}

void HeadlessWindow::ShowResults(std::uint64_t searched, std::uint64_t changed, RunOutcome)
{
    progress_.Erase();
    if (options_.json) {
        Print(stdout, JsonSummaryLine(searched, changed) + "\n");
        Flush(stdout);
        return;
    }
    // A preview's standard output is the patch alone.
    std::FILE* counts = options_.dryRun ? stderr : stdout;
    PrintLine(counts, u"Files searched: " + Ascii16(std::to_string(searched)));
    PrintLine(counts, u"Files found & replaced: " + Ascii16(std::to_string(changed)));
}

void HeadlessWindow::ReportEntry(const EntryReport& report)
{
    if (options_.progress)
        lastPath_ = report.path;
    std::string out;
    if (options_.json) {
        out = JsonEntryLine(report) + "\n";
    } else if (options_.dryRun && report.status == EntryStatus::Changed) {
        const std::string label = PatchPathLabel(ToNativePath(report.path));
        if (report.asciiCompatible)
            out = UnifiedDiff(label, report.oldBytes, report.newBytes);
        else
            out = label + ": would change (binary: " + std::string(report.encoding) + ")\n";
    }
    if (out.empty())
        return;
    // On the terminal the progress line is on, the report goes above it.
    if (stdoutIsTerminal_)
        progress_.Erase();
    Print(stdout, out);
}

void HeadlessWindow::ShowProgress(std::uint64_t done, std::uint64_t total, std::uint64_t changed)
{
    if (!options_.progress)
        return;
    // Standard output goes first: on a terminal the line must not sit in front of it.
    Flush(stdout);
    if (done != total)
        progress_.Update(done, total, changed, lastPath_);
}

void HeadlessWindow::PressReplaceButton()
{
    if (onPressReplace)
        onPressReplace();
}

}  // namespace sorvane
