#pragma once
// Reads the coming files of a run on a second thread while the current one is
// replaced and written. Only the reading moves ahead: every observable step
// (messages, log lines, counts, the current entry) stays on the caller's
// thread in list order, a read that the run's own writes may have made stale
// is done again at its turn, and a failed read is tried again at its turn so
// that its failure is reported there.
#include "engine/byte_screen.h"
#include "engine/encoding.h"
#include "files/fileio.h"
#include "files/rewrite.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sorvane {

// A file's text as the run reads it: detected, read, and decoded again as
// ANSI when the first decoding failed; and the version of the file it came from.
struct FileText {
    TextEncoding encoding = TextEncoding::Ansi;
    std::u16string text;
    FileVersion version;
    bool lossless = true;  // writing the text back keeps every unchanged byte
    LineBreaks breaks;     // the file's own line breaks
    // The bytes hold a NUL and no UTF-16 or UTF-32 mark: they are no text
    // file (an image, say), which only an edit of the matched bytes keeps.
    bool binary = false;
    // The bytes the text was decoded from, when they were asked to be kept
    // (a run that writes back only what matched splices into them) or the
    // file is binary; empty otherwise.
    std::string bytes;
    // The screen showed that the text holds no match: it was not decoded
    // (text, bytes and breaks are empty; the encoding is the detected one).
    bool screenedOut = false;
    // A checksum of the bytes the text was decoded from (none for a file
    // screened out): what a run's journal records of the file it replaces.
    std::uint64_t checksum = 0;
    // What the run made of the text on the thread that read it, when it did
    // (see TextPreparer); none when it is still to be made.
    struct Prepared {
        std::optional<std::string> bytes;  // the new content; none when the text stays as it is
        std::u16string find, replace;      // the texts it was made with
        // The new content already beside the file, when it could be put there.
        std::optional<PreparedTemporary> temporary;
        std::exception_ptr error;          // why it could not be made
    };
    std::optional<Prepared> prepared;
};

// Makes what a run needs of a file's text on the thread that read it, so that
// the thread that writes files back finds it done. One preparer serves one
// thread: both threads of a read-ahead may prepare at once, each with its own.
class TextPreparer {
public:
    virtual ~TextPreparer() = default;
    // `read` is the file the text came from, still open.
    virtual void Prepare(const std::u16string& path, FileText& file, const OpenedFile& read) = 0;
};
// Only regular files are read: a pipe, a device or a socket fails at once.
// With `keepBytes`, the file's bytes are kept in the result; with a screen,
// a file it rules out is not decoded.
FileText ReadFileText(const std::u16string& path, bool keepBytes = false, const ByteScreen* screen = nullptr);
// The same on the file's bytes already read.
FileText DecodeFileText(std::string_view bytes, const FileVersion& version,
                        AnsiCodePage ansi = AnsiCodePage::Default());
// The same, keeping the file's bytes in the result when `keepBytes` (a run
// that writes back only what matched splices into them).
FileText DecodeFileText(std::string&& bytes, const FileVersion& version, bool keepBytes,
                        const ByteScreen* screen = nullptr);


// Who prepares the texts a read-ahead reads: its worker's own preparer, which
// the read-ahead owns, and the one of the thread that takes the texts, which
// reads a later file itself rather than wait (and must outlive those calls).
struct ReadAheadPreparers {
    std::unique_ptr<TextPreparer> worker;
    TextPreparer* caller = nullptr;
};

class ReadAhead {
public:
    static constexpr std::size_t kDepth = 64;
    static constexpr std::size_t kBudgetUnits = std::size_t{32} << 20;

    // Reads at most `depth` files ahead, and stops reading while the texts
    // read but not yet taken hold `budgetUnits` UTF-16 code units or more.
    // With `keepBytes`, every text comes with its file's bytes; with a
    // screen, a file it rules out is not decoded.
    explicit ReadAhead(std::size_t depth = kDepth, std::size_t budgetUnits = kBudgetUnits, bool keepBytes = false,
                       std::shared_ptr<const ByteScreen> screen = nullptr, ReadAheadPreparers preparers = {});
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Whether another path may be queued now.
    bool WantsMore() const;
    // Queues a path; paths are taken in the order they were queued.
    void Start(const std::u16string& path);

    // Tells that the run changed the file with this identity (its identity
    // before the change): reads of it that may have gone ahead are done again.
    void NoteWrite(const std::optional<FileIdentity>& identity);

    // The text of `path`, which should be the path queued first and not yet
    // taken. A path that is not at the front is read here, directly.
    FileText Take(const std::u16string& path);

private:
    enum class State { Queued, Reading, Done };
    // Every field but the result is read and written under mutex_; the
    // result belongs to the thread that claimed the job until it is Done.
    struct Job {
        std::u16string path;
        State state = State::Queued;
        std::uint64_t writesBefore = 0;  // writes noted before the read began
        std::optional<FileIdentity> identity;
        FileText result;
        std::exception_ptr error;
    };

    void Work();
    // The first queued job not yet claimed, now claimed; null when there is none. Under mutex_.
    std::shared_ptr<Job> ClaimQueued();
    void Read(Job& job, TextPreparer* preparer);
    // Publishes a job's result. Under mutex_.
    void Finish(Job& job);
    bool Stale(const Job& job) const;  // under mutex_

    const std::size_t depth_;
    const std::size_t budgetUnits_;
    const bool keepBytes_;
    const std::shared_ptr<const ByteScreen> screen_;
    const std::unique_ptr<TextPreparer> workerPreparer_;  // the worker's alone
    TextPreparer* const callerPreparer_;                  // the taking thread's alone
    mutable std::mutex mutex_;
    std::condition_variable workerWake_;
    std::condition_variable callerWake_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::size_t readyUnits_ = 0;
    bool workerIdle_ = false;
    bool callerWaiting_ = false;
    bool stop_ = false;
    // Identities of the files written, in order; entry k is write number k.
    std::vector<FileIdentity> writes_;
    std::thread worker_;
};

}  // namespace sorvane
