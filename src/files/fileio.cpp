#include "files/fileio.h"

#include "text/error.h"
#include "files/fd.h"
#include "files/file_steps.h"
#include "files/safe_path.h"
#include "text/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <optional>

namespace sorvane {
namespace {


int OpenOrThrow(const std::string& native, int flags, mode_t mode = 0666)
{
    const int fd = ::open(native.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0)
        ThrowSystemError(errno);
    return fd;
}

std::string ReadFd(int fd, size_t limit)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowSystemError(errno);
    if (S_ISDIR(st.st_mode))
        ThrowSystemError(EISDIR);
    const size_t hint = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    return ReadUpTo(fd, limit, hint);
}

}  // namespace

PathKind KindOf(const std::u16string& path)
{
    const std::optional<std::string> native = SystemPath(path);
    struct stat st {};
    if (!native || ::stat(native->c_str(), &st) != 0)
        return PathKind::Missing;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

bool IsExistingFile(const std::u16string& path)
{
    return KindOf(path) == PathKind::File;
}

bool IsExistingFolder(const std::u16string& path)
{
    return KindOf(path) == PathKind::Folder;
}

std::optional<FileIdentity> IdentityOf(const std::u16string& path)
{
    const std::optional<std::string> native = SystemPath(path);
    struct stat st {};
    if (!native || ::stat(native->c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string ReadFileBytes(const std::u16string& path)
{
    Fd fd(OpenOrThrow(SystemPathOrThrow(path), O_RDONLY));
    return ReadFd(fd.get(), SIZE_MAX);
}

std::string ReadFileHead(const std::u16string& path, size_t count)
{
    Fd fd(OpenOrThrow(SystemPathOrThrow(path), O_RDONLY));
    return ReadFd(fd.get(), count);
}

void WriteNewFile(const std::u16string& path, std::string_view bytes)
{
    Fd fd(OpenOrThrow(SystemPathOrThrow(path), O_WRONLY | O_CREAT | O_TRUNC));
    WriteAll(fd.get(), bytes);
    if (::close(fd.release()) != 0)
        ThrowSystemError(errno);
}

namespace {

// Another writer holds a log for one line at a time: wait for it, a little,
// rather than fail.
void LockForAppend(int fd)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= giveUp)
            ThrowSystemError(errno == EWOULDBLOCK ? EBUSY : errno);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

void CutBackIfLength(const std::u16string& path, std::uint64_t length, std::uint64_t newLength)
{
    try {
        Fd fd(OpenOrThrow(SystemPathOrThrow(path), O_WRONLY));
        LockForAppend(fd.get());
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) == length) {
            // Deliberately silent, as below.
            [[maybe_unused]] const int cut = ::ftruncate(fd.get(), static_cast<off_t>(newLength));
        }
    } catch (const Error&) {
        // Deliberately silent: see the declaration.
    }
}

Appended AppendExclusive(const std::u16string& path, std::string_view header, std::string_view bytes)
{
    // Through no link another user owns, and to nothing but a regular file:
    // a log reached through someone else's link could be any file of ours.
    const PathInFolder where = ResolvePath(SystemPathOrThrow(path), true);
    Fd fd(::openat(where.folder.get(), where.name.c_str(),
                   O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        ThrowSystemError(errno);
    LockForAppend(fd.get());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        ThrowSystemError(errno);
    if (!S_ISREG(st.st_mode))
        file_detail::ThrowNotRegular();
    // Another user's file under this user's name for it is not ours to add to.
    if (st.st_uid != ::geteuid())
        throw Error("The file belongs to another user", EPERM);
    // The length under the lock: what was there before this line.
    const off_t end = st.st_size;
    try {
        if (end == 0)
            WriteAll(fd.get(), header);
        WriteAll(fd.get(), bytes);
    } catch (...) {
        // No fragment of a line stays behind; when even that fails, the
        // write's own failure is the one to report.
        [[maybe_unused]] const int cut = ::ftruncate(fd.get(), end);
        throw;
    }
    // Its length with this line, counted rather than asked: a writer that
    // ignores the lock and appended meanwhile makes the length another, so
    // that taking the line back cannot cut that writer's bytes too.
    const off_t after = end + static_cast<off_t>((end == 0 ? header.size() : 0) + bytes.size());
    if (::close(fd.release()) != 0) {
        const int err = errno;
        // Reported as not written, so it must not stay written.
        CutBackIfLength(path, static_cast<std::uint64_t>(after), static_cast<std::uint64_t>(end));
        ThrowSystemError(err);
    }
    return {static_cast<std::uint64_t>(end), static_cast<std::uint64_t>(after),
            FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
}

bool RemoveFile(const std::u16string& path)
{
    const std::optional<std::string> native = SystemPath(path);
    return native && ::unlink(native->c_str()) == 0;
}

std::u16string ExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return FromNativePath(std::string_view(buffer, static_cast<size_t>(n)));
}

std::u16string ExecutableFolder()
{
    const std::u16string exe = ExecutablePath();
    const auto slash = exe.rfind(u'/');
    if (slash == std::u16string::npos)
        return {};
    return slash == 0 ? u"/" : exe.substr(0, slash);
}

}  // namespace sorvane
