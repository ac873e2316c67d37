/*
 * Finds and prepares the folders this user's files live in: data bases taken from the environment
 * or the password entry, a write probe, creation of a folder chain, and a walk that opens a folder
 * only when each step on the way is owned by this user or root and not open to others' writes.
 * OpenOwnFolder feeds HoldRuntimeLock, which takes a shared lock on a file in the runtime folder
 * or a fallback folder, while LockFileHold waits for an exclusive lock on a lock file.
 */
#include "platform/folders.h"

#include "platform/error.h"
#include "platform/text.h"

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

bool CanCreateFileIn(const std::u16string& folder, const std::u16string& probeName)
{
    std::u16string probe = folder;
    if (probe.empty() || probe.back() != u'/')
        probe.push_back(u'/');
    const std::string native = ToNativePath(probe + probeName);
    // O_EXCL makes an existing probe name fail like any other open error, so false can also mean
    // the name was taken.
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(native.c_str());
    return true;
}

std::u16string UserDataBase()
{
    // XDG_DATA_HOME counts only when absolute; otherwise HOME, then the password entry's home, and
    // with neither the result is empty.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return FromNativePath(xdg);
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home)
        return {};
    return FromNativePath(home) + u"/.local/share";
}

std::u16string AccountDataBase()
{
    // Uses the effective user's password entry alone, ignoring HOME and XDG_DATA_HOME.
    const passwd* pw = ::getpwuid(::geteuid());
    if (!pw || !pw->pw_dir || *pw->pw_dir != '/')
        return {};
    return FromNativePath(pw->pw_dir) + u"/.local/share";
}

namespace {

bool TrustedOwner(const struct stat& st)
{
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// Why a folder on the way cannot be trusted; empty when it can.
std::string Untrusted(const struct stat& st)
{
    if (!TrustedOwner(st))
        return "another user owns it";
    const bool sticky = (st.st_mode & S_ISVTX) != 0;
    // The sticky bit excuses write access for others, since they then cannot remove or rename
    // entries they do not own.
    if ((st.st_mode & S_IWOTH) && !sticky)
        return "everyone may change it";
    // A group of one's own (the usual per-user group) may write one's folders.
    if ((st.st_mode & S_IWGRP) && !sticky && !(st.st_uid == ::geteuid() && st.st_gid == ::getegid()))
        return "its group may change it";
    return {};
}

}  // namespace

fd_detail::Fd OpenOwnFolder(const std::u16string& folder, bool create)
{
    const std::string native = ToNativePath(folder);
    const auto refuse = [&native](const std::string& where, const std::string& why, int code) {
        std::string text = "The folder " + native + " cannot hold this user's files: ";
        text += where.empty() || where == native ? why : where + ": " + why;
        return Error(text, code);
    };
    if (!native.starts_with('/'))
        throw refuse({}, "it is not an absolute path", EINVAL);
    fd_detail::Fd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0)
        throw refuse({}, SystemMessage(errno), errno);
    std::string reached;
    std::size_t at = 1;
    // Each component is opened relative to the last opened folder with O_NOFOLLOW, so no step is
    // looked up again from the full path.
    while (at < native.size()) {
        const std::size_t slash = std::min(native.find('/', at), native.size());
        const std::string name = native.substr(at, slash - at);
        at = slash + 1;
        if (name.empty() || name == ".")
            continue;
        reached += "/" + name;
        fd_detail::Fd next(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        // Only a missing component is created, with mode 0700; EEXIST from a concurrent creator is
        // accepted and the name opened again.
        if (next.get() < 0 && errno == ENOENT && create && name != "..") {
            if (::mkdirat(current.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
                throw refuse(reached, SystemMessage(errno), errno);
            next.reset(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        }
        if (next.get() < 0)
            throw refuse(reached, SystemMessage(errno), errno);
        struct stat st {};
        if (::fstat(next.get(), &st) != 0)
            throw refuse(reached, SystemMessage(errno), errno);
        // A link is followed only when this user or root owns it; its target, opened from the same
        // folder, is then checked like any other step.
        if (S_ISLNK(st.st_mode)) {
            if (!TrustedOwner(st))
                throw refuse(reached, "it is a symbolic link that another user owns", EPERM);
            // The link's target, reached from the same folder.
            next.reset(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (next.get() < 0 || ::fstat(next.get(), &st) != 0)
                throw refuse(reached, SystemMessage(errno), errno);
        }
        if (!S_ISDIR(st.st_mode))
            throw refuse(reached, "it is not a folder", ENOTDIR);
        if (const std::string why = Untrusted(st); !why.empty())
            throw refuse(reached, why, EPERM);
        current = std::move(next);
    }
    struct stat st {};
    if (::fstat(current.get(), &st) != 0)
        throw refuse({}, SystemMessage(errno), errno);
    // The last folder must belong to the effective user itself; root ownership, allowed on the
    // way, is not enough here.
    if (st.st_uid != ::geteuid())
        throw refuse({}, "it is not this user's own", EPERM);
    // The walk held O_PATH descriptors; the result is reopened through "." as a read-only
    // directory descriptor.
    fd_detail::Fd opened(::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0)
        throw refuse({}, SystemMessage(errno), errno);
    return opened;
}

void CreateFolderPath(const std::u16string& folder, unsigned mode)
{
    const std::string native = ToNativePath(folder);
    // Makes each ancestor, then the folder itself; no failure at any step, EEXIST or otherwise, is
    // reported.
    for (size_t slash = native.find('/', 1); slash != std::string::npos; slash = native.find('/', slash + 1))
        ::mkdir(native.substr(0, slash).c_str(), static_cast<mode_t>(mode));
    ::mkdir(native.c_str(), static_cast<mode_t>(mode));
}

LockFileHold::LockFileHold(const std::u16string& lockPath)
{
    fd_.reset(::open(ToNativePath(lockPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd_.get() < 0)
        ThrowSystemError(errno);
    // Blocks until the exclusive lock is granted, retrying after signals; the lock lasts while fd_
    // stays open.
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            ThrowSystemError(errno);
    }
}

void HoldRuntimeLock(const std::u16string& name, const std::u16string& fallbackFolder)
{
    fd_detail::Fd folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is used only when it passes OpenOwnFolder without creation; otherwise the
    // fallback is opened and made if missing, and any failure returns with no lock held.
    try {
        if (runtime && *runtime)
            folder = OpenOwnFolder(FromNativePath(runtime), false);
    } catch (const Error&) {
        // Not this user's own: the fallback below.
    }
    try {
        if (folder.get() < 0 && !fallbackFolder.empty())
            folder = OpenOwnFolder(fallbackFolder, true);
    } catch (const Error&) {
        return;
    }
    if (folder.get() < 0)
        return;
    // Never through a link, and never a file someone else made for us to open.
    const int fd = ::openat(folder.get(), ToNativePath(name).c_str(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // O_NONBLOCK keeps the open from waiting when the name is a FIFO; the check below then drops
    // anything not a regular file owned by this user.
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    // The descriptor stays open until the process ends; a shared lock lets every instance hold it.
    ::flock(fd, LOCK_SH | LOCK_NB);
}

}  // namespace sorvane
