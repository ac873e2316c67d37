#include "platform/rewrite.h"

#include "platform/error.h"
#include "platform/fd.h"
#include "platform/text.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <utility>

namespace sorvane {
namespace {

using fd_detail::ReadUpTo;
using fd_detail::SystemPathOrThrow;
using fd_detail::WriteAllAt;

using fd_detail::Fd;

constexpr int kNotRegular = EINVAL;

[[noreturn]] void ThrowNotRegular()
{
    throw Error("Not a regular file", kNotRegular);
}

FileVersion VersionOf(const struct stat& st)
{
    FileVersion v;
    v.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    v.size = static_cast<std::uint64_t>(st.st_size);
    v.modifiedSeconds = st.st_mtim.tv_sec;
    v.modifiedNanoseconds = st.st_mtim.tv_nsec;
    return v;
}

struct stat StatFd(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowSystemError(errno);
    return st;
}

void SyncOrThrow(int fd)
{
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowSystemError(errno);
}

// Opens a regular file for reading without blocking on a pipe's missing
// writer or a device, and refuses anything that is not a regular file.
int OpenRegular(const std::string& native, int flags = O_RDONLY)
{
    const int fd = ::open(native.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        ThrowSystemError(errno);
    Fd guard(fd);
    if (!S_ISREG(StatFd(fd).st_mode))
        ThrowNotRegular();
    // O_NONBLOCK changes nothing for a regular file, so it may stay.
    return guard.release();
}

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
    return slash == 0 ? "/" : native.substr(0, slash);
}

std::string BaseOf(const std::string& native)
{
    const auto slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

// A name for a temporary file beside `target`, hidden, recognisably ours, and
// short enough for any file name the folder can hold.
std::string TempNameFor(const std::string& target)
{
    std::string base = BaseOf(target);
    if (base.size() > 200)
        base.resize(200);
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".sorvane-%08llx", static_cast<unsigned long long>(random() & 0xffffffffu));
    return FolderOf(target) + "/." + base + suffix;
}

bool FolderRefuses(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG || err == EDQUOT;
}

// An unnamed file in `folder` (named only when it is put in place), or, where
// the file system has no unnamed files, a named one. Returns -1 with errno.
int CreateTemp(const std::string& folder, const std::string& target, std::string& tempName, mode_t mode)
{
    tempName.clear();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempName = TempNameFor(target);
        fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0)
        tempName.clear();
    return fd;
}

// Gives an unnamed temporary file the name `name` (which must not exist).
void NameTemp(int fd, const std::string& name)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        ThrowSystemError(errno);
}

// Copies every extended attribute of `from` (the POSIX ACL among them) onto
// the open file `fd`. False when one cannot be copied.
bool CopyAttributes(const std::string& from, int fd)
{
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    if (size == 0)
        return true;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0)
        return false;
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        const ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0)
            return false;
        std::string value(static_cast<std::size_t>(length), '\0');
        const ssize_t got = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(got), 0) != 0)
            return false;
    }
    return true;
}

std::mutex g_recoveryMutex;
std::u16string g_recoveryFolder;

std::string RecoveryFolderNative()
{
    std::u16string folder = RecoveryFolder();
    if (folder.empty()) {
        const char* temp = std::getenv("TMPDIR");
        folder = FromNativePath(std::string(temp && *temp ? temp : "/tmp") + "/sorvane-recovery-" +
                                std::to_string(::getuid()));
    }
    const std::string native = ToNativePath(folder);
    ::mkdir(native.c_str(), 0700);
    return native;
}

constexpr std::string_view kRecoveryMagic = "SORVANE-RECOVERY 1\n";

