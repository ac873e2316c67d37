#pragma once
// Reads the next file of a run on a second thread while the current one is
// replaced and written. Only the reading moves ahead: every observable step
// (messages, log lines, counts, the current entry) stays on the caller's
// thread in list order, and a read that the run's own writes may have made
// stale is done again at its turn.
#include "engine/encoding.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace sorvane {

// A file's text as the run reads it: detected, read, and read again as ANSI
// when the first read failed.
struct FileText {
    TextEncoding encoding = TextEncoding::Ansi;
    std::u16string text;
};
FileText ReadFileText(const std::u16string& path);

// Which file a path named when it was read (device and inode), to tell when
// a later write went to the same file under another name.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::u16string& path);

class ReadAhead {
public:
    ReadAhead();
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts reading `path` in the background; replaces any read not yet taken.
    void Start(const std::u16string& path);

    // Blocks until the read started last has finished.
    void Wait();

    // The text of `path`: the background result when it was started for this
    // path, read successfully and its file is none of `written` (files
    // changed since it was started); otherwise a fresh read on this thread.
    FileText Take(const std::u16string& path, const std::optional<FileIdentity>& written1,
                  const std::optional<FileIdentity>& written2);

private:
    struct Job {
        std::u16string path;
        bool done = false;
        std::optional<FileIdentity> identity;
        FileText result;
        std::exception_ptr error;
    };

    void Work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> job_;
    bool pending_ = false;  // job_ waits for the worker
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace sorvane
