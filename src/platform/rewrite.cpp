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

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <utility>

namespace sorvane {
namespace {

using fd_detail::Fd;
using fd_detail::SystemPathOrThrow;
using fd_detail::WriteAllAt;

constexpr int kNotRegular = EINVAL;

[[noreturn]] void ThrowNotRegular()
{
    throw Error("Not a regular file", kNotRegular);
}

std::atomic<WriteStepHook> g_stepHook{nullptr};
std::atomic<void*> g_stepContext{nullptr};

void Reach(WriteStep step)
{
    if (const WriteStepHook hook = g_stepHook.load())
        hook(step, g_stepContext.load());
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
    return fd_detail::ReadAllFromStart(fd, static_cast<std::size_t>(StatFd(fd).st_size));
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

bool FolderRefuses(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG || err == EDQUOT;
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

// Gives an open file the name `name` in `folder`; false with errno when it
// cannot (EEXIST when the name is taken: nothing is ever overwritten).
// `tempName` is the file's present name there, empty for an unnamed file.
bool LinkInto(int fd, int folder, const std::string& tempName, const std::string& name)
{
    if (!tempName.empty())
        return ::linkat(folder, tempName.c_str(), folder, name.c_str(), 0) == 0;
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Copies the extended attributes of the open file `from` onto `to`; false
// when one cannot be copied. Without `acl`, access control lists are left
// out (they name the owner's and the group's rights).
bool CopyAttributes(int from, int to, bool acl = true)
{
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    if (size == 0)
        return true;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0)
        return false;
    names.resize(static_cast<std::size_t>(size));
    bool all = true;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        if (!acl && std::strncmp(name, "system.posix_acl_", 17) == 0)
            continue;
        const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            return false;
        std::string value(static_cast<std::size_t>(length), '\0');
        const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0)
            all = false;
    }
    return all;
}

// The absolute path of an open folder, as the system shows it.
std::string PathOfFolder(int folder)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", folder);
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(proc, buffer, sizeof buffer - 1);
    if (n <= 0)
        ThrowSystemError(errno);
    return std::string(buffer, static_cast<std::size_t>(n));
}

// Throws kFolderChanged unless `native` still leads to `name` in `folder`.
void CheckStillLeadsTo(const std::string& native, int folder, const std::string& name)
{
    const PathInFolder now = ResolvePath(native, true);
    if (now.name != name || !SameFile(StatFd(now.folder.get()), StatFd(folder)))
        throw Error(kFolderChanged, ESTALE);
}

void CheckVersion(const struct stat& now, const std::optional<FileVersion>& expected)
{
    if (expected && VersionOf(now) != *expected)
        throw Error(kChangedByAnotherProgram, EAGAIN);
}

// Puts `bytes` into the open file from its start and cuts it to their length.
void OverwriteFile(int fd, std::string_view bytes)
{
    WriteAllAt(fd, bytes, 0);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        ThrowSystemError(errno);
    SyncOrThrow(fd);
}

// ---- Recovery copies ------------------------------------------------------
//
// A copy holds the original bytes followed by a trailer that says where they
// belong and how to prove that putting them back is right: the file's device
// and inode, a checksum of the original, the new content's length and a
// checksum of each of its blocks, and when the in-place write began. Kept
// copies are cut to the original bytes alone, a plain file the user can use.

constexpr std::string_view kRecoveryMagic = "SORVANE-RECOVERY 2\n";
constexpr std::string_view kRecoveryEnd = "\nSORVANE-RECOVERY-END\n";
constexpr std::size_t kBlock = 64 * 1024;

std::uint64_t Checksum(std::string_view bytes)
{
    // 64-bit FNV-1a over 8-byte words: the copy lives in a folder only this
    // user can write, so it guards against cut-short and damaged copies, not
    // against a forger.
    std::uint64_t h = 14695981039346656037ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i)
        h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return h;
}

std::vector<std::uint64_t> BlockChecksums(std::string_view bytes)
{
    std::vector<std::uint64_t> sums;
    for (std::size_t at = 0; at < bytes.size(); at += kBlock)
        sums.push_back(Checksum(bytes.substr(at, kBlock)));
    return sums;
}

