#pragma once
// Open file descriptors: ownership, and reads and writes that go on until
// done (or fail with the system's error), and closing on threads of their own.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sorvane {

// The bytes the system is given for a path. An empty text, or one holding a
// zero character (which no file name can hold, and at which the system would
// cut the text and find a different, shorter path), names nothing.
std::optional<std::string> SystemPath(const std::u16string& path);
// The same; a path that names nothing fails with "No such file or directory".
std::string SystemPathOrThrow(const std::u16string& path);

// Owns a descriptor and closes it, unless released.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1);
    int release();

private:
    int fd_;
};

// Closes descriptors on threads of its own. The last close of a file that
// a rename replaced frees its blocks, which can wait for the disk (a discard
// on some file systems): a caller with more files to go need not wait too,
// and several closes wait for the disk at once. At most kPending
// descriptors wait at once; beyond that the caller closes its own.
// Everything handed over is closed when the object ends.
class BackgroundCloser {
public:
    static constexpr std::size_t kPending = 64;
    static constexpr std::size_t kThreads = 4;
    BackgroundCloser() = default;
    ~BackgroundCloser();
    BackgroundCloser(const BackgroundCloser&) = delete;
    BackgroundCloser& operator=(const BackgroundCloser&) = delete;

    void Close(Fd fd);

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<int> pending_;  // closed last first: the order does not matter
    std::size_t idle_ = 0;      // threads waiting for descriptors
    bool stop_ = false;
    std::vector<std::thread> threads_;  // started as descriptors come and find none idle
};

// Reads from the descriptor's offset to the end, at most `limit` bytes;
// `sizeHint` sizes the first buffer.
std::string ReadUpTo(int fd, std::size_t limit, std::size_t sizeHint);
// Reads from the descriptor's offset until the end or until `size` bytes
// were read, whichever comes first: for a regular file whose size the
// caller took from it, and whose version (size and time) it checks before
// acting on what it read. Saves the read that would only confirm the end.
std::string ReadSizedFile(int fd, std::size_t size);
// The whole content of an open file from its start, whatever the
// descriptor's offset (pread), however it grows meanwhile.
std::string ReadAllFromStart(int fd, std::size_t sizeHint);
// Writes every byte: from the offset `at` (pwrite), or without one at the
// descriptor's offset (write, which an O_APPEND descriptor puts at the end).
void WriteAll(int fd, std::string_view bytes, std::optional<off_t> at = std::nullopt);

}  // namespace sorvane
