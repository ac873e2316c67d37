#include "engine/run.h"

#include "engine/dynvars.h"
#include "engine/encoding.h"
#include "engine/read_ahead.h"
#include "engine/replace.h"
#include "platform/fileio.h"
#include "platform/paths.h"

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

// What one entry wrote: the file it rewrote and the log, so a read of the
// next entry that went ahead of these writes is done again.
struct EntryWrites {
    std::optional<FileIdentity> file;
    std::optional<FileIdentity> log;
};

// One entry: read, expand, replace, and when the text changed count it, back
// it up and write it back. Any failure throws to the caller.
void ProcessEntry(AppWindow& window, ReplaceContext& context, ReplaceContext& variables, const std::u16string& path,
                  FileText file, std::uint64_t& changedCount, EntryWrites& writes)
{
    context.textChanged = false;
    std::u16string find = window.FindText();
    std::u16string replace = window.ReplaceText();
    if (window.DynamicVariables()) {
        find = ExpandDynamicVariables(variables, find, path);
        replace = ExpandDynamicVariables(variables, replace, path);
    }
    std::u16string result = ReplaceStr(context, file.text, find, replace, true);
    if (!context.textChanged)
        return;
    writes.log = IdentityOf(context.logFile);
    file.text = std::u16string();  // the old text is no longer needed; keep the peak low

    ++changedCount;
    writes.file = IdentityOf(path);
    if (window.BackupFiles()) {
        // A failed backup does not stop the write-back and is not reported.
        CopyFileTo(path, UniqueFileName(path + u".bak"));
    }
    WriteTextLines(path, file.encoding, result);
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
    EntryWrites writes;
    window.SetCurrentFile(0);
    for (std::size_t index = 0; index != window.FileCount(); ++index) {
        window.SetCurrentFile(static_cast<std::ptrdiff_t>(index));
        const std::u16string path = window.FileEntry(index).path;
        bool nextStarted = false;
        const auto startNext = [&] {
            if (!nextStarted && index + 1 < window.FileCount())
                ahead.Start(window.FileEntry(index + 1).path);
            nextStarted = true;
        };
        try {
            FileText file = ahead.Take(path, writes.file, writes.log);
            writes = {};
            startNext();
            ProcessEntry(window, context, variables, path, std::move(file), summary.changed, writes);
        } catch (const std::exception&) {
            startNext();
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
        std::u16string candidate = parts.folder + parts.stem + u" (";
        for (char c : std::to_string(n))
            candidate.push_back(static_cast<char16_t>(c));
        candidate += u")" + parts.extension;
        if (!IsExistingFile(candidate))
            return candidate;
    }
}

}  // namespace sorvane
