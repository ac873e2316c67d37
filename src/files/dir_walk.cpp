#include "files/dir_walk.h"

#include "files/fd.h"
#include "text/text.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <unordered_set>
#include <vector>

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

// The listing's own type saves a stat per entry; only links and file systems
// that do not fill it in need one. A link counts as what it points to, and a
// dangling one as a file.
bool IsFolder(int folderFd, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_DIR:
        return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st {};
        return ::fstatat(folderFd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    default:
        return false;
    }
}

}  // namespace

std::int64_t DirWalkFile::Size() const
{
    struct stat st {};
    if (::fstatat(folderFd_, nativeName_, &st, 0) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// The walk keeps its open folders on a stack of its own rather than the call
// stack, so a very deep tree cannot overflow a worker thread's stack; its
// depth is bounded only by the descriptors the process may hold, and folders
// past that limit are skipped like unreadable ones.
class DirWalker {
public:
    DirWalker(bool includeSubfolders, DirWalkVisitor& visitor)
        : includeSubfolders_(includeSubfolders), visitor_(visitor)
    {
    }

    DirWalker(const DirWalker&) = delete;
    DirWalker& operator=(const DirWalker&) = delete;

    // `prefix` is the folder's path followed by "/".
    bool Run(Fd folder, std::u16string prefix)
    {
        path_ = std::move(prefix);
        Enter(std::move(folder));
        while (!open_.empty()) {
            const Level level{open_.back().dir.get(), open_.back().prefixLength};
            path_.resize(level.prefixLength);
            // A read error ends this folder's listing like its end does; what
            // was listed so far stays delivered.
            const dirent* entry = ::readdir(level.dir);
            if (!entry) {
                open_.pop_back();
                continue;
            }
            if (IsDotOrDotDot(entry->d_name))
                continue;
            if (visitor_.ShouldStop()) {
                Interrupt();
                return false;
            }
            Visit(level, *entry);
        }
        return true;
    }

private:
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    struct OpenFolder {
        std::unique_ptr<DIR, CloseDir> dir;
        std::size_t prefixLength;
    };
    struct Level {
        DIR* dir;
        std::size_t prefixLength;
    };

    void Visit(const Level& level, const dirent& entry)
    {
        const int folderFd = ::dirfd(level.dir);
        if (!IsFolder(folderFd, entry)) {
            AppendName(path_, entry.d_name);
            visitor_.OnFile(DirWalkFile(path_, level.prefixLength, folderFd, entry.d_name));
            return;
        }
        if (!includeSubfolders_)
            return;
        // Opening relative to the parent keeps the kernel from walking the
        // whole path again for every folder, and works past PATH_MAX too.
        Fd child(::openat(folderFd, entry.d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
        if (child.get() < 0)
            return;
        AppendName(path_, entry.d_name);
        path_.push_back(u'/');
        Enter(std::move(child));
    }

    void Enter(Fd folder)
    {
        // Every folder is checked, not only those behind links: a bind mount
        // can loop as well as a link can.
        struct stat st {};
        if (::fstat(folder.get(), &st) != 0 || !walked_.insert({st.st_dev, st.st_ino}).second)
            return;
        DIR* dir = ::fdopendir(folder.get());
        if (!dir)
            return;
        folder.release();  // the listing owns it now
        open_.push_back({std::unique_ptr<DIR, CloseDir>(dir), path_.size()});
    }

    void Interrupt()
    {
        for (int depth = static_cast<int>(open_.size()) - 1; depth >= 0; --depth) {
            open_.pop_back();
            visitor_.OnInterrupted(depth);
        }
    }

    bool includeSubfolders_;
    DirWalkVisitor& visitor_;
    std::u16string path_;
    std::vector<OpenFolder> open_;
    std::unordered_set<FolderId, FolderIdHash> walked_;
};

bool WalkDir(std::u16string_view folder, bool includeSubfolders, DirWalkVisitor& visitor)
{
    const bool endsWithSeparator = !folder.empty() && folder.back() == u'/';
    // The folder is opened as "folder/": that follows a link to a folder and
    // refuses a file.
    std::string native = ToNativePath(folder);
    if (native.find('\0') != std::string::npos)
        return true;
    if (!endsWithSeparator)
        native.push_back('/');
    Fd fd(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return true;
    std::u16string prefix(folder);
    if (!endsWithSeparator)
        prefix.push_back(u'/');
    return DirWalker(includeSubfolders, visitor).Run(std::move(fd), std::move(prefix));
}

std::int64_t FileSizeOf(std::u16string_view path)
{
    const std::string native = ToNativePath(path);
    struct stat st {};
    if (native.empty() || native.find('\0') != std::string::npos || ::stat(native.c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

}  // namespace sorvane
