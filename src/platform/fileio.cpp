#include "platform/fileio.h"

#include "platform/error.h"
#include "platform/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace sorvane {
namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

int OpenOrThrow(const std::string& native, int flags, mode_t mode = 0666)
{
    const int fd = ::open(native.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0)
        ThrowSystemError(errno);
    return fd;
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
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

std::string ReadUpTo(int fd, size_t limit, size_t sizeHint)
{
    std::string out;
    out.resize(std::min(limit, sizeHint + 1));
    size_t used = 0;
    for (;;) {
        if (used == out.size()) {
            if (out.size() >= limit)
                break;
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
        used += static_cast<size_t>(n);
    }
    out.resize(used);
    return out;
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

// The file a path finally names, through any chain of symbolic links.
std::string ResolveLinks(const std::string& native)
{
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return native;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(native.c_str(), nullptr), &std::free);
    if (!real)
        ThrowSystemError(errno);
    return real.get();
}

std::string FolderOf(const std::string& native)
{
    const auto slash = native.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return native.substr(0, slash);
}

std::string BaseOf(const std::string& native)
{
    const auto slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

// Rewrites the file itself. The old content is kept in memory so that a
// failure halfway (a full disk) can put it back.
void RewriteInPlace(const std::string& target, std::string_view bytes)
{
    Fd fd(OpenOrThrow(target, O_RDWR));
    const std::string original = ReadFd(fd.get(), SIZE_MAX);
    try {
        if (::ftruncate(fd.get(), 0) != 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0)
            ThrowSystemError(errno);
        WriteAll(fd.get(), bytes);
        if (::fsync(fd.get()) != 0 && errno != EINVAL)
            ThrowSystemError(errno);
    } catch (...) {
        // Best effort: the write failed, so give the file its old bytes back.
        if (::ftruncate(fd.get(), 0) == 0 && ::lseek(fd.get(), 0, SEEK_SET) == 0) {
            try {
                WriteAll(fd.get(), original);
            } catch (const Error&) {
                // Nothing more can be done here; the first failure is reported.
            }
        }
        throw;
    }
    if (::close(fd.release()) != 0)
        ThrowSystemError(errno);
}

// The bytes the system is given for a path. An empty text, or one holding a
// zero character (which no file name can hold, and at which the system would
// cut the text and find a different, shorter path), names nothing.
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

void WriteFileReplacing(const std::u16string& path, std::string_view bytes)
{
    const std::string target = ResolveLinks(SystemPathOrThrow(path));
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        ThrowSystemError(EISDIR);
    if (exists && ::access(target.c_str(), W_OK) != 0)
        ThrowSystemError(errno);  // a file the user may not write stays as it is

    std::string temp = FolderOf(target) + "/." + BaseOf(target) + ".sorvane-XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        if (exists && (err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG || err == EDQUOT)) {
            RewriteInPlace(target, bytes);
            return;
        }
        ThrowSystemError(err);
    }
    try {
        WriteAll(fd.get(), bytes);
        if (exists) {
            // Keeping the owner needs privileges we may not have; the content
            // matters more, so a refusal is passed over. The owner goes first:
            // changing it clears set-user-ID and set-group-ID bits.
            if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0)
                (void)::fchown(fd.get(), static_cast<uid_t>(-1), st.st_gid);
            if (::fchmod(fd.get(), st.st_mode & 07777) != 0)
                ThrowSystemError(errno);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            if (::fchmod(fd.get(), 0666 & ~mask) != 0)
                ThrowSystemError(errno);
        }
        // No fsync: it costs a disk flush per file (over a millisecond here,
        // seconds over a large list), and replacing a file by rename is the
        // ordering the file system already guards (ext4's auto_da_alloc flushes
        // the new data before the rename is committed).
        if (::close(fd.release()) != 0)
            ThrowSystemError(errno);
        if (::rename(temp.c_str(), target.c_str()) != 0)
            ThrowSystemError(errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

void WriteNewFile(const std::u16string& path, std::string_view bytes)
{
    Fd fd(OpenOrThrow(SystemPathOrThrow(path), O_WRONLY | O_CREAT | O_TRUNC));
    WriteAll(fd.get(), bytes);
    if (::close(fd.release()) != 0)
        ThrowSystemError(errno);
}

void AppendExclusive(const std::u16string& path, std::string_view header, std::string_view bytes)
{
    Fd fd(OpenOrThrow(SystemPathOrThrow(path), O_WRONLY | O_CREAT | O_APPEND));
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        ThrowSystemError(errno == EWOULDBLOCK ? EBUSY : errno);
    const off_t end = ::lseek(fd.get(), 0, SEEK_END);
    if (end < 0)
        ThrowSystemError(errno);
    if (end == 0)
        WriteAll(fd.get(), header);
    WriteAll(fd.get(), bytes);
    if (::close(fd.release()) != 0)
        ThrowSystemError(errno);
}

bool CopyFileTo(const std::u16string& from, const std::u16string& to)
{
    try {
        Fd in(OpenOrThrow(SystemPathOrThrow(from), O_RDONLY));
        struct stat st {};
        if (::fstat(in.get(), &st) != 0)
            return false;
        const std::string bytes = ReadFd(in.get(), SIZE_MAX);
        Fd out(OpenOrThrow(SystemPathOrThrow(to), O_WRONLY | O_CREAT | O_TRUNC, st.st_mode & 07777));
        WriteAll(out.get(), bytes);
        ::fchmod(out.get(), st.st_mode & 07777);
        return ::close(out.release()) == 0;
    } catch (const Error&) {
        return false;
    }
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
