#pragma once
// Rewriting a user's file so that it is always either exactly the old or
// exactly the new content, whatever fails and whoever kills the program, and
// keeps everything it had: owner, mode, extended attributes (ACLs among
// them), every hard link's view of it, a symbolic link staying a link.
#include "platform/fileio.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// What tells one version of a file from another.
struct FileVersion {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileVersion&) const = default;
};

// An exclusive advisory lock on the regular file a path names (through
// links), held while the object lives (a byte-range lock of the open file,
// apart from the whole-file locks of the log). Runs of this program serialise on it
// per file; other programs are caught by comparing versions before a write.
class FileLock {
public:
    // Opens the file without blocking on pipes or devices: anything but a
    // regular file fails ("Not a regular file"). Waits up to `patience` for
    // another holder, then fails with EBUSY. When the path names another file
    // once the lock is held (the holder replaced it), the new file is locked.
    FileLock(const std::u16string& path, std::chrono::milliseconds patience);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    FileVersion Version() const;
    // The whole content of the locked file.
    std::string Read() const;

private:
    int fd_ = -1;
};

// The bytes of a regular file and the version they were read from. Pipes,
// devices, sockets and folders fail without being read.
struct FileContent {
    std::string bytes;
    FileVersion version;
};
FileContent ReadRegularFile(const std::u16string& path);

// New content prepared for a file, put in place only by Commit. Prepared
// where it can keep everything the file has: an unnamed temporary file in
// the file's folder with its owner, mode and extended attributes, renamed
// over it on Commit. Where a rename would lose something (several hard
// links, an owner or group this user cannot give, attributes the temporary
// file cannot take, a folder that refuses new files or the rename), Commit
// rewrites the file in place instead, behind a recovery copy in the recovery
// folder that the next start puts back if the rewrite was cut short.
class PendingRewrite {
public:
    PendingRewrite(const std::u16string& path, std::string bytes);
    ~PendingRewrite();  // an uncommitted preparation leaves nothing behind
    PendingRewrite(const PendingRewrite&) = delete;
    PendingRewrite& operator=(const PendingRewrite&) = delete;

    // Puts the new content in place. With `expected`, a file whose version is
    // no longer that one (another program wrote it) fails with "The file was
    // changed by another program" and is left as it is.
    void Commit(const std::optional<FileVersion>& expected);

    // The file that was (or will be) rewritten, after links.
    const std::string& Target() const { return target_; }

private:
    void CommitInPlace(const std::optional<FileVersion>& expected);

    std::string target_;
    std::string bytes_;
    bool exists_ = false;
    bool inPlace_ = false;
    bool committed_ = false;
    int tempFd_ = -1;
    std::string tempName_;  // empty for an unnamed temporary file
};

// Where in-place rewrites keep their recovery copies (the program's data
// folder); empty means the system's temporary folder for this user.
void SetRecoveryFolder(const std::u16string& folder);
std::u16string RecoveryFolder();

// Puts back the originals of in-place rewrites that were cut short, as the
// recovery copies left in the recovery folder hold them.
struct RecoveryReport {
    std::vector<std::u16string> restored;
    std::vector<std::u16string> failed;  // "path: reason"
};
RecoveryReport RecoverInterruptedRewrites();

// A new file `to` holding the content and permission bits of `from`, created
// only if no file of that name exists, and never half written.
void CopyToNewFile(const std::u16string& from, const std::u16string& to);

// Makes every file written so far on the file systems of these paths durable.
void SyncFileSystemsOf(const std::vector<std::string>& targets);

// The text of an Error for a file another program changed while it was replaced.
inline constexpr const char kChangedByAnotherProgram[] = "The file was changed by another program";

}  // namespace sorvane
