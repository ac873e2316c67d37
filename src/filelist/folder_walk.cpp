#include "filelist/folder_walk.h"

#include "platform/text.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_set>

namespace sorvane {
namespace {

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const noexcept
    {
        return std::hash<ino_t>{}(id.inode) * 31u + std::hash<dev_t>{}(id.device);
    }
};

// Names are nearly always ASCII; decoding those byte by byte saves a
// temporary string per entry on trees of a hundred thousand files.
void AppendName(std::u16string& out, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(name[i]) >= 0x80) {
            out += FromNativePath(std::string_view(name + i, length - i));
            return;
        }
        out.push_back(static_cast<char16_t>(name[i]));
    }
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class Walker {
public:
    Walker(bool withSubfolders, std::vector<std::u16string>& out) : withSubfolders_(withSubfolders), out_(out) {}

    // Takes ownership of `fd`. `prefix` is the folder's path followed by the
    // separator; it is used as scratch space and restored before returning.
    void Walk(int fd, std::u16string& prefix)
    {
        // Every folder is checked, not only those behind links: a bind mount
        // can loop as well as a link can.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !walked_.insert({st.st_dev, st.st_ino}).second) {
            ::close(fd);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        const std::size_t prefixLength = prefix.size();
        // A read error ends this folder's listing like its end does; what was
        // listed so far stays collected.
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (IsDotOrDotDot(name))
                continue;
            if (!IsFolder(dir, *entry)) {
                AppendName(prefix, name);
                out_.push_back(prefix);
                prefix.resize(prefixLength);
                continue;
            }
            if (!withSubfolders_)
                continue;
            // Opening relative to the parent keeps the kernel from walking the
            // whole path again for every folder, and works below PATH_MAX too.
            // The listing stays open meanwhile, so a tree deeper than the
            // descriptor limit loses its deepest folders like unreadable ones.
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
            if (child < 0)
                continue;
            AppendName(prefix, name);
            prefix.push_back(u'/');
            Walk(child, prefix);
            prefix.resize(prefixLength);
        }
        ::closedir(dir);
    }

private:
    // The listing's own type saves a stat per entry; only links and file
    // systems that do not fill it in need one. A link counts as what it
    // points to, and a dangling one as a file.
    static bool IsFolder(DIR* dir, const dirent& entry)
    {
        switch (entry.d_type) {
        case DT_DIR:
            return true;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat st {};
            return ::fstatat(::dirfd(dir), entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        default:
            return false;
        }
    }

    bool withSubfolders_;
    std::vector<std::u16string>& out_;
    std::unordered_set<FolderId, FolderIdHash> walked_;
};

}  // namespace

void AddAllFilesInDir(const std::u16string& dirName, bool altklasorlerdahil,
                      std::vector<std::u16string>& collectedFiles)
{
    const bool endsWithSeparator = !dirName.empty() && dirName.back() == u'/';
    // The folder is opened as "dirName/": that follows a link to a folder and
    // refuses a file, which is what listing "dirName/*" does.
    std::string native = ToNativePath(dirName);
    if (native.find('\0') != std::string::npos)
        return;
    if (!endsWithSeparator)
        native.push_back('/');
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    std::u16string prefix = dirName;
    if (!endsWithSeparator)
        prefix.push_back(u'/');
    Walker(altklasorlerdahil, collectedFiles).Walk(fd, prefix);
}

}  // namespace sorvane
