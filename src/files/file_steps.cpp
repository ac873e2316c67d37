#include "files/file_steps.h"

#include "text/error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace sorvane::file_detail {


void ThrowNotRegular()
{
    throw Error("Not a regular file", EINVAL);
}

struct stat StatFd(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowSystemError(errno);
    return st;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void SyncOrThrow(int fd)
{
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowSystemError(errno);
}

Fd Duplicate(int fd)
{
    Fd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (copy.get() < 0)
        ThrowSystemError(errno);
    return copy;
}

// Opens the regular file `name` in `folder` without following a link there
// and without blocking on a pipe's missing writer or a device; anything that
// is not a regular file is refused. Returns -1 with errno when it cannot be opened.
int OpenRegularAt(int folder, const std::string& name, int flags)
{
    const int fd = ::openat(folder, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    Fd guard(fd);
    if (!S_ISREG(StatFd(fd).st_mode))
        ThrowNotRegular();
    // O_NONBLOCK changes nothing for a regular file, so it may stay.
    return guard.release();
}

// The whole content of an open file, from its start, whatever its offset.
std::string ReadAll(int fd)
{
    return ReadAllFromStart(fd, static_cast<std::size_t>(StatFd(fd).st_size));
}

// A name for a temporary file beside `name`, hidden, recognisably ours, and
// short enough for any file name the folder can hold.
std::string TempNameFor(std::string base)
{
    if (base.size() > 200)
        base.resize(200);
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".sorvane-%08llx", static_cast<unsigned long long>(random() & 0xffffffffu));
    return "." + base + suffix;
}

std::string ReplacementNameFor(const std::string& name)
{
    constexpr std::size_t kKept = 200;
    if (name.size() <= kKept)
        return "." + name + ".sorvane-new";
    // Long names that share their start still get names of their own, the
    // same from run to run.
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(XXH3_64bits(name.data(), name.size())));
    return "." + name.substr(0, kKept) + tail + ".sorvane-new";
}

// An unnamed file in `folder` (named only when it is put in place), or, where
// the file system has no unnamed files, a named one. Returns -1 with errno.
int CreateTemp(int folder, const std::string& beside, std::string& tempName, mode_t mode)
{
    tempName.clear();
    int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempName = TempNameFor(beside);
        fd = ::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0)
        tempName.clear();
    return fd;
}

std::string DescriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Gives an open file the name `name` in `folder`; false with errno when it
// cannot (EEXIST when the name is taken: nothing is ever overwritten).
// `tempName` is the file's present name there, empty for an unnamed file.
bool LinkInto(int fd, int folder, const std::string& tempName, const std::string& name)
{
    if (!tempName.empty())
        return ::linkat(folder, tempName.c_str(), folder, name.c_str(), 0) == 0;
    // The descriptor itself where the system allows it (to a process that
    // may search every folder, or one that opened the file itself): that
    // saves looking its /proc name up. Elsewhere it answers ENOENT, and once
    // the /proc name worked after that, it is not asked again.
    static std::atomic<bool> byProcName{false};
    if (!byProcName.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM)
            return false;
    }
    if (::linkat(AT_FDCWD, DescriptorPath(fd).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    byProcName.store(true, std::memory_order_relaxed);
    return true;
}

std::vector<std::string_view> PathComponents(std::string_view path)
{
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

std::string ReadLinkAt(int linkFd)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(linkFd, "", target.data(), target.size());
        if (n < 0)
            ThrowSystemError(errno);
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

int TryLockWholeFile(int fd)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0 ? 0 : errno;
}

// Puts `bytes` into the open file from its start and cuts it to their length.
void OverwriteFile(int fd, std::string_view bytes)
{
    WriteAll(fd, bytes, 0);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        ThrowSystemError(errno);
    SyncOrThrow(fd);
}

}  // namespace sorvane::file_detail
