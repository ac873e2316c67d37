#include "files/rewrite.h"

#include "text/error.h"
#include "files/fd.h"
#include "files/file_steps.h"
#include "files/folders.h"
#include "files/recovery.h"
#include "text/text.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include <set>
#include <utility>

namespace sorvane {
namespace {

using namespace file_detail;




FileVersion VersionOf(const struct stat& st)
{
    FileVersion v;
    v.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    v.size = static_cast<std::uint64_t>(st.st_size);
    v.modifiedSeconds = st.st_mtim.tv_sec;
    v.modifiedNanoseconds = st.st_mtim.tv_nsec;
    return v;
}








bool FolderRefuses(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG || err == EDQUOT;
}



constexpr char kAccessAcl[] = "system.posix_acl_access";

// Takes off `to` the access control list a new file gets from its folder's
// default one; false when it stays.
bool DropAccessAcl(int to)
{
    return ::fremovexattr(to, kAccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP;
}

// Copies the extended attributes of the open file `from` onto the new file
// `to`; false when one cannot be copied. Without `acl`, access control lists
// are left out (they name the owner's and the group's rights). An access
// control list `to` took from its folder that `from` does not have is taken
// off: it could give someone rights the original does not.
bool CopyAttributes(int from, int to, bool acl = true)
{
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    if (size == 0)
        return DropAccessAcl(to);
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0)
        return false;
    names.resize(static_cast<std::size_t>(size));
    bool all = true;
    bool accessAcl = false;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        if (!acl && std::strncmp(name, "system.posix_acl_", 17) == 0)
            continue;
        accessAcl = accessAcl || std::strcmp(name, kAccessAcl) == 0;
        const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            return false;
        std::string value(static_cast<std::size_t>(length), '\0');
        const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0)
            all = false;
    }
    return (accessAcl || DropAccessAcl(to)) && all;
}

// Gives the new file `temp` the owner, mode and extended attributes of the
// open file `file` (whose stat is `st`); false when it cannot keep them all.
// Throws when the mode cannot be set.
bool TakeMetadataOf(int temp, int file, const struct stat& st)
{
    // The owner goes first: changing it clears set-user-ID and set-group-ID bits.
    if (::fchown(temp, st.st_uid, st.st_gid) != 0)
        return false;
    if (::fchmod(temp, st.st_mode & 07777) != 0)
        ThrowSystemError(errno);
    // After the mode: an ACL sets the group bits from its mask.
    return CopyAttributes(file, temp);
}

// The absolute path of an open folder, as the system shows it.
std::string PathOfFolder(int folder)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(DescriptorPath(folder).c_str(), buffer, sizeof buffer - 1);
    if (n <= 0)
        ThrowSystemError(errno);
    return std::string(buffer, static_cast<std::size_t>(n));
}

// Throws kFolderChanged unless `native` still leads to `name` in the folder `folder`.
void CheckStillLeadsTo(const std::string& native, const FileIdentity& folder, const std::string& name)
{
    const PathInFolder now = ResolvePath(native, true);
    if (now.name != name || IdentityOfFd(now.folder.get()) != folder)
        throw Error(kFolderChanged, ESTALE);
}

void CheckVersion(const struct stat& now, const std::optional<FileVersion>& expected)
{
    if (expected && VersionOf(now) != *expected)
        throw Error(kChangedByAnotherProgram, EAGAIN);
}

// Throws for a file whose recovery copy another instance holds: it may be
// putting the file back this moment, under the lock a run would wait for.
void RefuseHeldElsewhere(int fd, const WriteSetup& setup)
{
    if (!setup.heldElsewhere)
        return;
    const FileIdentity identity = IdentityOfFd(fd);
    for (const FileIdentity& held : *setup.heldElsewhere)
        if (held == identity)
            throw Error(kHeldByAnotherInstance, EBUSY);
}

