/*
 * Turns program paths into the bytes the system takes, owns descriptors, closes them on worker
 * threads and loops reads and writes until done. BackgroundCloser's threads and Close share
 * `pending_`, `idle_` and `stop_` under one mutex: Close queues a descriptor and wakes an idle
 * thread, and Work takes them one by one until stopped with nothing left. The read functions all
 * run through ReadLoop, which retries on EINTR and throws the system's error on any other failure.
 */
#include "files/fd.h"

#include "text/error.h"
#include "text/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <unistd.h>

namespace sorvane {

std::optional<std::string> SystemPath(const std::u16string& path)
{
    if (path.empty() || path.find(u'\0') != std::u16string::npos)
        return std::nullopt;
    return ToNativePath(path);
}

std::string SystemPathOrThrow(const std::u16string& path)
{
    std::optional<std::string> native = SystemPath(path);
    if (!native)
        ThrowSystemError(ENOENT);
    return std::move(*native);
}

void Fd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int Fd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

BackgroundCloser::~BackgroundCloser()
{
    {
        std::lock_guard lock(mutex_);
        // Setting `stop_` under the lock means a thread between its predicate check and its wait
        // cannot miss it.
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    for (const int fd : pending_)
        ::close(fd);
}

void BackgroundCloser::Close(Fd fd)
{
    if (fd.get() < 0)
        return;
    std::unique_lock lock(mutex_);
    if (pending_.size() >= kPending)
        return;  // fd closes here, on the caller's thread
    // A new thread starts only when none waits; if one cannot be made but others exist, they take
    // the descriptor later.
    if (idle_ == 0 && threads_.size() < kThreads) {
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            if (threads_.empty())
                return;  // no thread to be had: fd closes here
        }
    }
    pending_.push_back(fd.release());
    // Threads at work take what came meanwhile when they are done.
    const bool wake = idle_ != 0;
    lock.unlock();
    if (wake)
        wake_.notify_one();
}

void BackgroundCloser::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // `idle_` counts only threads inside the wait, so Close notifies just when a waiting
        // thread can receive it.
        ++idle_;
        wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
        --idle_;
        // After a stop, threads keep closing until `pending_` is empty, so the destructor's own
        // close loop finds nothing in the usual case.
        if (pending_.empty())
            return;  // stopped, and nothing left
        // One at a time, so that the other threads close the rest meanwhile.
        const int fd = pending_.back();
        pending_.pop_back();
        lock.unlock();
        ::close(fd);
        lock.lock();
    }
}

namespace {

// Reads with `readAt(buffer, count, offset)` until it reports the end or
// `limit` bytes were read; with `endsAtHint`, also once exactly `sizeHint`
// bytes were read.
template <typename ReadAt>
std::string ReadLoop(std::size_t limit, std::size_t sizeHint, ReadAt readAt, bool endsAtHint = false)
{
    std::string out;
    // One byte past the hint lets the read that returns 0 fit without growing: with a hint of 1000
    // the buffer is 1001, 1000 bytes are read, then a 1-byte read returns 0.
    out.resize(std::min(limit, sizeHint + 1));
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) {
            if (out.size() >= limit)
                break;
            // A full 1001-byte buffer grows to min(limit, 1001 * 2 + 4096) = 6098.
            out.resize(std::min(limit, out.size() * 2 + 4096));
        }
        const ssize_t n = readAt(out.data() + used, out.size() - used, used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno);
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
        if (endsAtHint && used == sizeHint)
            break;
    }
    out.resize(used);
    return out;
}

}  // namespace

std::string ReadUpTo(int fd, std::size_t limit, std::size_t sizeHint)
{
    return ReadLoop(limit, sizeHint, [fd](char* to, std::size_t count, std::size_t) { return ::read(fd, to, count); });
}

std::string ReadSizedFile(int fd, std::size_t size)
{
    return ReadLoop(
        SIZE_MAX, size, [fd](char* to, std::size_t count, std::size_t) { return ::read(fd, to, count); }, true);
}

std::string ReadAllFromStart(int fd, std::size_t sizeHint)
{
    return ReadLoop(SIZE_MAX, sizeHint, [fd](char* to, std::size_t count, std::size_t at) {
        return ::pread(fd, to, count, static_cast<off_t>(at));
    });
}

void WriteAll(int fd, std::string_view bytes, std::optional<off_t> at)
{
    while (!bytes.empty()) {
        const ssize_t n = at ? ::pwrite(fd, bytes.data(), bytes.size(), *at) : ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno);
        }
        // A write that takes no bytes would otherwise repeat forever.
        if (n == 0)
            ThrowSystemError(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        // pwrite leaves the descriptor's offset alone, so the next offset is kept here.
        if (at)
            *at += n;
    }
}

}  // namespace sorvane