// A durable copy of a file's original bytes and where they belong, in the
// recovery folder; removed once the in-place rewrite is over.
class RecoveryCopy {
public:
    RecoveryCopy(const std::string& target, std::string_view original)
    {
        const std::string folder = RecoveryFolderNative();
        std::string temp;
        Fd fd(CreateTemp(folder, folder + "/copy", temp, 0600));
        if (fd.get() < 0)
            ThrowSystemError(errno);
        ::flock(fd.get(), LOCK_EX | LOCK_NB);
        std::string header(kRecoveryMagic);
        header += std::to_string(target.size()) + "\n" + target;
        try {
            WriteAllAt(fd.get(), header, 0);
            WriteAllAt(fd.get(), original, static_cast<off_t>(header.size()));
            SyncOrThrow(fd.get());
            for (int attempt = 0; name_.empty(); ++attempt) {
                std::string name = TempNameFor(folder + "/" + std::to_string(::getpid()) + ".rec");
                if (temp.empty()) {
                    char proc[64];
                    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd.get());
                    if (::linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                        name_ = name;
                    else if (errno != EEXIST || attempt > 16)
                        ThrowSystemError(errno);
                } else {
                    if (::rename(temp.c_str(), name.c_str()) != 0)
                        ThrowSystemError(errno);
                    name_ = name;
                }
            }
            Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (dir.get() >= 0)
                SyncOrThrow(dir.get());
            fd_ = fd.release();
        } catch (...) {
            if (!temp.empty())
                ::unlink(temp.c_str());
            if (!name_.empty())
                ::unlink(name_.c_str());
            throw;
        }
    }
    ~RecoveryCopy()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    void Drop() { ::unlink(name_.c_str()); }

private:
    std::string name_;
    // Held open and locked while the rewrite goes on, so that another
    // instance's start does not take a live copy for a leftover.
    int fd_ = -1;
};

// Puts `bytes` into the open file from its start and cuts it to their length.
void OverwriteFile(int fd, std::string_view bytes)
{
    WriteAllAt(fd, bytes, 0);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        ThrowSystemError(errno);
    SyncOrThrow(fd);
}

void CheckVersion(const struct stat& now, const std::optional<FileVersion>& expected)
{
    if (expected && VersionOf(now) != *expected)
        throw Error(kChangedByAnotherProgram, EAGAIN);
}

}  // namespace

