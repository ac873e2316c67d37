#include "engine/run.h"

#include "engine/dynvars.h"
#include "engine/encoding.h"
#include "engine/read_ahead.h"
#include "engine/replace.h"
#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace sorvane {
namespace {

class PointerScope {
public:
    PointerScope(AppWindow& window, PointerShape shape) : window_(window) { window_.SetPointer(shape); }
    ~PointerScope() { window_.SetPointer(PointerShape::Default); }
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;

private:
    AppWindow& window_;
};

bool Validate(AppWindow& window)
{
    const std::u16string find = window.FindText();
    if (find.empty()) {
        window.ShowMessage(u"Find text can't be blank!", u"Warning", MessageIcon::Warning);
        return false;
    }
    // The raw texts, before any variable is expanded: abc and ABC differ.
    if (find == window.ReplaceText()) {
        window.ShowMessage(u"Find and replace texts can't be the same!", u"Warning", MessageIcon::Warning);
        return false;
    }
    return true;
}

// Tells the read-ahead about a file this run is about to change, once the
// change is over (also when it failed halfway).
class WriteNotice {
public:
    WriteNotice(ReadAhead& ahead, const std::u16string& path) : ahead_(ahead), identity_(IdentityOf(path)) {}
    ~WriteNotice() { ahead_.NoteWrite(identity_); }
    WriteNotice(const WriteNotice&) = delete;
    WriteNotice& operator=(const WriteNotice&) = delete;

private:
    ReadAhead& ahead_;
    std::optional<FileIdentity> identity_;
};

// One entry: expand, replace, and when the text changed count it, back it up
// and write it back. Any failure throws to the caller.
void ProcessEntry(AppWindow& window, ReplaceContext& context, ReplaceContext& variables, ReadAhead& ahead,
                  const std::u16string& path, FileText file, std::uint64_t& changedCount)
{
    context.textChanged = false;
    std::u16string find = window.FindText();
    std::u16string replace = window.ReplaceText();
    if (window.DynamicVariables()) {
        find = ExpandDynamicVariables(variables, find, path);
        replace = ExpandDynamicVariables(variables, replace, path);
    }
    std::optional<std::u16string> result;
    try {
        result = ReplaceStrIfChanged(context, file.text, find, replace, true);
    } catch (...) {
        if (context.textChanged)  // the log line may be half written
            ahead.NoteWrite(IdentityOf(context.logFile));
        throw;
    }
    if (!context.textChanged)
        return;
    ahead.NoteWrite(IdentityOf(context.logFile));  // appended in place: same file before and after
    file.text = std::u16string();  // the old text is no longer needed; keep the peak low

    ++changedCount;
    if (window.BackupFiles()) {
        const std::u16string backup = UniqueFileName(path + u".bak");
        // A failed backup does not stop the write-back and is not reported.
        CopyFileTo(path, backup);
        ahead.NoteWrite(IdentityOf(backup));
    }
    WriteNotice written(ahead, path);
    WriteTextLines(path, file.encoding, *result);
}

}  // namespace

RunSummary BitBtn1Click(AppWindow& window, const std::u16string& logFile, bool executeFromCommandLine)
{
    PointerScope hourglass(window, PointerShape::Hourglass);
    RunSummary summary;
    if (window.FileCount() == 0)
        return summary;
    if (!Validate(window)) {
        summary.validationFailed = true;
        return summary;
    }

    ReplaceContext context{window, logFile};
    // The variables' own patterns are kept apart so that they do not push the
    // compiled Find text out of the cache.
    ReplaceContext variables{window, logFile};
    ReadAhead ahead;
    std::size_t queued = 0;  // entries handed to the read-ahead so far
    window.SetCurrentFile(0);
    for (std::size_t index = 0; index != window.FileCount(); ++index) {
        window.SetCurrentFile(static_cast<std::ptrdiff_t>(index));
        const std::u16string path = window.FileEntry(index).path;
        for (queued = std::max(queued, index); queued < window.FileCount() && ahead.WantsMore(); ++queued)
            ahead.Start(window.FileEntry(queued).path);
        try {
            ProcessEntry(window, context, variables, ahead, path, ahead.Take(path), summary.changed);
        } catch (const std::exception&) {
            // Whatever went wrong with this file, this one message is its report.
            ++summary.failed;
            window.ShowMessage(u"Cannot open file: " + path + u"!", u"", MessageIcon::None);
        }
    }
    summary.wentThroughList = true;
    summary.searched = window.FileCount();

    if (executeFromCommandLine) {
        window.CloseWindow();
    } else {
        window.ShowResults(summary.searched, summary.changed);
        window.SetCurrentFile(0);
    }
    return summary;
}

std::u16string UniqueFileName(const std::u16string& path)
{
    if (!IsExistingFile(path))
        return path;
    const PathSplit parts = SplitForNumbering(path, NativePathRules());
    for (unsigned long long n = 2;; ++n) {
        const std::u16string candidate =
            parts.folder + parts.stem + u" (" + Ascii16(std::to_string(n)) + u")" + parts.extension;
        if (!IsExistingFile(candidate))
            return candidate;
    }
}

}  // namespace sorvane
