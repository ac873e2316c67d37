#pragma once
// Rewriting a user's file so that it is always either exactly the old or
// exactly the new content, whatever fails and whoever kills the program, and
// keeps everything it had: owner, mode, extended attributes (ACLs among
// them), every hard link's view of it, a symbolic link staying a link.
#include "files/fd.h"
#include "text/error.h"
#include "files/fileio.h"
#include "files/safe_path.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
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

// Named moments of one file's write-back.
enum class WriteStep {
    Locked,         // the file is locked; nothing prepared yet
    BackupLinked,   // a backup was made
    BeforeCommit,   // the new content is ready beside the file
    BeforeRename,   // the version was checked; the rename comes next
    InPlaceBegun,   // the recovery copy is durable; the overwrite comes next
    SliceWritten,   // a slice of new content is in the temporary file; more may follow
    PutBackChecked, // start-up found a file half written, under its lock; putting back comes next
};
using WriteStepHook = void (*)(WriteStep step, void* context);

// How this program writes files back, fixed when it starts and handed to
// every write.
struct WriteSetup {
    // Where in-place rewrites keep their recovery copies (the program's data
    // folder); empty means the system's temporary folder for this user. The
    // folder exists only while it holds a copy.
    std::u16string recoveryFolder;
    // Called at each named moment; tests act there exactly, as another user
    // racing the program would.
    WriteStepHook stepHook = nullptr;
    void* stepContext = nullptr;
    // Files whose recovery copies another running instance held at start
    // (it is putting them back, or rewriting them in place): they are not
    // to be touched until a later start has settled them.
    std::shared_ptr<const std::vector<FileIdentity>> heldElsewhere = nullptr;
    // Set from any thread to give up the write-backs not yet committed: they
    // throw WriteAbandoned between two slices of their new content and at the
    // start of their commit, and leave their files exactly as they were. A
    // commit under way finishes. Null: never given up.
    const std::atomic<bool>* abandon = nullptr;

    void Reach(WriteStep step) const
    {
        if (stepHook)
            stepHook(step, stepContext);
    }
    // Throws WriteAbandoned once `abandon` is set.
    void ThrowIfAbandoned() const;
};

// A write-back given up because its setup's `abandon` was set: nothing of it
// is left behind.
class WriteAbandoned : public Error {
public:
    WriteAbandoned() : Error("The write-back was given up") {}
};

// A file the program made, reached through the folder it was made in.
class CreatedFile {
public:
    CreatedFile(Fd folder, std::string name, FileIdentity identity)
        : folder_(std::move(folder)), name_(std::move(name)), identity_(identity) {}
    const FileIdentity& Identity() const { return identity_; }
    // Removes it from that folder, if it is still there under its name.
    void Remove() const;

private:
    Fd folder_;
    std::string name_;
    FileIdentity identity_;
};

// An exclusive advisory lock on the regular file a path names, held while
// the object lives (a byte-range lock of the open file, apart from the
// whole-file locks of the log). Runs of this program serialise on it per
// file; other programs are caught by comparing versions before a write.
// The path is resolved once (links followed only under the rule of
// safe_path.h); the folder and name it led to serve every later step.
class FileLock {
public:
    // Opens the file without blocking on pipes or devices: anything but a
    // regular file fails ("Not a regular file"). Waits up to `patience` for
    // another holder, then fails with EBUSY. When the path names another file
    // once the lock is held (the holder replaced it), the new file is locked.
    // A file this user may not write is opened for reading only, unlocked.
    FileLock(const std::u16string& path, std::chrono::milliseconds patience, const WriteSetup& setup);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The file's version as the lock found it.
    FileVersion Version() const;
    // The whole content of the locked file.
    std::string Read() const;

