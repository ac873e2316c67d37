#include "engine/run.h"

#include "engine/dynvars.h"
#include "engine/activity_log.h"
#include "engine/byte_screen.h"
#include "engine/byte_splice.h"
#include "engine/encoding.h"
#include "engine/lossless.h"
#include "engine/read_ahead.h"
#include "engine/replace.h"
#include "text/error.h"
#include "files/fileio.h"
#include "text/paths.h"
#include "files/rewrite.h"
#include "text/text.h"
#include "text/textcodec.h"

#include <algorithm>
#include <new>
#include <chrono>
#include <map>
#include <memory>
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

// The warning that stops a run before any file; empty when the inputs are fine.
std::u16string InputWarning(const RunInputs& inputs)
{
    if (inputs.find.empty())
        return u"Find text can't be blank!";
    // The raw texts, before any variable is expanded: abc and ABC differ.
    if (inputs.find == inputs.replace)
        return u"Find and replace texts can't be the same!";
    // Variables are not expanded in these modes, so the pattern is the same
    // for every file: a pattern that does not compile is one warning, not one
    // failure per file.
    if (inputs.match.useRegex || inputs.match.wholeWord) {
        try {
            Replacer(inputs.find, inputs.replace, inputs.match);
        } catch (const Error& error) {
            return u"Invalid regular expression: " + FromUtf8(error.what());
        }
    }
    return {};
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

// What every thread of a run reads and none changes once the run began: the
// inputs, the screen made from them, and whether an ANSI file can take its
// replacements in its bytes (the code page stays the same while a run goes on).
struct RunShared {
    explicit RunShared(const RunInputs& given)
        : inputs(Abandonable(given)), screen(ScreenFor(given)), ansiSplices(SplicesBytes(TextEncoding::Ansi))
    {
    }
    const RunInputs inputs;
    const ByteScreen screen;
    const bool ansiSplices;

    // Throws WriteAbandoned once the run is to stop at once.
    void ThrowIfStopped() const { inputs.files.ThrowIfAbandoned(); }

private:
    // The run's stop also gives up the write-backs it has not committed.
    static RunInputs Abandonable(RunInputs inputs)
    {
        if (inputs.stopNow)
            inputs.files.abandon = inputs.stopNow;
        return inputs;
    }
    // Rules out, from their bytes, files whose text holds no match; it
    // rules out nothing when the find text changes from file to file.
    static ByteScreen ScreenFor(const RunInputs& inputs)
    {
        if (inputs.dynamicVariables)
            return ByteScreen();
        return ByteScreen(Replacer(inputs.find, inputs.replace, inputs.match), AnsiCodePage::Default().IsUtf8());
    }
};

// Makes files' new content from their texts, for one thread: its compiled
// Find text and the variables' own patterns are that thread's alone. The
// run's thread has one, and the read-ahead's worker has its own, in which it
// makes the new content ahead (TextPreparer).
class ContentMaker final : public TextPreparer {
public:
    explicit ContentMaker(std::shared_ptr<const RunShared> shared) : shared_(std::move(shared))
    {
        for (ReplaceContext* each : {&contexts_.replace, &contexts_.variables})
            each->options = shared_->inputs.match;
        contexts_.replace.maxResultUnits = shared_->inputs.maxResultUnits;
    }

    // Its new content made on the thread that read it, with its temporary
    // file too, which the lock takes when nothing changed meanwhile.
    void Prepare(const std::u16string& path, FileText& file, const OpenedFile& read) override
    {
        if (file.screenedOut)
            return;  // nothing to make: it stays as it is
        FileText::Prepared made;
        try {
            made.bytes = NewContent(path, file, made.find, made.replace);
            if (made.bytes)
                made.temporary = PreparedTemporary::Make(path, read, *made.bytes, shared_->inputs.files);
        } catch (...) {
            made.error = std::current_exception();
        }
        file.prepared = std::move(made);
    }

    // The entry's Find and Replace texts (variables expanded when asked) and
    // the bytes its file would be written with; none when the text stays as
    // it is. A file whose encoding cannot be written back unchanged throws.
    std::optional<std::string> NewContent(const std::u16string& path, FileText& file, std::u16string& find,
                                          std::u16string& replace)
    {
        if (file.screenedOut)
            return std::nullopt;
        ReplaceContext& context = contexts_.replace;
        find = shared_->inputs.find;
        replace = shared_->inputs.replace;
        if (shared_->inputs.dynamicVariables) {
            find = ExpandDynamicVariables(contexts_.variables, find, path);
            replace = ExpandDynamicVariables(contexts_.variables, replace, path);
        }
        const bool splices = file.encoding == TextEncoding::Ansi ? shared_->ansiSplices : SplicesBytes(file.encoding);
        // A binary file is never written back line by line: its line breaks
        // are bytes of something else.
        if ((shared_->inputs.keepLineEndings || file.binary) && splices)
            return SplicedContent(file, find, replace, context);
        if (file.binary) {
            if (!ReplaceStrIfChanged(context, file.text, find, replace))
                return std::nullopt;
            throw Error("The file holds bytes that are no text, and its code page cannot change only the matched "
                        "bytes");
        }
        if (!shared_->inputs.keepLineEndings || file.breaks.kind == LineBreakKind::Mixed) {
            // A longer replacement goes to the encoder as it is made, and a
            // shorter one is made in place: either way a file's text is held
            // once, its new bytes beside it.
            if (EncodesInPieces(file.encoding, find, replace)) {
                PieceEncoder out(file.encoding);
                const std::optional<bool> changed = ReplaceInPieces(
                    context, file.text, find, replace, [&out](std::u16string_view piece) { out.Put(piece); });
                if (changed) {
                    if (!*changed)
                        return std::nullopt;
                    return Written(file, std::move(out).Finish());
                }
            }
            if (!ReplaceInPlace(context, file.text, find, replace))
                return std::nullopt;
            return Written(file, EncodeTextFile(file.encoding, file.text));
        }
        std::optional<std::u16string> result = ReplaceStrIfChanged(context, file.text, find, replace);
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

private:
    // The file's own bytes with only the matches replaced: every other byte
    // stays as it was read.
    std::optional<std::string> SplicedContent(FileText& file, const std::u16string& find,
                                              const std::u16string& replace, ReplaceContext& context)
    {
        std::optional<std::string> bytes = SpliceReplacements(
            context, file.bytes, file.encoding, file.text, find, replace,
            [&file](std::size_t start, std::size_t end, std::u16string_view by) {
                if (!file.lossless && file.text.compare(start, end - start, by) != 0)
                    CheckLossless(file);
            });
        if (!bytes)
            return std::nullopt;
        if (*bytes == file.bytes)
            return std::nullopt;
        return Written(file, std::move(*bytes));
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
        std::string().swap(file.bytes);
        return bytes;
    }

    // The replacement state: the compiled Find text, and the variables' own
    // patterns, kept apart so that they do not push the compiled Find text
    // out of the cache.
    struct Contexts {
        ReplaceContext replace;
        ReplaceContext variables;
    };

    const std::shared_ptr<const RunShared> shared_;
    Contexts contexts_;
};

// What came of one entry, as the run reports it.
struct EntryResult {
    EntryStatus status = EntryStatus::Failed;
    std::optional<TextEncoding> encoding;  // once its file was read
    std::u16string reason;                 // why it failed
    std::u16string backup;                 // a backup that could not be made
    // A preview's changed entry: the file's bytes and the bytes a run would write.
    std::string oldBytes, newBytes;
};

class Run {
public:
    explicit Run(const RunInputs& inputs)
        : shared_(std::make_shared<const RunShared>(inputs)), maker_(shared_),
          ahead_(ReadAhead::kDepth, ReadAhead::kBudgetUnits, inputs.keepLineEndings,
                 std::shared_ptr<const ByteScreen>(shared_, &shared_->screen),
                 inputs.dryRun ? ReadAheadPreparers{} : ReadAheadPreparers{std::make_unique<ContentMaker>(shared_), &maker_})
    {
        if (!inputs.dryRun && !inputs.journalFolder.empty())
            journal_ = std::make_unique<JournalWriter>(inputs.journalFolder, inputs.journalLimits, inputs.find,
                                                       inputs.replace);
    }

    // Every entry of `paths` in order, each pushed into `sink`, which may
    // stop the run between two entries.
    RunSummary Over(const std::vector<std::u16string>& paths, RunSink& sink);

private:
    const RunInputs& Inputs() const { return shared_->inputs; }

    // One entry, read, replaced and written back (or previewed); whatever
    // fails is its result, never the run's.
    EntryResult Attempt(const std::u16string& path)
    {
        EntryResult result;
        try {
            FileText file = ahead_.Take(path);
            shared_->ThrowIfStopped();
            result.encoding = file.encoding;
            result.status = Inputs().dryRun ? PreviewEntry(path, std::move(file), result)
                                            : ProcessEntry(path, std::move(file), result);
        } catch (const WriteAbandoned&) {
            throw;  // the run stops: the entry is nobody's failure
        } catch (const BackupFailed& failure) {
            result.reason = FromUtf8(failure.what());
            result.backup = failure.backup;
        } catch (const std::bad_alloc&) {
            // A file too large for memory (a huge sparse file, say): the
            // run goes on with the next one, whose memory is freed by now.
            result.reason = u"The file is too large to be replaced in memory";
        } catch (const std::exception& failure) {
            // Whatever went wrong with this file, this is its report.
            result.reason = FromUtf8(failure.what());
        }
        return result;
    }

    // One entry: expand, replace, and when the text changed, back it up,
    // prepare the new content beside the file, log the change, put the new
    // content in place and count it. The file is locked against other runs
    // of this program from the check of its version to its write-back, and
    // a version other than the one replaced in (another program wrote it)
    // fails the entry. Any failure throws to the caller with nothing changed.
    EntryStatus ProcessEntry(const std::u16string& path, FileText file, EntryResult& result)
    {
        // Most files hold no match: they are told so from what was read,
        // without a lock. A file that changes is locked, and made again from
        // the locked file when that is no longer the version read.
        std::u16string find, replace;
        std::optional<std::string> bytes;
        std::optional<PreparedTemporary> early;
        if (file.prepared) {  // made on the thread that read it
            if (file.prepared->error)
                std::rethrow_exception(file.prepared->error);
            bytes = std::move(file.prepared->bytes);
            find = std::move(file.prepared->find);
            replace = std::move(file.prepared->replace);
            early = std::move(file.prepared->temporary);
        } else {
            bytes = maker_.NewContent(path, file, find, replace);
        }
        if (!bytes)
            return EntryStatus::Unchanged;
        shared_->ThrowIfStopped();
        FileLock lock(path, kLockPatience, Inputs().files);
        const FileVersion locked = lock.Version();
        if (locked != file.version) {  // another run changed it since the read
            early.reset();
            file = DecodeFileText(lock.Read(), locked, Inputs().keepLineEndings, &shared_->screen);
            result.encoding = file.encoding;
            bytes = maker_.NewContent(path, file, find, replace);
            if (!bytes)
                return EntryStatus::Unchanged;
        }

        const std::u16string backupName = Inputs().backup ? UniqueFileName(path + u".bak") : std::u16string();
        BackupCopy backup(backupName, lock, ahead_);
        const std::size_t newSize = bytes->size();
        const std::uint64_t newChecksum = journal_ ? ContentChecksum(*bytes) : 0;
        PendingRewrite rewrite(lock, std::move(*bytes), std::move(early));
        bytes.reset();
        const LoggedLine logged = LogWriteLineUndoably(Inputs().logFile, ReplacementLogLine(path, find, replace));
        const FileIdentity logIdentity = logged.file;
        ahead_.NoteWrite(logIdentity);  // appended in place: same file before and after
        // A list may name the log itself: its own line changes it after the
        // read, which is no other program's doing.
        const bool isLog = logIdentity == locked.identity;
        const std::size_t record =
            journal_ ? journal_->Keep(lock, rewrite, path, file.checksum, newSize, newChecksum, backupName) : 0;
        try {
            WriteNotice written(ahead_, locked.identity);
            rewrite.Commit(isLog ? std::nullopt : std::optional<FileVersion>(file.version));
        } catch (...) {
            TakeBack(logged);
            if (journal_)
                journal_->Failed(record);
            throw;
        }
        if (journal_)
            journal_->Committed(record, rewrite);
        backup.Keep();
        NoteWritten(path, rewrite.Device());
        if (rewrite.Renamed())
            lock.CloseWith(closer_);
        return EntryStatus::Changed;
    }

    // Makes the run's changes durable: one flush per file system written to.
    // Throws Error when the system reports that they may not be.
    void SyncWritten() const { SyncFileSystemsOf(writtenPerDevice_); }

    // Pushes the outcome of an entry; returns the sink's answer.
    bool Report(std::size_t index, const std::u16string& path, const EntryResult& result, RunSink& sink) const;

    const std::shared_ptr<const RunShared> shared_;
    // This thread's; the read-ahead's worker has its own.
    ContentMaker maker_;
    // Closes the files that renames replaced, so that freeing their blocks
    // does not hold up the next entry.
    BackgroundCloser closer_;
    ReadAhead ahead_;

    // Other runs of this program hold a file only for the time of one entry.
    static constexpr std::chrono::seconds kLockPatience{30};

    // A preview of one entry: nothing is locked or written. The bytes of a
    // file that would change are read again to show what changes; when they
    // are no longer those replaced in, the preview is made from them. A file
    // an earlier entry already reached (by another name or link) is previewed
    // from what that entry would have left, as a run would find it.
    EntryStatus PreviewEntry(const std::u16string& path, FileText file, EntryResult& result)
    {
        const FileIdentity identity = file.version.identity;
        const auto earlier = previewed_.find(identity);
        std::u16string find, replace;
        std::optional<std::string> bytes;
        if (earlier == previewed_.end()) {
            bytes = maker_.NewContent(path, file, find, replace);
            if (!bytes)
                return EntryStatus::Unchanged;
        }
        FileContent content = ReadRegularFile(path);
        if (earlier != previewed_.end()) {
            for (const std::u16string& before : earlier->second) {
                FileText state =
                    DecodeFileText(std::string(content.bytes), content.version, Inputs().keepLineEndings, &shared_->screen);
                if (std::optional<std::string> changed = maker_.NewContent(before, state, find, replace))
                    content.bytes = std::move(*changed);
            }
        }
        if (earlier != previewed_.end() || content.version != file.version) {
            file = DecodeFileText(std::string(content.bytes), content.version, Inputs().keepLineEndings, &shared_->screen);
            result.encoding = file.encoding;
            bytes = maker_.NewContent(path, file, find, replace);
            if (!bytes)
                return EntryStatus::Unchanged;
        }
        previewed_[identity].push_back(path);
        result.oldBytes = std::move(content.bytes);
        result.newBytes = std::move(*bytes);
        return EntryStatus::Changed;
    }

    void NoteWritten(const std::u16string& path, std::uint64_t device)
    {
        if (devices_.insert(device).second)
            writtenPerDevice_.push_back(path);
    }

    // A preview's changed files and the entries that changed them, in order.
    std::map<FileIdentity, std::vector<std::u16string>> previewed_;
    std::set<std::uint64_t> devices_;
    std::vector<std::u16string> writtenPerDevice_;
    // The way back, when the run keeps one.
    std::unique_ptr<JournalWriter> journal_;
};

RunSummary Run::Over(const std::vector<std::u16string>& paths, RunSink& sink)
{
    RunSummary summary;
    sink.RunStarted(paths.size());
    std::size_t queued = 0;  // entries handed to the read-ahead so far
    for (std::size_t index = 0; index != paths.size(); ++index) {
        const std::u16string& path = paths[index];
        EntryResult result;
        try {
            shared_->ThrowIfStopped();  // no entry starts once the run is to stop
            sink.EntryStarted(index, path);
            for (queued = std::max(queued, index); queued < paths.size() && ahead_.WantsMore(); ++queued)
                ahead_.Start(paths[queued]);
            result = Attempt(path);
        } catch (const WriteAbandoned&) {
            summary.stopped = true;
            break;
        }
        summary.searched = index + 1;
        summary.changed += result.status == EntryStatus::Changed ? 1 : 0;
        summary.failed += result.status == EntryStatus::Failed ? 1 : 0;
        const bool goOn = Report(index, path, result, sink);
        if (!goOn && index + 1 != paths.size()) {
            summary.stopped = true;
            break;
        }
    }
    try {
        SyncWritten();
    } catch (const Error& failure) {
        // Every file was written, but the system could not confirm that the
        // changes reached the disk: the front end says so once, after the
        // last entry.
        summary.syncFailed = true;
        summary.syncError = FromUtf8(failure.what());
    }
    if (journal_) {
        journal_->Finish();
        summary.journalId = journal_->Id();
        summary.notKept = journal_->NotKept();
    }
    summary.wentThroughList = true;
    return summary;
}

bool Run::Report(std::size_t index, const std::u16string& path, const EntryResult& result, RunSink& sink) const
{
    // The outcome holds views: what they show lives here until the sink returns.
    const std::string encodingName = result.encoding ? EncodingName(*result.encoding) : std::string();
    EntryOutcome outcome;
    outcome.index = index;
    outcome.path = path;
    outcome.status = result.status;
    outcome.encoding = encodingName;
    outcome.reason = result.reason;
    outcome.backup = result.backup;
    if (result.status == EntryStatus::Changed && Inputs().dryRun) {
        outcome.oldBytes = result.oldBytes;
        outcome.newBytes = result.newBytes;
        outcome.asciiCompatible = IsAsciiCompatible(*result.encoding);
    }
    return sink.EntryDone(outcome);
}

}  // namespace

RunSummary RunOverList(const std::vector<std::u16string>& paths, const RunInputs& inputs, RunSink& sink)
{
    RunSummary summary;
    if (paths.empty())
        return summary;
    summary.warning = InputWarning(inputs);
    if (summary.ValidationFailed())
        return summary;
    Run run(inputs);
    return run.Over(paths, sink);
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