struct RecoveryRecord {
    std::string target;
    FileIdentity identity;
    std::uint64_t originalLength = 0;
    std::uint64_t originalSum = 0;
    std::uint64_t newLength = 0;
    std::vector<std::uint64_t> newBlocks;
    std::int64_t beganSeconds = 0;
};

std::string Trailer(const RecoveryRecord& r)
{
    std::string t(kRecoveryMagic);
    for (const std::uint64_t v :
         {r.identity.device, r.identity.inode, r.originalLength, r.originalSum, r.newLength,
          static_cast<std::uint64_t>(r.beganSeconds), static_cast<std::uint64_t>(r.newBlocks.size()),
          static_cast<std::uint64_t>(r.target.size())})
        t += std::to_string(v) + "\n";
    t += r.target;
    for (const std::uint64_t sum : r.newBlocks)
        t += "\n" + std::to_string(sum);
    t += "\n" + std::to_string(t.size()) + std::string(kRecoveryEnd);
    return t;
}

// The record of a copy's bytes; none when they do not end in a whole trailer.
std::optional<RecoveryRecord> ParseTrailer(std::string_view bytes)
{
    try {
        if (!bytes.ends_with(kRecoveryEnd))
            return std::nullopt;
        std::string_view rest = bytes.substr(0, bytes.size() - kRecoveryEnd.size());
        const auto lengthAt = rest.rfind('\n');
        if (lengthAt == std::string_view::npos)
            return std::nullopt;
        const std::size_t trailerSize = std::stoull(std::string(rest.substr(lengthAt + 1)));
        if (trailerSize > lengthAt)
            return std::nullopt;
        std::string_view t = rest.substr(lengthAt - trailerSize, trailerSize);
        if (!t.starts_with(kRecoveryMagic))
            return std::nullopt;
        t.remove_prefix(kRecoveryMagic.size());
        const auto number = [&t]() {
            const auto end = t.find('\n');
            if (end == std::string_view::npos)
                throw std::invalid_argument("trailer");
            const std::uint64_t v = std::stoull(std::string(t.substr(0, end)));
            t.remove_prefix(end + 1);
            return v;
        };
        RecoveryRecord r;
        r.identity.device = number();
        r.identity.inode = number();
        r.originalLength = number();
        r.originalSum = number();
        r.newLength = number();
        r.beganSeconds = static_cast<std::int64_t>(number());
        const std::uint64_t blocks = number();
        const std::uint64_t targetLength = number();
        if (targetLength > t.size())
            return std::nullopt;
        r.target = std::string(t.substr(0, targetLength));
        t.remove_prefix(targetLength);
        for (std::uint64_t i = 0; i < blocks; ++i) {
            if (!t.starts_with('\n'))
                return std::nullopt;
            t.remove_prefix(1);
            const auto end = t.find('\n');
            r.newBlocks.push_back(std::stoull(std::string(t.substr(0, end))));
            t.remove_prefix(end == std::string_view::npos ? t.size() : end);
        }
        if (r.originalLength != lengthAt - trailerSize)
            return std::nullopt;
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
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
    return ToNativePath(folder);
}

bool OnlyMine(const struct stat& st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string NotMineMessage(const std::string& what)
{
    return what + " is not this user's alone (it must be owned by this user, with no rights for anyone else)";
}

// The recovery folder, opened without following a link, and refused unless it
// is this user's own and closed to everyone else. With `create`, made when
// missing; otherwise a missing folder gives no descriptor.
Fd OpenRecoveryFolder(bool create)
{
    const std::string native = RecoveryFolderNative();
    if (create && ::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowSystemError(errno);
    Fd folder(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        if (!create && errno == ENOENT)
            return folder;
        ThrowSystemError(errno);
    }
    if (!OnlyMine(StatFd(folder.get())))
        throw Error(NotMineMessage("The recovery folder " + native), EPERM);
    return folder;
}

// Removes the recovery folder once it holds nothing.
void RemoveRecoveryFolderIfEmpty()
{
    ::rmdir(RecoveryFolderNative().c_str());
}

// A durable copy of a file's original bytes and where they belong, in the
// recovery folder; removed once the in-place rewrite is over.
class RecoveryCopy {
public:
    RecoveryCopy(const RecoveryRecord& record, std::string_view original)
    {
        // Another run may remove the empty folder between our making it and
        // our copy landing in it: then make it again.
        for (int attempt = 0;; ++attempt) {
            try {
                Create(record, original);
                return;
            } catch (const Error& e) {
                if (e.code() != ENOENT || attempt == 3)
                    throw;
            }
        }
    }
    void Drop()
    {
        ::unlinkat(folder_.get(), name_.c_str(), 0);
        RemoveRecoveryFolderIfEmpty();
    }

private:
    void Create(const RecoveryRecord& record, std::string_view original)
    {
        folder_ = OpenRecoveryFolder(true);
        std::string temp;
        Fd fd(CreateTemp(folder_.get(), "copy", temp, 0600));
        if (fd.get() < 0)
            ThrowSystemError(errno);
        // Held locked while the rewrite goes on, so that another instance's
        // start does not take a live copy for a leftover.
        ::flock(fd.get(), LOCK_EX | LOCK_NB);
        try {
            WriteAllAt(fd.get(), original, 0);
            WriteAllAt(fd.get(), Trailer(record), static_cast<off_t>(original.size()));
            SyncOrThrow(fd.get());
            for (int attempt = 0; name_.empty(); ++attempt) {
                const std::string name = TempNameFor(std::to_string(::getpid()) + ".rec");
                if (LinkInto(fd.get(), folder_.get(), temp, name))
                    name_ = name;
                else if (errno != EEXIST || attempt > 16)
                    ThrowSystemError(errno);
            }
            if (!temp.empty())
                ::unlinkat(folder_.get(), temp.c_str(), 0);
            SyncOrThrow(folder_.get());
            fd_ = std::move(fd);
        } catch (...) {
            if (!temp.empty())
                ::unlinkat(folder_.get(), temp.c_str(), 0);
            if (!name_.empty())
                ::unlinkat(folder_.get(), name_.c_str(), 0);
            name_.clear();
            throw;
        }
    }

    Fd folder_;
    std::string name_;
    Fd fd_;
};

// What a file holds next to the record of its cut-short rewrite.
enum class FileState { Original, New, HalfWritten, ChangedSince };

FileState StateOf(std::string_view now, std::string_view original, const RecoveryRecord& r)
{
    const auto blockMatches = [&](std::size_t block) {
        const std::size_t at = block * kBlock;
        return block < r.newBlocks.size() && at < now.size() &&
               Checksum(now.substr(at, std::min(kBlock, r.newLength - at))) == r.newBlocks[block];
    };
    std::size_t cut = 0;  // the first block that is not the new content's
    while (blockMatches(cut))
        ++cut;
    if (now.size() == r.newLength && cut == r.newBlocks.size())
        return FileState::New;
    if (now == original)
        return FileState::Original;
    // An overwrite from the start, cut short after k bytes, leaves the new
    // content's first k bytes, then the original's from k on, as long as the
    // longer of the two. Only the block the cut fell in is taken on trust.
    const std::size_t end = std::min(now.size(), (cut + 1) * kBlock);
    if (now.size() == original.size())
        return now.substr(end) == original.substr(end) ? FileState::HalfWritten : FileState::ChangedSince;
    if (now.size() > original.size() && now.size() <= r.newLength && end == now.size())
        return FileState::HalfWritten;
    return FileState::ChangedSince;
}

// A name in the recovery folder that is not taken yet, for a copy kept for the user.
std::string KeepName(int folder, const std::string& base)
{
    for (int n = 1;; ++n) {
        std::string name = base + " (before a cut-short run)";
        if (n > 1)
            name += " " + std::to_string(n);
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return name;
    }
}

// Keeps a copy that was not put back under a name the user can see, as the
// plain original bytes when they are whole; returns its path.
std::u16string KeepCopy(int folder, int copyFd, const std::string& copyName, const std::string& base,
                        std::optional<std::uint64_t> originalLength)
{
    if (originalLength)
        (void)::ftruncate(copyFd, static_cast<off_t>(*originalLength));
    const std::string name = KeepName(folder, base.empty() ? copyName.substr(1) : base);
    if (::renameat(folder, copyName.c_str(), folder, name.c_str()) != 0)
        return FromNativePath(RecoveryFolderNative() + "/" + copyName);
    return FromNativePath(RecoveryFolderNative() + "/" + name);
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One leftover copy: put back, kept or dropped, as its file's state allows.
void RecoverOne(int folder, const std::string& copyName, RecoveryReport& report)
{
    const std::u16string copyPath = FromNativePath(RecoveryFolderNative() + "/" + copyName);
    Fd copy(::openat(folder, copyName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (copy.get() < 0)
        return;  // gone meanwhile, or a link: not ours
    const struct stat st = StatFd(copy.get());
    if (!S_ISREG(st.st_mode) || !OnlyMine(st)) {
        report.refused.push_back(FromUtf8(NotMineMessage("The recovery copy ")) + copyPath);
        return;
    }
    if (::flock(copy.get(), LOCK_EX | LOCK_NB) != 0)
        return;  // a running instance is rewriting that file now
    const std::string bytes = ReadAll(copy.get());
    const std::optional<RecoveryRecord> record = ParseTrailer(bytes);
    const auto keep = [&](const std::u16string& path, const std::u16string& reason, bool whole) {
        const std::string base = record ? BaseName(record->target) : std::string();
        report.kept.push_back({path, reason,
                               KeepCopy(folder, copy.get(), copyName, base,
                                        whole && record ? std::optional(record->originalLength) : std::nullopt)});
    };
    const std::string_view original = std::string_view(bytes).substr(0, record ? record->originalLength : 0);
    if (!record || Checksum(original) != record->originalSum) {
        keep(copyPath, u"the recovery copy is incomplete or damaged", false);
        return;
    }
    const std::u16string target = FromNativePath(record->target);
    try {
        const PathInFolder where = ResolvePath(record->target, false);
        Fd file(OpenRegularAt(where.folder.get(), where.name, O_RDWR));
        if (file.get() < 0) {
            if (errno == ENOENT) {
                ::unlinkat(folder, copyName.c_str(), 0);
                report.gone.push_back(target);
                return;
            }
            if (errno == ELOOP) {
                keep(target, u"its name is now a symbolic link", true);
                return;
            }
            ThrowSystemError(errno);
        }
        if (IdentityOfFd(file.get()) != record->identity) {
            keep(target, u"its name now leads to another file", true);
            return;
        }
        switch (StateOf(ReadAll(file.get()), original, *record)) {
        case FileState::Original:
        case FileState::New:
            break;  // the rewrite had not begun, or had ended: nothing is half written
        case FileState::HalfWritten:
            OverwriteFile(file.get(), original);
            report.restored.push_back(target);
            break;
        case FileState::ChangedSince:
            keep(target, u"it was changed after the run was cut short", true);
            return;
        }
        ::unlinkat(folder, copyName.c_str(), 0);
    } catch (const Error& e) {
        if (e.code() == ENOENT) {
            ::unlinkat(folder, copyName.c_str(), 0);
            report.gone.push_back(target);
            return;
        }
        keep(target, FromUtf8(e.what()), true);
    }
}

}  // namespace

// ---- FileLock --------------------------------------------------------------

FileLock::FileLock(const std::u16string& path, std::chrono::milliseconds patience) : native_(SystemPathOrThrow(path))
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (int swaps = 0;; ++swaps) {
        where_ = ResolvePath(native_, true);
        Fd fd(OpenRegularAt(where_.folder.get(), where_.name, O_RDWR));
        if (fd.get() < 0) {
            const int err = errno;
            if (err == ELOOP && swaps < 8)
                continue;  // the name became a link since it was resolved: resolve it again
            // A file this user may not write is never written by this run
            // either: it is read without a lock, and its version still guards the rest.
            if (err != EACCES && err != EROFS && err != ETXTBSY && err != EPERM)
                ThrowSystemError(err);
            fd_ = Fd(OpenRegularAt(where_.folder.get(), where_.name, O_RDONLY));
            if (fd_.get() < 0)
                ThrowSystemError(errno);
            writeError_ = err;
            Reach(WriteStep::Locked);
            return;
        }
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
        // then the lock is on a file the name no longer leads to.
        struct stat named {};
        if (::fstatat(where_.folder.get(), where_.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(named, StatFd(fd.get()))) {
            fd_ = std::move(fd);
            Reach(WriteStep::Locked);
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp)
            ThrowSystemError(EBUSY);
    }
}

FileVersion FileLock::Version() const
{
    return VersionOf(StatFd(fd_.get()));
}

std::string FileLock::Read() const
{
    return ReadAll(fd_.get());
}

void FileLock::CheckStillReached() const
{
    CheckStillLeadsTo(native_, where_.folder.get(), where_.name);
}

FileContent ReadRegularFile(const std::u16string& path)
{
    const PathInFolder where = ResolvePath(SystemPathOrThrow(path), true);
    Fd fd(OpenRegularAt(where.folder.get(), where.name, O_RDONLY));
    if (fd.get() < 0)
        ThrowSystemError(errno);
    const struct stat st = StatFd(fd.get());
    FileContent content;
    content.bytes = fd_detail::ReadUpTo(fd.get(), SIZE_MAX, static_cast<std::size_t>(st.st_size));
    content.version = VersionOf(st);
    return content;
}

// ---- PendingRewrite --------------------------------------------------------

PendingRewrite::PendingRewrite(const std::u16string& path, std::string bytes)
    : native_(SystemPathOrThrow(path)), bytes_(std::move(bytes))
{
    PathInFolder where = ResolvePath(native_, true);
    folder_ = std::move(where.folder);
    name_ = std::move(where.name);
    file_ = Fd(OpenRegularAt(folder_.get(), name_, O_RDWR));
    if (file_.get() < 0 && errno != ENOENT)
        ThrowSystemError(errno);  // a file the user may not write stays as it is
    Prepare();
}

PendingRewrite::PendingRewrite(const FileLock& file, std::string bytes)
    : native_(file.native_), folder_(Duplicate(file.where_.folder.get())), name_(file.where_.name),
      bytes_(std::move(bytes))
{
    if (file.writeError_ != 0)
        ThrowSystemError(file.writeError_);  // a file the user may not write stays as it is
    file_ = Duplicate(file.fd_.get());
    Prepare();
}

void PendingRewrite::Prepare()
{
    struct stat st {};
    mode_t mode = 0;
    if (file_.get() >= 0) {
        st = StatFd(file_.get());
        device_ = static_cast<std::uint64_t>(st.st_dev);
        // A rename gives every other name of the file the old content: rewrite in place.
        if (st.st_nlink > 1) {
            inPlace_ = true;
            return;
        }
        mode = st.st_mode & 07777;
    } else {
        device_ = static_cast<std::uint64_t>(StatFd(folder_.get()).st_dev);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    temp_ = Fd(CreateTemp(folder_.get(), name_, tempName_, 0600));
    if (temp_.get() < 0) {
        if (file_.get() >= 0 && FolderRefuses(errno)) {
            inPlace_ = true;
            return;
        }
        ThrowSystemError(errno);
    }
    try {
        WriteAllAt(temp_.get(), bytes_, 0);
        bool keepsEverything = true;
        if (file_.get() >= 0) {
            // The owner goes first: changing it clears set-user-ID and set-group-ID bits.
            keepsEverything = ::fchown(temp_.get(), st.st_uid, st.st_gid) == 0;
            if (keepsEverything && ::fchmod(temp_.get(), mode) != 0)
                ThrowSystemError(errno);
            // After the mode: an ACL sets the group bits from its mask.
            keepsEverything = keepsEverything && CopyAttributes(file_.get(), temp_.get());
        } else if (::fchmod(temp_.get(), mode) != 0) {
            ThrowSystemError(errno);
        }
        if (!keepsEverything) {
            temp_.reset();
            if (!tempName_.empty())
                ::unlinkat(folder_.get(), tempName_.c_str(), 0);
            tempName_.clear();
            inPlace_ = true;
        }
        // The bytes stay in memory until Commit: a folder that refuses the
        // rename (a sticky one) still lets the file be rewritten in place.
    } catch (...) {
        temp_.reset();
        if (!tempName_.empty())
            ::unlinkat(folder_.get(), tempName_.c_str(), 0);
        throw;
    }
}

PendingRewrite::~PendingRewrite()
{
    temp_.reset();
    if (!committed_ && !tempName_.empty())
        ::unlinkat(folder_.get(), tempName_.c_str(), 0);
}

void PendingRewrite::CheckFolder() const
{
    CheckStillLeadsTo(native_, folder_.get(), name_);
}

void PendingRewrite::Commit(const std::optional<FileVersion>& expected)
{
    Reach(WriteStep::BeforeCommit);
    CheckFolder();
    if (inPlace_) {
        CommitInPlace(expected);
        committed_ = true;
        return;
    }
    struct stat now {};
    if (::fstatat(folder_.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        // Another file under the name (a link swapped in, a file renamed
        // over it) is not the one that was read.
        if (file_.get() >= 0 && !SameFile(now, StatFd(file_.get())))
            throw Error(kChangedByAnotherProgram, EAGAIN);
        CheckVersion(now, expected);
    } else if (expected || file_.get() >= 0) {
        throw Error(kChangedByAnotherProgram, EAGAIN);
    }
    Reach(WriteStep::BeforeRename);
    // No fsync per file: it costs a disk flush per file, and replacing a file
    // by rename is the ordering the file system already guards; the run makes
    // its file systems durable once at its end.
    std::string named = tempName_;
    for (int attempt = 0; named.empty(); ++attempt) {
        const std::string candidate = TempNameFor(name_);
        if (LinkInto(temp_.get(), folder_.get(), {}, candidate))
            named = candidate;
        else if (errno != EEXIST || attempt > 16)
            ThrowSystemError(errno);
    }
    tempName_ = named;  // removed by the destructor unless the rename takes it
    if (::close(temp_.release()) != 0)
        ThrowSystemError(errno);
    if (::renameat(folder_.get(), named.c_str(), folder_.get(), name_.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(folder_.get(), named.c_str(), 0);
        tempName_.clear();
        if (!(file_.get() >= 0 && FolderRefuses(err)))
            ThrowSystemError(err);
        // A sticky folder lets us write the file but not replace it: in place then.
        CommitInPlace(expected);
    }
    tempName_.clear();
    committed_ = true;
}

void PendingRewrite::CommitInPlace(const std::optional<FileVersion>& expected)
{
    const struct stat st = StatFd(file_.get());
    CheckVersion(st, expected);
    struct stat named {};
    if (::fstatat(folder_.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, st))
        throw Error(kChangedByAnotherProgram, EAGAIN);
    const std::string original = ReadAll(file_.get());
    RecoveryRecord record;
    record.target = PathOfFolder(folder_.get());
    record.target += (record.target.ends_with('/') ? "" : "/") + name_;
    record.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    record.originalLength = original.size();
    record.originalSum = Checksum(original);
    record.newLength = bytes_.size();
    record.newBlocks = BlockChecksums(bytes_);
    record.beganSeconds = static_cast<std::int64_t>(::time(nullptr));
    RecoveryCopy recovery(record, original);
    Reach(WriteStep::InPlaceBegun);
    try {
        OverwriteFile(file_.get(), bytes_);
    } catch (...) {
        // Put the original back; if that fails too, the recovery copy stays
        // and the next start puts it back.
        OverwriteFile(file_.get(), original);
        recovery.Drop();
        throw;
    }
    recovery.Drop();
}

// ---- Recovery at start -----------------------------------------------------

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
    Fd folder;
    try {
        folder = OpenRecoveryFolder(false);
    } catch (const Error& e) {
        report.refused.push_back(FromUtf8(e.what()));
        return report;
    }
    if (folder.get() < 0)
        return report;
    std::vector<std::string> copies;
    if (DIR* dir = ::fdopendir(Duplicate(folder.get()).release())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name[0] == '.' && name.find(".rec.sorvane-") != std::string::npos)
                copies.push_back(name);
        }
        ::closedir(dir);
    }
    for (const std::string& copy : copies)
        RecoverOne(folder.get(), copy, report);
    RemoveRecoveryFolderIfEmpty();
    return report;
}

// ---- Backups ---------------------------------------------------------------

namespace {

// A new file `to` with the bytes and, as far as allowed, the metadata of the
// open file `from`.
CreatedFile CopyOpenFile(int from, const std::u16string& to)
{
    const struct stat st = StatFd(from);
    const std::string bytes = ReadAll(from);
    PathInFolder destination = ResolvePath(SystemPathOrThrow(to), false);
    const int folder = destination.folder.get();
    std::string tempName;
    Fd out(CreateTemp(folder, destination.name, tempName, 0600));
    if (out.get() < 0)
        ThrowSystemError(errno);
    bool linked = false;
    try {
        WriteAllAt(out.get(), bytes, 0);
        // The owner and group go first: changing them clears set-ID bits.
        const struct stat made = StatFd(out.get());
        bool ownerKept = made.st_uid == st.st_uid;
        bool groupKept = made.st_gid == st.st_gid;
        if ((!ownerKept || !groupKept) && ::fchown(out.get(), st.st_uid, st.st_gid) == 0)
            ownerKept = groupKept = true;
        else if (!groupKept && ::fchown(out.get(), static_cast<uid_t>(-1), st.st_gid) == 0)
            groupKept = true;
        mode_t mode = st.st_mode & 07777;
        if (!ownerKept)
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        if (!groupKept) {
            // Its group and everyone else may each be people the original
            // kept out through the other class: give both the lesser rights.
            const mode_t shared = ((mode >> 3) & mode) & 07;
            mode = (mode & ~static_cast<mode_t>(S_ISGID | 077)) | (shared << 3) | shared;
        }
        CopyAttributes(from, out.get(), ownerKept && groupKept);  // where they can be set
        if (::fchmod(out.get(), mode) != 0)
            ThrowSystemError(errno);
        if (!LinkInto(out.get(), folder, tempName, destination.name))
            ThrowSystemError(errno);  // EEXIST when the name is taken: nothing is overwritten
        linked = true;
        if (!tempName.empty())
            ::unlinkat(folder, tempName.c_str(), 0);
        const FileIdentity identity = IdentityOfFd(out.get());
        if (::close(out.release()) != 0)
            ThrowSystemError(errno);
        Reach(WriteStep::BackupLinked);
        return CreatedFile(std::move(destination.folder), std::move(destination.name), identity);
    } catch (...) {
        if (!tempName.empty())
            ::unlinkat(folder, tempName.c_str(), 0);
        if (linked)
            ::unlinkat(folder, destination.name.c_str(), 0);
        throw;
    }
}

}  // namespace

void CopyToNewFile(const std::u16string& from, const std::u16string& to)
{
    const PathInFolder source = ResolvePath(SystemPathOrThrow(from), true);
    Fd in(OpenRegularAt(source.folder.get(), source.name, O_RDONLY));
    if (in.get() < 0)
        ThrowSystemError(errno);
    CopyOpenFile(in.get(), to);
}

CreatedFile CopyToNewFile(const FileLock& from, const std::u16string& to)
{
    return CopyOpenFile(from.fd_.get(), to);
}

void CreatedFile::Remove() const
{
    struct stat st {};
    if (::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} == identity_)
        ::unlinkat(folder_.get(), name_.c_str(), 0);
}

void SyncFileSystemsOf(const std::vector<std::u16string>& paths)
{
    std::set<dev_t> done;
    for (const std::u16string& path : paths) {
        std::optional<PathInFolder> where;
        try {
            where = ResolvePath(SystemPathOrThrow(path), true);
        } catch (const Error&) {
            continue;  // gone since it was written: nothing of it to make durable
        }
        Fd folder(::openat(where->folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0 || !done.insert(StatFd(folder.get()).st_dev).second)
            continue;
        if (::syncfs(folder.get()) != 0)
            ThrowSystemError(errno);
    }
}

void SetWriteStepHook(WriteStepHook hook, void* context)
{
    g_stepContext.store(context);
    g_stepHook.store(hook);
}

}  // namespace sorvane