    // The locked file's descriptor, the folder it was reached through, its
    // name there, and the path it was reached by.
    int FileDescriptor() const { return fd_.get(); }
    int FolderDescriptor() const { return where_.folder.get(); }
    const std::string& Name() const { return where_.name; }
    const std::string& NativePath() const { return native_; }
    // Whether the file was opened for writing (and so is locked); why not.
    bool Writable() const { return writeError_ == 0; }
    int WriteError() const { return writeError_; }

    // Ends the lock by handing its descriptor to `closer`: once a rename
    // replaced the file, the last close of the old one frees its blocks.
    void CloseWith(BackgroundCloser& closer) { closer.Close(std::move(fd_)); }

private:
    friend class PendingRewrite;
    friend CreatedFile CopyToNewFile(const FileLock& from, const std::u16string& to);

    WriteSetup setup_;
    std::string native_;
    PathInFolder where_;
    Fd fd_;
    struct stat stat_ {};  // the file's, once locked
    int writeError_ = 0;  // why the file could not be opened for writing; 0 when it could
};

// A regular file as it was opened for reading: still open, and its status
// when it was.
struct OpenedFile {
    Fd fd;
    struct stat status {};
};

// The bytes of a regular file and the version they were read from. Pipes,
// devices, sockets and folders fail without being read.
struct FileContent {
    std::string bytes;
    FileVersion version;
    OpenedFile source;  // the file they were read from
};
FileContent ReadRegularFile(const std::u16string& path);

// New content written ahead of the lock, on a thread other than the one that
// puts files in place: an unnamed temporary file in the folder the file was
// read from, holding the bytes and the file's owner, mode and extended
// attributes as they were when it was made. A PendingRewrite of the locked
// file takes it only while the file is still that version with that
// metadata (the same change time) in the same folder; otherwise it is
// dropped, which leaves nothing behind, and the content is written again.
class PreparedTemporary {
public:
    // For the file `read` was opened on under `path`. None when the path no
    // longer leads to it, when it is no longer the version read, has other
    // names (it is rewritten in place), sits behind a link, or when the
    // temporary file could not take all it has: the rewrite then prepares as usual.
    // Given up, with none, once `setup` is abandoned.
    static std::optional<PreparedTemporary> Make(const std::u16string& path, const OpenedFile& read,
                                                 std::string_view bytes,
                                                 const WriteSetup& setup = WriteSetup{}) noexcept;

private:
    PreparedTemporary() = default;
    friend class PendingRewrite;

    Fd temp_;
    FileIdentity folder_;
    struct stat file_ {};  // the file's, as the temporary file copied it
};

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
    // The file the path leads to (created when missing).
    PendingRewrite(const std::u16string& path, std::string bytes, const WriteSetup& setup);
    // The locked file, reached through the folder its lock resolved, written
    // as the lock's setup says. The lock must outlive the object.
    PendingRewrite(const FileLock& file, std::string bytes);
    // The same, taking `early` when it still fits the locked file.
    PendingRewrite(const FileLock& file, std::string bytes, std::optional<PreparedTemporary> early);
    ~PendingRewrite();  // an uncommitted preparation leaves nothing behind
    PendingRewrite(const PendingRewrite&) = delete;
    PendingRewrite& operator=(const PendingRewrite&) = delete;

    // Puts the new content in place. With `expected`, a file whose version is
    // no longer that one (another program wrote it) fails with "The file was
    // changed by another program" and is left as it is. A setup abandoned
    // before the commit starts throws WriteAbandoned.
    void Commit(const std::optional<FileVersion>& expected);

    // The file system the file lives on.
    std::uint64_t Device() const { return device_; }
    // Whether Commit put the new file in place by rename (rather than
    // writing into the old one): the old file then has no name left.
    bool Renamed() const { return renamed_; }
    // Before Commit: the status of the file that is to take the name, none
    // when the file is to be rewritten in place (it stays the same file).
    std::optional<struct stat> NewFileStatus() const;