FileLock::FileLock(const std::u16string& path, std::chrono::milliseconds patience)
{
    const std::string native = SystemPathOrThrow(path);
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // A file this user may not write is never written by this run either:
        // it is read without a lock, and its version still guards the rest.
        int opened = -1;
        try {
            opened = OpenRegular(native, O_RDWR);
        } catch (const Error& e) {
            if (e.code() != EACCES && e.code() != EROFS && e.code() != ETXTBSY && e.code() != EPERM)
                throw;
            fd_ = OpenRegular(native);
            return;
        }
        Fd fd(opened);
        // An open-file-description lock on the whole file: it conflicts with
        // every other open of the file that asks for one, in this process too,
        // and not with the whole-file locks the log takes (a run may list
        // its own log).
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        while (::fcntl(fd.get(), F_OFD_SETLK, &whole) != 0) {
            if (errno != EAGAIN && errno != EACCES && errno != EINTR)
                ThrowSystemError(errno);
            if (std::chrono::steady_clock::now() >= giveUp)
                ThrowSystemError(EBUSY);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The holder may have replaced the file by rename while we waited:
        // then the lock is on a file the path no longer names.
        struct stat named {};
        const struct stat locked = StatFd(fd.get());
        if (::stat(native.c_str(), &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
            fd_ = fd.release();
            return;
        }
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}

FileVersion FileLock::Version() const
{
    return VersionOf(StatFd(fd_));
}

std::string FileLock::Read() const
{
    return ReadUpTo(fd_, SIZE_MAX, static_cast<std::size_t>(StatFd(fd_).st_size));
}

FileContent ReadRegularFile(const std::u16string& path)
{
    Fd fd(OpenRegular(SystemPathOrThrow(path)));
    const struct stat st = StatFd(fd.get());
    FileContent content;
    content.bytes = ReadUpTo(fd.get(), SIZE_MAX, static_cast<std::size_t>(st.st_size));
    content.version = VersionOf(st);
    return content;
}

PendingRewrite::PendingRewrite(const std::u16string& path, std::string bytes) : bytes_(std::move(bytes))
{
    target_ = ResolveLinks(SystemPathOrThrow(path));
    struct stat st {};
    exists_ = ::stat(target_.c_str(), &st) == 0;
    if (exists_ && !S_ISREG(st.st_mode))
        ThrowNotRegular();
    if (exists_ && ::access(target_.c_str(), W_OK) != 0)
        ThrowSystemError(errno);  // a file the user may not write stays as it is

    // A rename gives every other name of the file the old content: rewrite in place.
    if (exists_ && st.st_nlink > 1) {
        inPlace_ = true;
        return;
    }
    mode_t mode = st.st_mode & 07777;
    if (!exists_) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    tempFd_ = CreateTemp(FolderOf(target_), target_, tempName_, 0600);
    if (tempFd_ < 0) {
        if (exists_ && FolderRefuses(errno)) {
            inPlace_ = true;
            return;
        }
        ThrowSystemError(errno);
    }
    try {
        WriteAllAt(tempFd_, bytes_, 0);
        bool keepsEverything = true;
        if (exists_) {
            // The owner goes first: changing it clears set-user-ID and set-group-ID bits.
            keepsEverything = ::fchown(tempFd_, st.st_uid, st.st_gid) == 0;
            if (keepsEverything && ::fchmod(tempFd_, mode) != 0)
                ThrowSystemError(errno);
            // After the mode: an ACL sets the group bits from its mask.
            keepsEverything = keepsEverything && CopyAttributes(target_, tempFd_);
        } else if (::fchmod(tempFd_, mode) != 0) {
            ThrowSystemError(errno);
        }
        if (!keepsEverything) {
            ::close(std::exchange(tempFd_, -1));
            if (!tempName_.empty())
                ::unlink(tempName_.c_str());
            tempName_.clear();
            inPlace_ = true;
        }
        // The bytes stay in memory until Commit: a folder that refuses the
        // rename (a sticky one) still lets the file be rewritten in place.
    } catch (...) {
        ::close(std::exchange(tempFd_, -1));
        if (!tempName_.empty())
            ::unlink(tempName_.c_str());
        throw;
    }
}

PendingRewrite::~PendingRewrite()
{
    if (tempFd_ >= 0)
        ::close(tempFd_);
    if (!committed_ && !tempName_.empty())
        ::unlink(tempName_.c_str());
}

void PendingRewrite::Commit(const std::optional<FileVersion>& expected)
{
    if (inPlace_) {
        CommitInPlace(expected);
        committed_ = true;
        return;
    }
    struct stat now {};
    if (::stat(target_.c_str(), &now) == 0)
        CheckVersion(now, expected);
    else if (expected)
        throw Error(kChangedByAnotherProgram, EAGAIN);
    // No fsync per file: it costs a disk flush per file, and replacing a file
    // by rename is the ordering the file system already guards; the run makes
    // its file systems durable once at its end.
    std::string named = tempName_;
    if (named.empty()) {
        named = TempNameFor(target_);
        NameTemp(tempFd_, named);
    }
    if (::close(std::exchange(tempFd_, -1)) != 0) {
        const int err = errno;
        ::unlink(named.c_str());
        ThrowSystemError(err);
    }
    if (::rename(named.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(named.c_str());
        tempName_.clear();
        if (!(exists_ && FolderRefuses(err)))
            ThrowSystemError(err);
        // A sticky folder lets us write the file but not replace it: in place then.
        CommitInPlace(expected);
    }
    tempName_.clear();
    committed_ = true;
}

void PendingRewrite::CommitInPlace(const std::optional<FileVersion>& expected)
{
    Fd fd(OpenRegular(target_, O_RDWR));
    const struct stat st = StatFd(fd.get());
    CheckVersion(st, expected);
    const std::string original = ReadUpTo(fd.get(), SIZE_MAX, static_cast<std::size_t>(st.st_size));
    RecoveryCopy recovery(target_, original);
    try {
        OverwriteFile(fd.get(), bytes_);
    } catch (...) {
        try {
            OverwriteFile(fd.get(), original);
        } catch (const Error&) {
            // The recovery copy stays; the next start puts the original back.
            throw;
        }
        recovery.Drop();
        throw;
    }
    recovery.Drop();
}

void SetRecoveryFolder(const std::u16string& folder)
{
    std::lock_guard lock(g_recoveryMutex);
    g_recoveryFolder = folder;
}

std::u16string RecoveryFolder()
{
    std::lock_guard lock(g_recoveryMutex);
    return g_recoveryFolder;
}

RecoveryReport RecoverInterruptedRewrites()
{
    RecoveryReport report;
    const std::string folder = RecoveryFolderNative();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return report;
    std::vector<std::string> copies;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name[0] == '.' && name.find(".rec.sorvane-") != std::string::npos)
            copies.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& copy : copies) {
        std::string target;
        try {
            Fd in(OpenRegular(copy));
            if (::flock(in.get(), LOCK_EX | LOCK_NB) != 0)
                continue;  // a running instance is rewriting that file now
            const auto size = static_cast<std::size_t>(StatFd(in.get()).st_size);
            const std::string bytes = ReadUpTo(in.get(), SIZE_MAX, size);
            const std::size_t lengthEnd = bytes.find('\n', kRecoveryMagic.size());
            if (bytes.compare(0, kRecoveryMagic.size(), kRecoveryMagic) != 0 || lengthEnd == std::string::npos)
                throw Error("Damaged recovery copy " + copy);
            const std::size_t length = std::stoul(bytes.substr(kRecoveryMagic.size(), lengthEnd));
            target = bytes.substr(lengthEnd + 1, length);
            Fd out(OpenRegular(target, O_RDWR));
            OverwriteFile(out.get(), std::string_view(bytes).substr(lengthEnd + 1 + length));
            ::unlink(copy.c_str());
            report.restored.push_back(FromNativePath(target));
        } catch (const std::exception& e) {
            report.failed.push_back(FromNativePath(target.empty() ? copy : target) + u": " + FromUtf8(e.what()));
        }
    }
    return report;
}

void CopyToNewFile(const std::u16string& from, const std::u16string& to)
{
    const std::string source = SystemPathOrThrow(from);
    const std::string destination = SystemPathOrThrow(to);
    Fd in(OpenRegular(source));
    const struct stat st = StatFd(in.get());
    const std::string bytes = ReadUpTo(in.get(), SIZE_MAX, static_cast<std::size_t>(st.st_size));
    std::string tempName;
    Fd out(CreateTemp(FolderOf(destination), destination, tempName, 0600));
    if (out.get() < 0)
        ThrowSystemError(errno);
    try {
        WriteAllAt(out.get(), bytes, 0);
        if (::fchmod(out.get(), st.st_mode & 07777) != 0)
            ThrowSystemError(errno);
        if (tempName.empty()) {
            NameTemp(out.get(), destination);  // fails when the name exists: nothing is overwritten
        } else {
            if (::link(tempName.c_str(), destination.c_str()) != 0)
                ThrowSystemError(errno);
            ::unlink(tempName.c_str());
        }
        if (::close(out.release()) != 0) {
            const int err = errno;
            ::unlink(destination.c_str());
            ThrowSystemError(err);
        }
    } catch (...) {
        if (!tempName.empty())
            ::unlink(tempName.c_str());
        throw;
    }
}

void SyncFileSystemsOf(const std::vector<std::string>& targets)
{
    std::set<dev_t> done;
    for (const std::string& target : targets) {
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0 || !done.insert(st.st_dev).second)
            continue;
        Fd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() >= 0)
            ::syncfs(fd.get());
    }
}

}  // namespace sorvane
