#include "engine/run.h"

#include "engine/dynvars.h"
#include "engine/activity_log.h"
#include "engine/encoding.h"
#include "engine/lossless.h"
#include "engine/read_ahead.h"
#include "engine/replace.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/rewrite.h"
#include "platform/text.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <vector>
#include <exception>
#include <optional>

namespace sorvane {
namespace {

// A backup that could not be made: the entry fails and its file stays as it is.
struct BackupFailed : Error {
    BackupFailed(std::u16string path, const std::string& reason) : Error(reason), backup(std::move(path)) {}
    std::u16string backup;
};

bool Validate(Prompts& prompts, const RunInputs& inputs)
{
    if (inputs.find.empty()) {
        prompts.ShowMessage(u"Find text can't be blank!", u"Warning", MessageIcon::Warning);
        return false;
    }
    // The raw texts, before any variable is expanded: abc and ABC differ.
    if (inputs.find == inputs.replace) {
        prompts.ShowMessage(u"Find and replace texts can't be the same!", u"Warning", MessageIcon::Warning);
        return false;
    }
    // Variables are not expanded in these modes, so the pattern is the same
    // for every file: a pattern that does not compile is one warning, not one
    // failure per file.
    if (inputs.match.useRegex || inputs.match.wholeWord) {
        try {
            Replacer(inputs.find, inputs.replace, inputs.match);
        } catch (const Error& error) {
            prompts.ShowMessage(u"Invalid regular expression: " + FromUtf8(error.what()), u"Warning",
                                MessageIcon::Warning);
            return false;
        }
    }
    return true;
}

// Tells the read-ahead about a file this run is about to change, once the
// change is over (also when it failed halfway).
class WriteNotice {
public:
    WriteNotice(ReadAhead& ahead, const FileIdentity& identity) : ahead_(ahead), identity_(identity) {}
    ~WriteNotice() { ahead_.NoteWrite(identity_); }
    WriteNotice(const WriteNotice&) = delete;
    WriteNotice& operator=(const WriteNotice&) = delete;

private:
    ReadAhead& ahead_;
    std::optional<FileIdentity> identity_;
};

// The backup the user asked for, made before the file is rewritten from the
// locked file as it was read. One that cannot be made fails the entry; one
// whose entry fails afterwards goes again.
class BackupCopy {
public:
    BackupCopy(const std::u16string& backup, const FileLock& file, ReadAhead& ahead)
    {
        if (backup.empty())
            return;
        try {
            made_.emplace(CopyToNewFile(file, backup));
        } catch (const Error& error) {
            throw BackupFailed(backup, error.what());
        }
        ahead.NoteWrite(made_->Identity());
    }
    ~BackupCopy()
    {
        if (made_ && !kept_)
            made_->Remove();
    }
    BackupCopy(const BackupCopy&) = delete;
    BackupCopy& operator=(const BackupCopy&) = delete;
    void Keep() { kept_ = true; }

private:
    std::optional<CreatedFile> made_;
    bool kept_ = false;
};

// Whether a lengthening replacement can reach the encoder in pieces: the
// pieces keep every line break of the text as it was read (CR LF) when
// neither text holds a break, and split no surrogate pair when neither
// starts with a low or ends with a high surrogate.
bool EncodesInPieces(TextEncoding encoding, const std::u16string& find, const std::u16string& replace)
{
    const auto fits = [](const std::u16string& text) {
        return text.find_first_of(u"\r\n") == std::u16string::npos &&
               (text.empty() || (!IsLowSurrogate(text.front()) && !IsHighSurrogate(text.back())));
    };
    return replace.size() > find.size() && PieceEncoder::Handles(encoding) && fits(find) && fits(replace);
}

class Run {
public:
    explicit Run(const RunInputs& inputs) : inputs_(inputs)
    {
        context_.logFile = inputs.logFile;
        context_.options = inputs.match;
        variables_.logFile = inputs.logFile;
        variables_.options = inputs.match;
    }

    // One entry: expand, replace, and when the text changed, back it up,
    // prepare the new content beside the file, log the change, put the new
    // content in place and count it. The file is locked against other runs
    // of this program from the check of its version to its write-back, and
    // a version other than the one replaced in (another program wrote it)
    // fails the entry. Any failure throws to the caller with nothing changed.
    EntryStatus ProcessEntry(const std::u16string& path, FileText file)
    {
        if (inputs_.dryRun)
            return PreviewEntry(path, std::move(file));
        const FileLock lock(path, kLockPatience);
        const FileVersion locked = lock.Version();
        if (locked != file.version)
            file = DecodeFileText(lock.Read(), locked);  // another run changed it since the read

        encoding = file.encoding;
        std::u16string find, replace;
        std::optional<std::string> bytes = NewContent(path, file, find, replace);
        if (!bytes)
            return EntryStatus::Unchanged;

        BackupCopy backup(inputs_.backup ? UniqueFileName(path + u".bak") : std::u16string(), lock, ahead);
        PendingRewrite rewrite(lock, std::move(*bytes));
        bytes.reset();
        const LoggedLine logged = LogWriteLineUndoably(context_.logFile, ReplacementLogLine(context_, find, replace));
        context_.textChanged = true;
        const std::optional<FileIdentity> logIdentity = IdentityOf(context_.logFile);
        ahead.NoteWrite(logIdentity);  // appended in place: same file before and after
        // A list may name the log itself: its own line changes it after the
        // read, which is no other program's doing.
        const bool isLog = logIdentity == locked.identity;
        try {
            WriteNotice written(ahead, locked.identity);
            rewrite.Commit(isLog ? std::nullopt : std::optional<FileVersion>(file.version));
        } catch (...) {
            TakeBack(logged);
            throw;
        }
        backup.Keep();
        NoteWritten(path, rewrite.Device());
        return EntryStatus::Changed;
    }

