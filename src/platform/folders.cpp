#include "platform/folders.h"

#include "platform/error.h"
#include "platform/text.h"

#include <cerrno>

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
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(native.c_str());
    return true;
}

std::u16string UserDataBase()
{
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

void CreateFolderPath(const std::u16string& folder, unsigned mode)
{
    const std::string native = ToNativePath(folder);
    for (size_t slash = native.find('/', 1); slash != std::string::npos; slash = native.find('/', slash + 1))
        ::mkdir(native.substr(0, slash).c_str(), static_cast<mode_t>(mode));
    ::mkdir(native.c_str(), static_cast<mode_t>(mode));
}

LockFileHold::LockFileHold(const std::u16string& lockPath)
{
    fd_.reset(::open(ToNativePath(lockPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd_.get() < 0)
        ThrowSystemError(errno);
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            ThrowSystemError(errno);
    }
}

void HoldRuntimeLock(const std::u16string& name, const std::u16string& fallbackFolder)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && *runtime) {
        folder = runtime;
    } else {
        if (fallbackFolder.empty())
            return;
        CreateFolderPath(fallbackFolder, 0700);
        folder = ToNativePath(fallbackFolder);
    }
    // Never through a link, and never a file someone else made for us to
    // open: in a folder others can write, either could point anywhere.
    const int fd = ::open((folder + "/" + ToNativePath(name)).c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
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
