/*
 * Finds the per-user data folders, decides whether a folder may hold this user's own files, and
 * takes lock files. OpenOwnFolder walks an absolute path one component at a time from an O_PATH
 * descriptor of the root, opening each name with O_NOFOLLOW. A link's target, read through its
 * descriptor, is put in front of the components still to walk and checked by the same rules.
 * Untrusted judges each folder on the way, using TrustedOwner and OthersMayWrite. HoldRuntimeLock
 * gets its folder from OpenOwnFolder, trying XDG_RUNTIME_DIR and then each fallback in turn, and
 * leaves its lock's descriptor open for the rest of the process.
 */
#include "files/folders.h"

#include "files/file_steps.h"
#include "text/error.h"
#include "text/text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <string_view>
#include <vector>

namespace sorvane {

bool CanCreateFileIn(const std::u16string& folder, const std::u16string& probeName)
{
    std::u16string probe = folder;
    // Adds a slash only when one is missing: "/home/u" and "/home/u/" both give "/home/u/" before
    // the name. An empty folder gives "/".
    if (probe.empty() || probe.back() != u'/')
        probe.push_back(u'/');
    const std::string native = ToNativePath(probe + probeName);
    // O_EXCL makes the open fail when the name already exists, so the unlink below only removes a
    // file this call created.
    if (Fd(::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)).get() < 0)
        return false;
    ::unlink(native.c_str());
    return true;
}

std::u16string UserDataBase()
{
    // Only an absolute XDG_DATA_HOME is used; a relative or empty value falls through to HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return FromNativePath(xdg);
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // Uses the real user id, while AccountDataBase uses the effective one.
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home)
        return {};
    return FromNativePath(home) + u"/.local/share";
}

std::u16string AccountDataBase()
{
    const passwd* pw = ::getpwuid(::geteuid());
    if (!pw || !pw->pw_dir || *pw->pw_dir != '/')
        return {};
    return FromNativePath(pw->pw_dir) + u"/.local/share";
}

std::vector<std::u16string> PerUserDataBases()
{
    std::vector<std::u16string> bases;
    // The same folder can appear twice when both functions give one path; only empty entries are
    // dropped.
    for (std::u16string base : {UserDataBase(), AccountDataBase()})
        if (!base.empty())
            bases.push_back(std::move(base));
    return bases;
}