    // Makes the run's changes durable: one flush per file system written to.
    // Throws Error when the system reports that they may not be.
    void SyncWritten() const { SyncFileSystemsOf(writtenPerDevice_); }

    ReadAhead ahead;
    // The encoding of the entry in hand, once its file was read.
    std::optional<TextEncoding> encoding;
    // A preview's changed entry: the file's bytes and the bytes a run would write.
    std::string oldBytes, newBytes;

private:
    // Other runs of this program hold a file only for the time of one entry.
    static constexpr std::chrono::seconds kLockPatience{30};

    // The entry's Find and Replace texts (variables expanded when asked) and
    // the bytes its file would be written with; none when the text stays as
    // it is. A file whose encoding cannot be written back unchanged throws.
    std::optional<std::string> NewContent(const std::u16string& path, FileText& file, std::u16string& find,
                                          std::u16string& replace)
    {
        context_.textChanged = false;
        context_.entryPath = path;
        find = inputs_.find;
        replace = inputs_.replace;
        if (inputs_.dynamicVariables) {
            find = ExpandDynamicVariables(variables_, find, path);
            replace = ExpandDynamicVariables(variables_, replace, path);
        }
        if (!inputs_.keepLineEndings || file.breaks.kind == LineBreakKind::Mixed) {
            // A longer replacement goes to the encoder as it is made, and a
            // shorter one is made in place: either way a file's text is held
            // once, its new bytes beside it.
            if (EncodesInPieces(file.encoding, find, replace)) {
                PieceEncoder out(file.encoding);
                const std::optional<bool> changed = ReplaceInPieces(
                    context_, file.text, find, replace, [&out](std::u16string_view piece) { out.Put(piece); });
                if (changed) {
                    if (!*changed)
                        return std::nullopt;
                    return Written(file, std::move(out).Finish());
                }
            }
            if (!ReplaceInPlace(context_, file.text, find, replace))
                return std::nullopt;
            return Written(file, EncodeTextFile(file.encoding, file.text));
        }
        std::optional<std::u16string> result = ReplaceStrIfChanged(context_, file.text, find, replace, false);
        if (!result)
            return std::nullopt;
        CheckLossless(file);
        std::string bytes = EncodeTextFileKeepingBreaks(file.encoding, *result, file.breaks);
        // Texts that differ only in a last line break the file keeps out are
        // the same file (and then as long as it).
        if (bytes.size() == file.version.size &&
            bytes == EncodeTextFileKeepingBreaks(file.encoding, file.text, file.breaks))
            return std::nullopt;
        return Written(file, std::move(bytes));
    }

    static void CheckLossless(const FileText& file)
    {
        if (!file.lossless)
            throw Error("The file's encoding cannot be written back unchanged");
    }

    // The file's new bytes, once its old text is no longer needed: the text
    // is freed to keep the peak low (assigning an empty string would keep its
    // buffer, so it is swapped out). Checks first that writing loses nothing.
    static std::string Written(FileText& file, std::string bytes)
    {
        CheckLossless(file);
        std::u16string().swap(file.text);
        return bytes;
    }

    // A preview of one entry: nothing is locked or written. The bytes of a
    // file that would change are read again to show what changes; when they
    // are no longer those replaced in, the preview is made from them. A file
    // an earlier entry already reached (by another name or link) is previewed
    // from what that entry would have left, as a run would find it.
    EntryStatus PreviewEntry(const std::u16string& path, FileText file)
    {
        oldBytes.clear();
        newBytes.clear();
        encoding = file.encoding;
        const FileIdentity identity = file.version.identity;
        const auto earlier = previewed_.find(identity);
        std::u16string find, replace;
        std::optional<std::string> bytes;
        if (earlier == previewed_.end()) {
            bytes = NewContent(path, file, find, replace);
            if (!bytes)
                return EntryStatus::Unchanged;
        }
        FileContent content = ReadRegularFile(path);
        if (earlier != previewed_.end()) {
            for (const std::u16string& before : earlier->second) {
                FileText state = DecodeFileText(content.bytes, content.version);
                if (std::optional<std::string> changed = NewContent(before, state, find, replace))
                    content.bytes = std::move(*changed);
            }
        }
        if (earlier != previewed_.end() || content.version != file.version) {
            file = DecodeFileText(content.bytes, content.version);
            encoding = file.encoding;
            bytes = NewContent(path, file, find, replace);
            if (!bytes)
                return EntryStatus::Unchanged;
        }
        previewed_[identity].push_back(path);
        oldBytes = std::move(content.bytes);
        newBytes = std::move(*bytes);
        return EntryStatus::Changed;
    }

