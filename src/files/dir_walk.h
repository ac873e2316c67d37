#pragma once
// The one walk of a folder tree in the program: the file list's folder add and
// the advanced file search both list folders through it, so they agree on
// order, links, loops and names.
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane {

// A non-folder entry met by the walk: a file, a link to a file, a dangling
// link, a pipe or a device. Valid only during the visitor's call.
class DirWalkFile {
public:
    // The walked folder's path as given, one "/" (not doubled) and the name.
    const std::u16string& path() const { return path_; }
    // The entry's own name, the tail of path().
    std::u16string_view name() const { return std::u16string_view(path_).substr(nameStart_); }
    // The size the file system records for the entry, following a link to
    // its target without opening the file; -1 when it cannot be found (a
    // dangling link, or an entry removed since it was listed).
    std::int64_t Size() const;

private:
    friend class DirWalker;
    DirWalkFile(const std::u16string& path, std::size_t nameStart, int folderFd, const char* nativeName)
        : path_(path), nameStart_(nameStart), folderFd_(folderFd), nativeName_(nativeName)
    {
    }

    const std::u16string& path_;
    std::size_t nameStart_;
    int folderFd_;
    const char* nativeName_;
};

class DirWalkVisitor {
public:
    virtual ~DirWalkVisitor() = default;
    // Asked before every entry after "." and ".."; true ends the walk there.
    virtual bool ShouldStop() { return false; }
    virtual void OnFile(const DirWalkFile& file) = 0;
    // After ShouldStop said true: called once for every folder that was open
    // at that moment, the innermost first and the start folder (depth 0) last.
    virtual void OnInterrupted(int depth) { (void)depth; }
};

// Walks `folder` (a path as the program keeps it: UTF-16, with bytes that are
// not UTF-8 carried as escapes) and hands each non-folder entry to `visitor`
// in the order the file system lists them. With `includeSubfolders` every
// subfolder is walked where its entry is met, before the parent's later
// entries. Hidden entries are included. Folders reached through symbolic
// links are walked too, but no folder twice in one walk (same device and
// inode), so link loops and bind-mount loops end. A folder that cannot be
// opened or read, or vanishes meanwhile, contributes what was listed so far
// and nothing more, silently. An empty `folder` names the root folder.
// Returns false when the visitor stopped the walk.
bool WalkDir(std::u16string_view folder, bool includeSubfolders, DirWalkVisitor& visitor);

// The size of the file at `path` as its folder entry records it, following
// links; -1 when it cannot be found.
std::int64_t FileSizeOf(std::u16string_view path);

}  // namespace sorvane