namespace {

bool TrustedOwner(const struct stat& st)
{
    // Root-owned entries count as trusted, so system folders such as / and /home pass.
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// Whether the folder's group is its owner's own: the owner's primary group,
// naming no other member (the usual per-user group).
bool OwnersGroup(const struct stat& st)
{
    const passwd* pw = ::getpwuid(st.st_uid);
    if (!pw || pw->pw_gid != st.st_gid)
        return false;
    const group* g = ::getgrgid(st.st_gid);
    return g && (!g->gr_mem || !g->gr_mem[0]);
}

}  // namespace

bool OthersMayWrite(const struct stat& folder)
{
    // Example: mode 0775 on a group whose only user is the owner (as primary group) is not open to
    // others; 0775 on a group that lists members is.
    return (folder.st_mode & S_IWOTH) || ((folder.st_mode & S_IWGRP) && !OwnersGroup(folder));
}

namespace {

// Why a folder on the way cannot be trusted; empty when it can. A sticky
// folder on the way (as /tmp) keeps others from renaming what is not theirs
// in it; the last folder is written in, so it may be open to no one else.
std::string Untrusted(const struct stat& st, bool last)
{
    if (!TrustedOwner(st))
        return "another user owns it";
    // A sticky folder skips the write checks only when it is not the last one, and its owner is
    // still checked first.
    if ((st.st_mode & S_ISVTX) && !last)
        return {};
    if (st.st_mode & S_IWOTH)
        return "everyone may change it";
    if (OthersMayWrite(st))
        return "its group may change it";
    return {};
}

}  // namespace

Fd OpenOwnFolder(const std::u16string& folder, bool create)
{
    const std::string native = ToNativePath(folder);
    const auto refuse = [&native](const std::string& where, const std::string& why, int code) {
        std::string text = "The folder " + native + " cannot hold this user's files: ";
        text += where.empty() || where == native ? why : where + ": " + why;
        return Error(text, code);
    };
    if (!native.starts_with('/'))
        throw refuse({}, "it is not an absolute path", EINVAL);
    // The components still to walk, the next at the front; a link's target
    // goes in front of what followed the link, walked by the same rule.
    std::deque<std::string> parts;
    const auto push = [&parts](std::string_view path) {
        const std::vector<std::string_view> names = file_detail::PathComponents(path);
        parts.insert(parts.begin(), names.begin(), names.end());
    };
    push(native);
    const auto openRoot = [&]() {
        Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (root.get() < 0)
            throw refuse({}, SystemMessage(errno), errno);
        return root;
    };
    Fd current = openRoot();
    std::string reached;
    int links = 0;
    while (!parts.empty()) {
        const std::string name = std::move(parts.front());
        parts.pop_front();
        reached += "/" + name;
        // With O_PATH and O_NOFOLLOW a symbolic link is opened as itself, so fstat below reports
        // S_ISLNK instead of its target.
        Fd next(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        // Creates only a missing name, never "..". EEXIST is tolerated for a folder made meanwhile
        // by someone else, since the reopen is then checked like any other entry.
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
        if (S_ISLNK(st.st_mode)) {
            if (!TrustedOwner(st))
                throw refuse(reached, "it is a symbolic link that another user owns", EPERM);
            // The count covers the whole walk, so a cycle of links ends with ELOOP.
            if (++links > file_detail::kMaxLinks)
                throw refuse(reached, SystemMessage(ELOOP), ELOOP);
            std::string to;
            try {
                to = file_detail::ReadLinkAt(next.get());
            } catch (const Error& e) {
                throw refuse(reached, e.what(), e.code());
            }
            push(to);
            // An absolute target restarts at the root; a relative one resolves from the folder
            // that holds the link.
            if (to.starts_with('/'))
                current = openRoot();
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            throw refuse(reached, "it is not a folder", ENOTDIR);
        if (const std::string why = Untrusted(st, parts.empty()); !why.empty())
            throw refuse(reached, why, EPERM);
        current = std::move(next);
    }
    struct stat st {};
    if (::fstat(current.get(), &st) != 0)
        throw refuse({}, SystemMessage(errno), errno);
    // The walk lets root's folders through, but the folder finally reached must be this user's
    // own.
    if (st.st_uid != ::geteuid())
        throw refuse({}, "it is not this user's own", EPERM);
    // An O_PATH descriptor cannot list entries, so "." is reopened as a real folder descriptor.
    Fd opened(::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0)
        throw refuse({}, SystemMessage(errno), errno);
    return opened;
}

void CreateFolderPath(const std::u16string& folder, unsigned mode)
{
    const std::string native = ToNativePath(folder);
    // The search starts at 1 to skip the leading slash. Example: "/a/b/c" makes "/a", "/a/b", then
    // "/a/b/c".
    for (size_t slash = native.find('/', 1); slash != std::string::npos; slash = native.find('/', slash + 1))
        ::mkdir(native.substr(0, slash).c_str(), static_cast<mode_t>(mode));
    ::mkdir(native.c_str(), static_cast<mode_t>(mode));
}

LockFileHold::LockFileHold(const std::u16string& lockPath)
{
    fd_.reset(::open(ToNativePath(lockPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd_.get() < 0)
        ThrowSystemError(errno);
    // Blocks until the lock is free, retrying only when a signal interrupts the wait.
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            ThrowSystemError(errno);
    }
}

void HoldRuntimeLock(const std::u16string& name, const std::vector<std::u16string>& fallbackFolders)
{
    Fd folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    try {
        if (runtime && *runtime)
            folder = OpenOwnFolder(FromNativePath(runtime), false);
    } catch (const Error&) {
        // Not this user's own: a fallback below.
    }
    for (const std::u16string& fallback : fallbackFolders) {
        // Once a folder is open, the remaining fallbacks are skipped.
        if (folder.get() >= 0 || fallback.empty())
            continue;
        try {
            folder = OpenOwnFolder(fallback, true);
        } catch (const Error&) {
            // Not this user's own either: the next.
        }
    }
    if (folder.get() < 0)
        return;
    // Never through a link, and never a file someone else made for us to open.
    Fd lock(::openat(folder.get(), ToNativePath(name).c_str(),
                     O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        return;
    struct stat st {};
    // O_NONBLOCK keeps an open of a FIFO from hanging. A name that is not a regular file of this
    // user's gets no lock.
    if (::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return;
    // A shared lock lets every instance hold it; the descriptor stays open
    // until the process ends, which releases it.
    ::flock(lock.get(), LOCK_SH | LOCK_NB);
    // Released so the descriptor is not closed when `lock` goes out of scope; flock's result is
    // not checked.
    lock.release();
}

}  // namespace sorvane