private:
    void Prepare();
    bool Adopt(PreparedTemporary& early);
    void CommitInPlace(const std::optional<FileVersion>& expected);
    std::string LinkForReplacing();
    void CheckFolder();
    // The folder's, asked once: a descriptor's file never changes.
    const FileIdentity& FolderIdentity();

    WriteSetup setup_;
    std::string native_;  // the path as given, to check it still leads here
    // The folder and the file as it is now (-1 when it is new): the lock's,
    // which outlives this object, or these own ones.
    Fd ownFolder_, ownFile_;
    int folder_ = -1;
    int file_ = -1;
    struct stat fileStat_ {};  // the file's, as prepared for
    std::string name_;
    std::string bytes_;
    std::uint64_t device_ = 0;
    bool inPlace_ = false;
    bool committed_ = false;
    bool renamed_ = false;
    Fd temp_;
    std::string tempName_;  // empty for an unnamed temporary file
    std::optional<FileIdentity> folderIdentity_;
};

// What start-up made of the recovery copies that cut-short in-place rewrites left.
struct RecoveryReport {
    struct Kept {
        std::u16string path;    // the file the copy belongs to
        std::u16string reason;  // why it was not put back
        std::u16string copy;    // where the content before the run is kept
    };
    struct Held {
        std::u16string path;
        FileIdentity identity;
    };
    std::vector<std::u16string> restored;  // put back as they were before the run
    std::vector<Kept> kept;                // not put back; the copy stays where it says, once reported
    // The file cannot be reached now (moved, or its folder not mounted): the
    // copy stays a recovery copy, for a later start to settle, reported once.
    std::vector<Kept> waiting;
    std::vector<std::u16string> refused;   // copies (or the folder) not this user's alone, left untouched
    // Files another running instance is settling or rewriting in place now.
    std::vector<Held> held;
};
// Puts back the originals of in-place rewrites that were cut short, where the
// copy proves complete, the name still reaches the same file without a link,
// and the file holds nothing but what the cut-short rewrite wrote: the new
// content up to where it was cut, the original after it, byte for byte. Each
// file is put back under the lock runs take, checked again just before.
RecoveryReport RecoverInterruptedRewrites(const WriteSetup& setup);

// A new file `to` holding the content of `from`, created only if no file of
// that name exists, and never half written. It gets the original's owner,
// group, mode and extended attributes where they can be set; where the owner
// cannot be kept, no set-user-ID or set-group-ID bit and no reader the
// original did not have.
void CopyToNewFile(const std::u16string& from, const std::u16string& to);

// CopyToNewFile from the locked file's descriptor, as read, written as the
// lock's setup says.
CreatedFile CopyToNewFile(const FileLock& from, const std::u16string& to);

// Makes every file written so far on the file systems of these paths
// durable. Throws Error when the system reports a failure.
void SyncFileSystemsOf(const std::vector<std::u16string>& paths);

// Replaces the content of an existing (or new) file without ever leaving it
// half-written: the bytes go to a temporary file in the same folder, which is
// renamed over the original, keeping its permission bits and,
// where allowed, its owner. A path that is a symbolic link rewrites the link's
// target; the link stays a link. Where the folder refuses a new file the file
// is rewritten in place, and restored from memory if that write fails. On any
// failure the original is left as it was and Error is thrown.
void WriteFileReplacing(const std::u16string& path, std::string_view bytes, const WriteSetup& setup);

// The text of an Error for a file another program changed while it was replaced.
inline constexpr const char kChangedByAnotherProgram[] = "The file was changed by another program";
// A file whose recovery copy another running instance holds.
inline constexpr const char kHeldByAnotherInstance[] =
    "Another instance of the program holds this file's recovery copy; the file was left as it is";
// A file with several names, reached through a folder that someone other
// than this user and the file's owner may write: whoever may write that
// folder could have linked it there to make this program change it.
inline constexpr const char kHardLinkOfAnotherUser[] =
    "Refused to change a file that has other names, in a folder another user can change";

}  // namespace sorvane
