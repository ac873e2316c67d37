#include "files/safe_path.h"

#include "files/file_steps.h"

#include "text/error.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

namespace sorvane {
namespace {

using namespace file_detail;


Fd OpenOrThrow(int at, const char* name, int flags)
{
    Fd fd(::openat(at, name, flags | O_CLOEXEC));
    if (fd.get() < 0)
        ThrowSystemError(errno);
    return fd;
}

class Walker {
public:
    PathInFolder Walk(int start, std::string_view path, bool followLast)
    {
        Fd current = OpenOrThrow(path.starts_with('/') ? AT_FDCWD : start, path.starts_with('/') ? "/" : ".",
                                 O_PATH | O_DIRECTORY);
        const std::vector<std::string_view> parts = PathComponents(path);
        if (parts.empty())
            return {std::move(current), "."};
        for (std::size_t i = 0; i != parts.size(); ++i) {
            const std::string name(parts[i]);
            const bool last = i + 1 == parts.size();
            if (last && (!followLast || name == ".."))
                return {std::move(current), name};
            if (name == "..") {
                current = OpenOrThrow(current.get(), "..", O_PATH | O_DIRECTORY);
                continue;
            }
            Fd object(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (object.get() < 0) {
                if (last && errno == ENOENT)
                    return {std::move(current), name};
                ThrowSystemError(errno);
            }
            const struct stat st = StatFd(object.get());
            if (S_ISLNK(st.st_mode)) {
                PathInFolder reached = Follow(current.get(), object.get(), st);
                if (last)
                    return reached;
                current = OpenOrThrow(reached.folder.get(), reached.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW);
                continue;
            }
            if (last)
                return {std::move(current), name};
            if (!S_ISDIR(st.st_mode))
                ThrowSystemError(ENOTDIR);
            current = std::move(object);
        }
        return {std::move(current), "."};  // not reached: the last part returns
    }

private:
    // Where the link `linkFd` in `folder` leads, if the rule lets it be followed.
    PathInFolder Follow(int folder, int linkFd, const struct stat& link)
    {
        if (++links_ > kMaxLinks)
            ThrowSystemError(ELOOP);
        PathInFolder reached = Walk(folder, ReadLinkAt(linkFd), true);
        if (link.st_uid == ::geteuid())
            return reached;
        // Someone else's link: followed only where its owner owns the folder
        // and the file it leads to, so it cannot lend anyone else's file a
        // name in a folder we act in. A target that does not exist cannot
        // show an owner, and is refused as well.
        struct stat target {};
        if (StatFd(folder).st_uid != link.st_uid ||
            ::fstatat(reached.folder.get(), reached.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 ||
            target.st_uid != link.st_uid)
            throw Error(kLinkOfAnotherUser, EACCES);
        return reached;
    }

    int links_ = 0;
};

// The common case, a path without links, in one call: the kernel refuses any
// link on the way, and only then is the path walked a component at a time.
std::optional<PathInFolder> ResolveWithoutLinks(const std::string& native, bool followLast)
{
    const auto slash = native.rfind('/');
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    Fd folder(OpenWithoutLinks(folderPath, O_PATH | O_DIRECTORY));
    if (folder.get() < 0)
        return std::nullopt;
    if (followLast) {
        struct stat st {};
        if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return std::nullopt;
    }
    return PathInFolder{std::move(folder), name};
}

}  // namespace

int OpenWithoutLinks(const std::string& native, int flags)
{
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, native.c_str(), &how, sizeof how));
    if (fd >= 0)
        return fd;
    // A link on the way (ELOOP), or a kernel without openat2 or one that
    // refuses it here: the walk decides.
    if (errno == ELOOP || errno == ENOSYS || errno == EPERM || errno == EINVAL)
        return -1;
    ThrowSystemError(errno);
}

PathInFolder ResolvePath(const std::string& native, bool followLast)
{
    if (native.empty())
        ThrowSystemError(ENOENT);
    if (std::optional<PathInFolder> direct = ResolveWithoutLinks(native, followLast))
        return std::move(*direct);
    return Walker().Walk(AT_FDCWD, native, followLast);
}

FileIdentity IdentityOfFd(int fd)
{
    const struct stat st = StatFd(fd);
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace sorvane
