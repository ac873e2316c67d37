#include "app/data_folder.h"

#include "platform/text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {
namespace {

std::u16string WithSeparator(std::u16string folder)
{
    if (folder.empty() || folder.back() != u'/')
        folder.push_back(u'/');
    return folder;
}

// Creates every missing folder of an absolute path; failures are passed over.
void CreateFolders(const std::u16string& folder)
{
    const std::string native = ToNativePath(folder);
    for (size_t slash = native.find('/', 1); slash != std::string::npos; slash = native.find('/', slash + 1))
        ::mkdir(native.substr(0, slash).c_str(), 0777);
    ::mkdir(native.c_str(), 0777);
}

}  // namespace

bool IsFolderWritable(const std::u16string& folder)
{
    const std::string probe = ToNativePath(WithSeparator(folder) + u"chk.tmp");
    const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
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

std::u16string ChooseDataFolder(const std::u16string& exeFolder, const std::u16string& companyName,
                                const std::u16string& productName)
{
    if (!exeFolder.empty() && IsFolderWritable(exeFolder))
        return WithSeparator(exeFolder);
    const std::u16string base = UserDataBase();
    // Unlike a roaming profile folder, the XDG base may not exist yet on a fresh account.
    if (!base.empty())
        CreateFolders(base);
    const std::u16string company = base + u"/" + companyName;
    const std::u16string product = company + u"/" + productName;
    ::mkdir(ToNativePath(company).c_str(), 0777);
    ::mkdir(ToNativePath(product).c_str(), 0777);
    return product + u"/";
}

}  // namespace sorvane