// Throws for a locked file that is a hard link someone else could have made
// (the rule of safe_path.h for symbolic links, for the other kind): a file
// with other names, in a folder that someone other than this user and the
// file's owner may write: one another user owns, or one open to everyone or
// to a group (as /tmp). This user's own files are no exception: they are
// what a link planted for this user to change would lead to.
void RefuseLinkOfAnotherUser(int folder, const struct stat& file)
{
    if (file.st_nlink <= 1)
        return;
    const struct stat st = StatFd(folder);
    if ((st.st_uid != ::geteuid() && st.st_uid != file.st_uid) || OthersMayWrite(st))
        throw Error(kHardLinkOfAnotherUser, EPERM);
}

// New content into a temporary file, a slice at a time, so that a write-back
// given up is heard within one slice of a large file.
void WriteInSlices(int fd, std::string_view bytes, const WriteSetup& setup)
{
    constexpr std::size_t kSlice = std::size_t{4} << 20;
    off_t at = 0;
    do {
        setup.ThrowIfAbandoned();
        const std::string_view slice = bytes.substr(0, kSlice);
        WriteAll(fd, slice, at);
        at += static_cast<off_t>(slice.size());
        bytes.remove_prefix(slice.size());
        setup.Reach(WriteStep::SliceWritten);
    } while (!bytes.empty());
}

}  // namespace

void WriteSetup::ThrowIfAbandoned() const
{
    if (abandon && abandon->load(std::memory_order_relaxed))
        throw WriteAbandoned();
}

// ---- FileLock --------------------------------------------------------------