    void NoteWritten(const std::u16string& path, std::uint64_t device)
    {
        if (devices_.insert(device).second)
            writtenPerDevice_.push_back(path);
    }

    const RunInputs& inputs_;
    // A preview's changed files and the entries that changed them, in order.
    std::map<FileIdentity, std::vector<std::u16string>> previewed_;
    std::set<std::uint64_t> devices_;
    std::vector<std::u16string> writtenPerDevice_;
    ReplaceContext context_;
    // The variables' own patterns are kept apart so that they do not push the
    // compiled Find text out of the cache.
    ReplaceContext variables_;
};

}  // namespace

RunInputs ReadRunInputs(const ReplaceForm& form, std::u16string logFile)
{
    RunInputs inputs;
    inputs.find = form.FindText();
    inputs.replace = form.ReplaceText();
    inputs.match = MatchOptions{form.UseRegex(), form.MatchWholeWord(), form.CaseSensitive()};
    inputs.backup = form.BackupFiles();
    inputs.dynamicVariables = form.DynamicVariables();
    inputs.logFile = std::move(logFile);
    return inputs;
}

RunSummary ReplaceAllFiles(const RunWindow& window, const RunInputs& inputs, bool showResults)
{
    PointerScope hourglass(window.pointer, PointerShape::Hourglass);
    FileListView& list = window.list;
    Prompts& prompts = window.prompts;
    RunSummary summary;
    if (list.FileCount() == 0)
        return summary;
    if (!Validate(prompts, inputs)) {
        summary.validationFailed = true;
        return summary;
    }

    Run run(inputs);
    std::size_t queued = 0;  // entries handed to the read-ahead so far
    list.SetCurrentFile(0);
    for (std::size_t index = 0; index != list.FileCount(); ++index) {
        if (index != 0 && window.view.StopRequested()) {
            summary.stopped = true;
            break;
        }
        list.SetCurrentFile(static_cast<std::ptrdiff_t>(index));
        const std::u16string path = list.FileEntry(index).path;
        for (queued = std::max(queued, index); queued < list.FileCount() && run.ahead.WantsMore(); ++queued)
            run.ahead.Start(list.FileEntry(queued).path);
        EntryReport report;
        report.path = path;
        std::u16string error;
        run.encoding.reset();
        try {
            report.status = run.ProcessEntry(path, run.ahead.Take(path));
            if (report.status == EntryStatus::Changed)
                ++summary.changed;
        } catch (const BackupFailed& failure) {
            report.status = EntryStatus::Failed;
            error = u"Cannot create backup file " + failure.backup + u": " + FromUtf8(failure.what());
            ++summary.failed;
            prompts.ShowMessage(u"Cannot create backup file: " + failure.backup + u"!", u"", MessageIcon::None);
        } catch (const std::exception& failure) {
            // Whatever went wrong with this file, this one message is its report.
            report.status = EntryStatus::Failed;
            error = FromUtf8(failure.what());
            ++summary.failed;
            prompts.ShowMessage(u"Cannot open file: " + path + u"!", u"", MessageIcon::None);
        }
        const std::string encodingName = run.encoding ? EncodingName(*run.encoding) : std::string();
        report.encoding = encodingName;
        report.error = error;
        if (report.status == EntryStatus::Changed && inputs.dryRun) {
            report.oldBytes = run.oldBytes;
            report.newBytes = run.newBytes;
            report.asciiCompatible = IsAsciiCompatible(*run.encoding);
        }
        window.view.ReportEntry(report);
        summary.searched = index + 1;
        window.view.ShowProgress(summary.searched, list.FileCount(), summary.changed);
    }
    try {
        run.SyncWritten();
    } catch (const Error& failure) {
        // Every file was written, but the system could not confirm that the
        // changes reached the disk: said once, after the last entry.
        summary.syncFailed = true;
        prompts.ShowMessage(u"The changed files may not have reached the disk: " + FromUtf8(failure.what()),
                            u"Error", MessageIcon::Error);
    }
    summary.wentThroughList = true;
    if (showResults) {
        window.view.ShowResults(summary.searched, summary.changed, OutcomeOf(summary));
        list.SetCurrentFile(0);
    }
    return summary;
}

RunOutcome OutcomeOf(const RunSummary& summary)
{
    if (summary.stopped)
        return RunOutcome::Stopped;
    return summary.failed == 0 && !summary.syncFailed ? RunOutcome::Finished : RunOutcome::FinishedWithErrors;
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
