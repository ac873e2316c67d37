/*
 * Shared descriptor helpers: turning a UTF-16 path into the bytes the system takes, owning one
 * descriptor through Fd, reading up to a byte limit, and writing a whole buffer at the current
 * offset or at a fixed one. Reads and writes retry on EINTR and pass any other failure to
 * ThrowSystemError.
 */
#include "platform/fd.h"

#include "platform/error.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace sorvane::fd_detail {

std::optional<std::string> SystemPath(const std::u16string& path)
{
    // An empty path, or one holding a zero character, names nothing; the system would cut the text
    // at the zero.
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

std::string ReadUpTo(int fd, std::size_t limit, std::size_t sizeHint)
{
    std::string out;
    // One byte past the hint lets a file of exactly the hinted size end on a zero-byte read
    // without growing; hint 100, limit 1000: 101 bytes, 100 read, then 0.
    out.resize(std::min(limit, sizeHint + 1));
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) {
            if (out.size() >= limit)
                break;
            // A full buffer doubles plus 4096, capped at limit; reaching limit stops reading even
            // when more remains.
            out.resize(std::min(limit, out.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno);
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    return out;
}

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno);
        }
        // A zero-byte write with data left would loop forever, so it is reported as EIO.
        if (n == 0)
            ThrowSystemError(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void WriteAllAt(int fd, std::string_view bytes, off_t at)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno);
        }
        if (n == 0)
            ThrowSystemError(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        // pwrite leaves the file offset alone, so the position advances here.
        at += n;
    }
}

}  // namespace sorvane::fd_detail
