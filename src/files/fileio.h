#pragma once
// Files on disk. Paths are the program's UTF-16 texts, converted to the
// file system's bytes with ToNativePath. Every failure throws Error with the
// system's message.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sorvane {

enum class PathKind { Missing, File, Folder };

// What a path names, following symbolic links. Anything that exists and is
// not a folder (a device or pipe too) counts as a file. The empty text and
// texts holding a zero character name nothing; the functions below that open
// such a path fail with "No such file or directory".
PathKind KindOf(const std::u16string& path);

bool IsExistingFile(const std::u16string& path);
bool IsExistingFolder(const std::u16string& path);

// Which file a path names (device and inode), following symbolic links: tells
// when two names reach the same file, or a folder was met before.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
// Nothing when the path names no file.
std::optional<FileIdentity> IdentityOf(const std::u16string& path);

// The whole content of a file, read in one pass.
std::string ReadFileBytes(const std::u16string& path);

// The first up to `count` bytes of a file.
std::string ReadFileHead(const std::u16string& path, size_t count);

// Creates or truncates a file and writes the bytes (list files and other
// files the user names in a save dialog).
void WriteNewFile(const std::u16string& path, std::string_view bytes);

// Appends bytes to a file, creating it when missing; `header` goes first when
// the file is new or empty. The file is locked exclusively for the write, so a
// concurrent writer that locks too fails (EBUSY) instead of interleaving.
// Returns the file's length before and after the append, and which file it was.
struct Appended {
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    FileIdentity file;
};
Appended AppendExclusive(const std::u16string& path, std::string_view header, std::string_view bytes);

// Under the same lock: cuts the file to `newLength` when its length is still
// `length`. Failures are passed over.
void CutBackIfLength(const std::u16string& path, std::uint64_t length, std::uint64_t newLength);

// Removes a file; false when it could not be removed.
bool RemoveFile(const std::u16string& path);

// The folder of the running executable, without a trailing separator.
std::u16string ExecutableFolder();
// The full path of the running executable.
std::u16string ExecutablePath();

}  // namespace sorvane