FileLock::FileLock(const std::u16string& path, std::chrono::milliseconds patience, const WriteSetup& setup)
    : setup_(setup), native_(SystemPathOrThrow(path))
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    // A link at the end is met by the open below (ELOOP) and only then
    // resolved under the rule of safe_path.h: most names are none.
    bool followLast = false;
    for (int swaps = 0;; ++swaps) {
        where_ = ResolvePath(native_, followLast);
        Fd fd(::openat(where_.folder.get(), where_.name.c_str(),
                       O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
        if (fd.get() < 0) {
            const int err = errno;
            if (err == ELOOP && swaps < 8) {
                followLast = true;  // the name is a link (or became one since it was resolved)
                continue;
            }
            // A file this user may not write is never written by this run
            // either: it is read without a lock, and its version still guards the rest.
            if (err != EACCES && err != EROFS && err != ETXTBSY && err != EPERM)
                ThrowSystemError(err);
            fd_ = Fd(OpenRegularAt(where_.folder.get(), where_.name, O_RDONLY));
            if (fd_.get() < 0)
                ThrowSystemError(errno);
            stat_ = StatFd(fd_.get());
            writeError_ = err;
            setup_.Reach(WriteStep::Locked);
            return;
        }
        RefuseHeldElsewhere(fd.get(), setup_);
        while (const int err = TryLockWholeFile(fd.get())) {
            if (err != EAGAIN && err != EACCES && err != EINTR) {
                if (!S_ISREG(StatFd(fd.get()).st_mode))
                    ThrowNotRegular();
                ThrowSystemError(err);
            }
            if (std::chrono::steady_clock::now() >= giveUp)
                ThrowSystemError(EBUSY);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The version is the file's under the lock.
        stat_ = StatFd(fd.get());
        if (!S_ISREG(stat_.st_mode))
            ThrowNotRegular();
        // The holder may have replaced the file by rename while we waited:
        // then the lock is on a file the name no longer leads to.
        struct stat named {};
        if (::fstatat(where_.folder.get(), where_.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(named, stat_)) {
            RefuseLinkOfAnotherUser(where_.folder.get(), stat_);
            fd_ = std::move(fd);
            setup_.Reach(WriteStep::Locked);
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp)
            ThrowSystemError(EBUSY);
    }
}

FileVersion FileLock::Version() const
{
    return VersionOf(stat_);
}

std::string FileLock::Read() const
{
    return ReadAll(fd_.get());
}

FileContent ReadRegularFile(const std::u16string& path)
{
    const std::string native = SystemPathOrThrow(path);
    // The common case, a path without links, opened in one call; a path
    // with a link on the way goes through the rule of safe_path.h.
    Fd fd(OpenWithoutLinks(native, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (fd.get() < 0) {
        const PathInFolder where = ResolvePath(native, true);
        fd = Fd(OpenRegularAt(where.folder.get(), where.name, O_RDONLY));
        if (fd.get() < 0)
            ThrowSystemError(errno);
    }
    const struct stat st = StatFd(fd.get());
    if (!S_ISREG(st.st_mode))
        ThrowNotRegular();
    FileContent content;
    // A file that grew after the fstat is a later version than the one
    // recorded: what a run does with these bytes checks that first.
    content.bytes = ReadSizedFile(fd.get(), static_cast<std::size_t>(st.st_size));
    content.version = VersionOf(st);
    content.source = {std::move(fd), st};
    return content;
}

// ---- PreparedTemporary -----------------------------------------------------

std::optional<PreparedTemporary> PreparedTemporary::Make(const std::u16string& path, const OpenedFile& read,
                                                         std::string_view bytes, const WriteSetup& setup) noexcept
{
    try {
        const PathInFolder where = ResolvePath(SystemPathOrThrow(path), false);
        const int folder = where.folder.get();
        // The name, not followed, must still be the file read, as it was:
        // then the descriptor read from stands for it.
        PreparedTemporary made;
        if (read.fd.get() < 0 ||
            ::fstatat(folder, where.name.c_str(), &made.file_, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(made.file_, read.status) || !S_ISREG(made.file_.st_mode) || made.file_.st_nlink != 1 ||
            VersionOf(made.file_) != VersionOf(read.status))
            return std::nullopt;
        const int file = read.fd.get();
        std::string tempName;
        made.temp_ = Fd(CreateTemp(folder, where.name, tempName, 0600));
        if (!tempName.empty()) {
            // Only an unnamed file may wait for its turn: a named one would
            // show in the folder all that time.
            ::unlinkat(folder, tempName.c_str(), 0);
            return std::nullopt;
        }
        if (made.temp_.get() < 0)
            return std::nullopt;
        WriteInSlices(made.temp_.get(), bytes, setup);
        if (!TakeMetadataOf(made.temp_.get(), file, made.file_))
            return std::nullopt;
        // The rename that puts it in place would start writing its blocks
        // out (file systems do, so that a crash cannot leave the name with
        // an empty file): started here, that is off the thread that renames.
        ::sync_file_range(made.temp_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        made.folder_ = IdentityOfFd(folder);
        return made;
    } catch (...) {
        return std::nullopt;  // made again under the lock, which reports what fails
    }
}

// ---- PendingRewrite --------------------------------------------------------

PendingRewrite::PendingRewrite(const std::u16string& path, std::string bytes, const WriteSetup& setup)
    : setup_(setup), native_(SystemPathOrThrow(path)), bytes_(std::move(bytes))
{
    PathInFolder where = ResolvePath(native_, true);
    ownFolder_ = std::move(where.folder);
    folder_ = ownFolder_.get();
    name_ = std::move(where.name);
    ownFile_ = Fd(OpenRegularAt(folder_, name_, O_RDWR));
    file_ = ownFile_.get();
    if (file_ < 0 && errno != ENOENT)
        ThrowSystemError(errno);  // a file the user may not write stays as it is
    if (file_ >= 0)
        fileStat_ = StatFd(file_);
    Prepare();
}

PendingRewrite::PendingRewrite(const FileLock& file, std::string bytes)
    : PendingRewrite(file, std::move(bytes), std::nullopt)
{
}

PendingRewrite::PendingRewrite(const FileLock& file, std::string bytes, std::optional<PreparedTemporary> early)
    : setup_(file.setup_), native_(file.native_), folder_(file.where_.folder.get()), name_(file.where_.name),
      bytes_(std::move(bytes))
{
    if (file.writeError_ != 0)
        ThrowSystemError(file.writeError_);  // a file the user may not write stays as it is
    file_ = file.fd_.get();
    fileStat_ = file.stat_;
    if (!early || !Adopt(*early))
        Prepare();
}

bool PendingRewrite::Adopt(PreparedTemporary& early)
{
    // The change time moves with every change of owner, mode or attributes:
    // equal, the temporary file has what the locked file has.
    const struct stat& then = early.file_;
    const struct stat& now = fileStat_;
    if (VersionOf(now) != VersionOf(then) || now.st_ctim.tv_sec != then.st_ctim.tv_sec ||
        now.st_ctim.tv_nsec != then.st_ctim.tv_nsec || now.st_mode != then.st_mode || now.st_uid != then.st_uid ||
        now.st_gid != then.st_gid || now.st_nlink != 1 || FolderIdentity() != early.folder_)
        return false;
    device_ = static_cast<std::uint64_t>(now.st_dev);
    temp_ = std::move(early.temp_);
    return true;
}

void PendingRewrite::Prepare()
{
    struct stat st {};
    mode_t mode = 0;
    if (file_ >= 0) {
        st = fileStat_;
        device_ = static_cast<std::uint64_t>(st.st_dev);
        // A rename gives every other name of the file the old content: rewrite in place.
        if (st.st_nlink > 1) {
            inPlace_ = true;
            return;
        }
    } else {
        device_ = static_cast<std::uint64_t>(StatFd(folder_).st_dev);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    temp_ = Fd(CreateTemp(folder_, name_, tempName_, 0600));
    if (temp_.get() < 0) {
        if (file_ >= 0 && FolderRefuses(errno)) {
            inPlace_ = true;
            return;
        }
        ThrowSystemError(errno);
    }
    try {
        WriteInSlices(temp_.get(), bytes_, setup_);
        bool keepsEverything = true;
        if (file_ >= 0)
            keepsEverything = TakeMetadataOf(temp_.get(), file_, st);
        else if (::fchmod(temp_.get(), mode) != 0)
            ThrowSystemError(errno);
        if (!keepsEverything) {
            temp_.reset();
            if (!tempName_.empty())
                ::unlinkat(folder_, tempName_.c_str(), 0);
            tempName_.clear();
            inPlace_ = true;
        }
        // The bytes stay in memory until Commit: a folder that refuses the
        // rename (a sticky one) still lets the file be rewritten in place.
    } catch (...) {
        temp_.reset();
        if (!tempName_.empty())
            ::unlinkat(folder_, tempName_.c_str(), 0);
        throw;
    }
}

PendingRewrite::~PendingRewrite()
{
    temp_.reset();
    if (!committed_ && !tempName_.empty())
        ::unlinkat(folder_, tempName_.c_str(), 0);
}

const FileIdentity& PendingRewrite::FolderIdentity()
{
    if (!folderIdentity_)
        folderIdentity_ = IdentityOfFd(folder_);
    return *folderIdentity_;
}

void PendingRewrite::CheckFolder()
{
    CheckStillLeadsTo(native_, FolderIdentity(), name_);
}

std::optional<struct stat> PendingRewrite::NewFileStatus() const
{
    if (inPlace_ || temp_.get() < 0)
        return std::nullopt;
    return StatFd(temp_.get());
}

void PendingRewrite::Commit(const std::optional<FileVersion>& expected)
{
    setup_.Reach(WriteStep::BeforeCommit);
    setup_.ThrowIfAbandoned();
    CheckFolder();
    if (inPlace_) {
        CommitInPlace(expected);
        committed_ = true;
        return;
    }
    struct stat now {};
    if (::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        // Another file under the name (a link swapped in, a file renamed
        // over it) is not the one that was read.
        if (file_ >= 0 && !SameFile(now, fileStat_))
            throw Error(kChangedByAnotherProgram, EAGAIN);
        CheckVersion(now, expected);
    } else if (expected || file_ >= 0) {
        throw Error(kChangedByAnotherProgram, EAGAIN);
    }
    setup_.Reach(WriteStep::BeforeRename);
    // No fsync per file: it costs a disk flush per file, and replacing a file
    // by rename is the ordering the file system already guards; the run makes
    // its file systems durable once at its end.
    std::string named = tempName_;
    if (named.empty())
        named = LinkForReplacing();
    tempName_ = named;  // removed by the destructor unless the rename takes it
    if (::close(temp_.release()) != 0)
        ThrowSystemError(errno);
    if (::renameat(folder_, named.c_str(), folder_, name_.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(folder_, named.c_str(), 0);
        tempName_.clear();
        if (!(file_ >= 0 && FolderRefuses(err)))
            ThrowSystemError(err);
        // A sticky folder lets us write the file but not replace it: in place then.
        CommitInPlace(expected);
    } else {
        renamed_ = true;
    }
    tempName_.clear();
    committed_ = true;
}

// Names the unnamed temporary beside the file, under the one name the lock's
// holder uses. A program killed between that link and the rename leaves its
// whole new content there; the next write-back of the file takes the name
// back. Where something else sits there, a name of its own.
std::string PendingRewrite::LinkForReplacing()
{
    const std::string fixed = ReplacementNameFor(name_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (LinkInto(temp_.get(), folder_, {}, fixed))
            return fixed;
        if (errno != EEXIST)
            ThrowSystemError(errno);
        struct stat left {};
        if (::fstatat(folder_, fixed.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(left.st_mode) ||
            left.st_nlink != 1 || ::unlinkat(folder_, fixed.c_str(), 0) != 0)
            break;
    }
    for (int attempt = 0;; ++attempt) {
        const std::string candidate = TempNameFor(name_);
        if (LinkInto(temp_.get(), folder_, {}, candidate))
            return candidate;
        if (errno != EEXIST || attempt > 16)
            ThrowSystemError(errno);
    }
}

void PendingRewrite::CommitInPlace(const std::optional<FileVersion>& expected)
{
    const struct stat st = StatFd(file_);
    CheckVersion(st, expected);
    struct stat named {};
    if (::fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, st))
        throw Error(kChangedByAnotherProgram, EAGAIN);
    const std::string original = ReadAll(file_);
    std::string target = PathOfFolder(folder_);
    target += (target.ends_with('/') ? "" : "/") + name_;
    RecoveryCopy recovery(setup_.recoveryFolder, std::move(target), VersionOf(st).identity, original, bytes_);
    setup_.Reach(WriteStep::InPlaceBegun);
    try {
        OverwriteFile(file_, bytes_);
    } catch (...) {
        // Put the original back; if that fails too, the recovery copy stays
        // and the next start puts it back.
        OverwriteFile(file_, original);
        recovery.Drop();
        throw;
    }
    recovery.Drop();
}

// ---- Backups ---------------------------------------------------------------

namespace {

// A new file `to` with the bytes and, as far as allowed, the metadata of the
// open file `from`.
CreatedFile CopyOpenFile(int from, const std::u16string& to, const WriteSetup& setup)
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
        WriteAll(out.get(), bytes, 0);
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
        setup.Reach(WriteStep::BackupLinked);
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
    CopyOpenFile(in.get(), to, WriteSetup{});
}

CreatedFile CopyToNewFile(const FileLock& from, const std::u16string& to)
{
    return CopyOpenFile(from.fd_.get(), to, from.setup_);
}

void CreatedFile::Remove() const
{
    struct stat st {};
    if (::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && VersionOf(st).identity == identity_)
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

void WriteFileReplacing(const std::u16string& path, std::string_view bytes, const WriteSetup& setup)
{
    PendingRewrite(path, std::string(bytes), setup).Commit(std::nullopt);
}

}  // namespace sorvane
