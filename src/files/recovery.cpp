#include "files/recovery.h"

#include "text/error.h"
#include "files/file_steps.h"
#include "files/rewrite.h"
#include "files/safe_path.h"
#include "text/text.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace sorvane {
namespace {

using namespace file_detail;

// ---- Recovery copies ------------------------------------------------------
//
// A copy holds the original bytes, then the new content, then a trailer that
// says where they belong and how to prove that putting them back is right:
// the file's device and inode, the lengths and checksums of both contents,
// and when the in-place write began. With both contents at hand, start-up
// can explain every byte of a half-written file (the new content up to the
// cut, the original after it) instead of trusting the block the cut fell in.
// Kept copies are cut to the original bytes alone, a plain file the user can use.

constexpr std::string_view kRecoveryMagic = "SORVANE-RECOVERY 3\n";
// Copies of the earlier kind held block checksums of the new content instead
// of the content: they prove only a file that is all old or all new.
constexpr std::string_view kRecoveryMagicBlocks = "SORVANE-RECOVERY 2\n";
constexpr std::string_view kRecoveryEnd = "\nSORVANE-RECOVERY-END\n";
constexpr std::size_t kBlock = 64 * 1024;
// A copy that waits for its file to be reachable again, already reported.
constexpr std::string_view kWaitingSuffix = ".waiting";

std::uint64_t Checksum(std::string_view bytes)
{
    // 64-bit FNV-1a over 8-byte words: the copy lives in a folder only this
    // user can write, so it guards against cut-short and damaged copies, not
    // against a forger.
    std::uint64_t h = 14695981039346656037ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i)
        h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return h;
}

struct RecoveryRecord {
    std::string target;
    FileIdentity identity;
    std::uint64_t originalLength = 0;
    std::uint64_t originalSum = 0;
    std::uint64_t newLength = 0;
    std::uint64_t newSum = 0;
    bool newKept = true;  // false for a copy of the earlier kind
    std::vector<std::uint64_t> newBlocks;  // that kind's proof of the new content
    std::int64_t beganSeconds = 0;
};

std::string Trailer(const RecoveryRecord& r)
{
    std::string t(kRecoveryMagic);
    for (const std::uint64_t v :
         {r.identity.device, r.identity.inode, r.originalLength, r.originalSum, r.newLength, r.newSum,
          static_cast<std::uint64_t>(r.beganSeconds), static_cast<std::uint64_t>(r.target.size())})
        t += std::to_string(v) + "\n";
    t += r.target;
    t += "\n" + std::to_string(t.size()) + std::string(kRecoveryEnd);
    return t;
}

// The record of a copy's bytes; none when they do not end in a whole trailer.
std::optional<RecoveryRecord> ParseTrailer(std::string_view bytes)
{
    try {
        if (!bytes.ends_with(kRecoveryEnd))
            return std::nullopt;
        std::string_view rest = bytes.substr(0, bytes.size() - kRecoveryEnd.size());
        const auto lengthAt = rest.rfind('\n');
        if (lengthAt == std::string_view::npos)
            return std::nullopt;
        const std::size_t trailerSize = std::stoull(std::string(rest.substr(lengthAt + 1)));
        if (trailerSize > lengthAt)
            return std::nullopt;
        std::string_view t = rest.substr(lengthAt - trailerSize, trailerSize);
        RecoveryRecord r;
        if (t.starts_with(kRecoveryMagicBlocks))
            r.newKept = false;
        else if (!t.starts_with(kRecoveryMagic))
            return std::nullopt;
        t.remove_prefix(kRecoveryMagic.size());
        const auto number = [&t]() {
            const auto end = t.find('\n');
            if (end == std::string_view::npos)
                throw std::invalid_argument("trailer");
            const std::uint64_t v = std::stoull(std::string(t.substr(0, end)));
            t.remove_prefix(end + 1);
            return v;
        };
        r.identity.device = number();
        r.identity.inode = number();
        r.originalLength = number();
        r.originalSum = number();
        r.newLength = number();
        if (r.newKept)
            r.newSum = number();
        r.beganSeconds = static_cast<std::int64_t>(number());
        const std::uint64_t blocks = r.newKept ? 0 : number();
        const std::uint64_t targetLength = number();
        if (targetLength > t.size())
            return std::nullopt;
        r.target = std::string(t.substr(0, targetLength));
        t.remove_prefix(targetLength);
        for (std::uint64_t i = 0; i < blocks; ++i) {
            if (!t.starts_with('\n'))
                return std::nullopt;
            t.remove_prefix(1);
            const auto end = t.find('\n');
            r.newBlocks.push_back(std::stoull(std::string(t.substr(0, end))));
            t.remove_prefix(end == std::string_view::npos ? t.size() : end);
        }
        const std::uint64_t contents = lengthAt - trailerSize;
        if (r.newKept ? r.originalLength > contents || r.newLength != contents - r.originalLength
                      : r.originalLength != contents)
            return std::nullopt;
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string RecoveryFolderNative(std::u16string folder)
{
    if (folder.empty()) {
        const char* temp = std::getenv("TMPDIR");
        folder = FromNativePath(std::string(temp && *temp ? temp : "/tmp") + "/sorvane-recovery-" +
                                std::to_string(::getuid()));
    }
    return ToNativePath(folder);
}

bool OnlyMine(const struct stat& st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string NotMineMessage(const std::string& what)
{
    return what + " is not this user's alone (it must be owned by this user, with no rights for anyone else)";
}

// The recovery folder, opened without following a link, and refused unless it
// is this user's own and closed to everyone else. With `create`, made when
// missing; otherwise a missing folder gives no descriptor.
Fd OpenRecoveryFolder(const std::string& native, bool create)
{
    const auto cannot = [&native](int err) {
        const std::string why = err == ELOOP || err == ENOTDIR ? "it is a symbolic link or not a folder"
                                                               : SystemMessage(err);
        return Error("The recovery folder " + native + " cannot be used: " + why, err);
    };
    if (create && ::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        throw cannot(errno);
    Fd folder(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        if (!create && errno == ENOENT)
            return folder;
        throw cannot(errno);
    }
    if (!OnlyMine(StatFd(folder.get())))
        throw Error(NotMineMessage("The recovery folder " + native), EPERM);
    return folder;
}

// Removes the recovery folder once it holds nothing.
void RemoveRecoveryFolderIfEmpty(const std::string& native)
{
    ::rmdir(native.c_str());
}

}  // namespace

namespace file_detail {

RecoveryCopy::RecoveryCopy(const std::u16string& recoveryFolder, std::string target, FileIdentity identity,
                           std::string_view original, std::string_view replacement)
    : folderNative_(RecoveryFolderNative(recoveryFolder))
{
    RecoveryRecord record;
    record.target = std::move(target);
    record.identity = identity;
    record.originalLength = original.size();
    record.originalSum = Checksum(original);
    record.newLength = replacement.size();
    record.newSum = Checksum(replacement);
    record.beganSeconds = static_cast<std::int64_t>(::time(nullptr));
    // Another run may remove the empty folder between our making it and our
    // copy landing in it: then make it again.
    for (int attempt = 0;; ++attempt) {
        try {
            Create(Trailer(record), original, replacement);
            return;
        } catch (const Error& e) {
            if (e.code() != ENOENT || attempt == 3) {
                RemoveRecoveryFolderIfEmpty(folderNative_);
                throw;
            }
        }
    }
}

void RecoveryCopy::Drop()
{
    ::unlinkat(folder_.get(), name_.c_str(), 0);
    RemoveRecoveryFolderIfEmpty(folderNative_);
}

void RecoveryCopy::Create(const std::string& trailer, std::string_view original, std::string_view replacement)
{
    folder_ = OpenRecoveryFolder(folderNative_, true);
    std::string temp;
    Fd fd(CreateTemp(folder_.get(), "copy", temp, 0600));
    if (fd.get() < 0)
        ThrowSystemError(errno);
    // Held locked while the rewrite goes on, so that another instance's start
    // does not take a live copy for a leftover.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    try {
        WriteAll(fd.get(), original, 0);
        WriteAll(fd.get(), replacement, static_cast<off_t>(original.size()));
        WriteAll(fd.get(), trailer, static_cast<off_t>(original.size() + replacement.size()));
        SyncOrThrow(fd.get());
        for (int attempt = 0; name_.empty(); ++attempt) {
            const std::string name = TempNameFor(std::to_string(::getpid()) + ".rec");
            if (LinkInto(fd.get(), folder_.get(), temp, name))
                name_ = name;
            else if (errno != EEXIST || attempt > 16)
                ThrowSystemError(errno);
        }
        if (!temp.empty())
            ::unlinkat(folder_.get(), temp.c_str(), 0);
        SyncOrThrow(folder_.get());
        fd_ = std::move(fd);
    } catch (...) {
        if (!temp.empty())
            ::unlinkat(folder_.get(), temp.c_str(), 0);
        if (!name_.empty())
            ::unlinkat(folder_.get(), name_.c_str(), 0);
        name_.clear();
        throw;
    }
}

}  // namespace file_detail

namespace {

// What a file holds next to the record of its cut-short rewrite.
enum class FileState { Original, New, HalfWritten, Unexplained };

// The length of the longest common prefix of two texts.
std::size_t CommonPrefix(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first -
                                    a.begin());
}

// Where the common tail of two texts of one length begins.
std::size_t CommonTailStart(std::string_view a, std::string_view b)
{
    std::size_t at = a.size();
    while (at > 0 && a[at - 1] == b[at - 1])
        --at;
    return at;
}

// An overwrite from the start (the new content, then a cut to its length),
// cut short after k bytes of it, leaves the new content's first k bytes and
// the original's from k on, as long as the longer of k and the original.
// A file is half written only when some k explains every one of its bytes.
FileState StateOf(std::string_view now, std::string_view original, std::string_view replacement)
{
    const std::size_t newUpTo = CommonPrefix(now, replacement);
    if (newUpTo == now.size() && now.size() == replacement.size())
        return FileState::New;
    if (now.size() > original.size())
        return now.size() <= replacement.size() && newUpTo == now.size() ? FileState::HalfWritten
                                                                         : FileState::Unexplained;
    if (now.size() < original.size())
        return FileState::Unexplained;
    const std::size_t originalFrom = CommonTailStart(now, original);
    if (originalFrom == 0)
        return FileState::Original;
    return originalFrom <= newUpTo ? FileState::HalfWritten : FileState::Unexplained;
}

// A copy of the earlier kind proves only the whole new content.
FileState StateOfByBlocks(std::string_view now, std::string_view original, const RecoveryRecord& r)
{
    if (now == original)
        return FileState::Original;
    if (now.size() != r.newLength || (now.size() + kBlock - 1) / kBlock != r.newBlocks.size())
        return FileState::Unexplained;
    for (std::size_t block = 0; block < r.newBlocks.size(); ++block)
        if (Checksum(now.substr(block * kBlock, kBlock)) != r.newBlocks[block])
            return FileState::Unexplained;
    return FileState::New;
}

// A name in the recovery folder that is not taken yet, for a copy kept for the user.
std::string KeepName(int folder, const std::string& base)
{
    for (int n = 1;; ++n) {
        std::string name = base + " (before a cut-short run)";
        if (n > 1)
            name += " " + std::to_string(n);
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return name;
    }
}

// Keeps a copy that was not put back under a name the user can see, as the
// plain original bytes when they are whole; returns its path.
std::u16string KeepCopy(const std::string& folderNative, int folder, int copyFd, const std::string& copyName, const std::string& base,
                        std::optional<std::uint64_t> originalLength)
{
    // A copy that cannot be cut back to the original's bytes keeps its own
    // name: the plain name promises the plain bytes.
    if (originalLength && ::ftruncate(copyFd, static_cast<off_t>(*originalLength)) != 0)
        return FromNativePath(folderNative + "/" + copyName);
    const std::string name = KeepName(folder, base.empty() ? copyName.substr(1) : base);
    if (::renameat(folder, copyName.c_str(), folder, name.c_str()) != 0)
        return FromNativePath(folderNative + "/" + copyName);
    return FromNativePath(folderNative + "/" + name);
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsCopyName(const std::string& name)
{
    return name.size() > 4 && name[0] == '.' && name.find(".rec.sorvane-") != std::string::npos;
}

// The errors that say a path leads nowhere now, which is not proof that its
// file is gone: it may have been moved, or its folder's disk not be mounted.
bool Unreachable(int err)
{
    return err == ENOENT || err == ENOTDIR || err == ESTALE || err == ENODEV || err == ENXIO || err == EIO ||
           err == EACCES;
}

// What start-up refused to touch, each with a key that tells whether the
// same thing was refused at the last start: what it names, as it was then.
using Refusals = std::vector<std::pair<std::string, std::u16string>>;

std::string KeyOf(const struct stat& st)
{
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_ctim.tv_sec) +
           " " + std::to_string(st.st_ctim.tv_nsec);
}

// Moves into `report` the refusals not reported by the last start, and
// records them all in `recordPath` for the next (removing it when there are
// none): a user who leaves them be is not told again at every start.
void ReportRefusalsOnce(const std::string& recordPath, const Refusals& refused, RecoveryReport& report)
{
    if (recordPath.empty()) {
        for (const auto& refusal : refused)
            report.refused.push_back(refusal.second);
        return;
    }
    std::string before;
    if (Fd record{::open(recordPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)}; record.get() >= 0) {
        const struct stat st = StatFd(record.get());
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            before = ReadAll(record.get());
    }
    before.insert(0, "\n");
    std::string now;
    for (const auto& [key, message] : refused) {
        if (before.find("\n" + key + "\n") == std::string::npos)
            report.refused.push_back(message);
        now += key + "\n";
    }
    if ("\n" + now == before)
        return;
    if (now.empty()) {
        ::unlink(recordPath.c_str());
        return;
    }
    // Not replaced by rename: the record is a courtesy, and a cut-short
    // write only makes a refusal be said once more. Written only into a
    // file of this user's with no other name.
    Fd record(::open(recordPath.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (record.get() < 0)
        return;
    const struct stat st = StatFd(record.get());
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid() || ::ftruncate(record.get(), 0) != 0)
        return;
    try {
        WriteAll(record.get(), now, 0);
    } catch (const Error&) {
        // Said again at the next start: nothing worse.
    }
}

// One leftover copy: put back, kept or left waiting, as its file's state allows.
void RecoverOne(const WriteSetup& setup, const std::string& folderNative, int folder, const std::string& copyName,
                RecoveryReport& report, Refusals& refused)
{
    const std::u16string copyPath = FromNativePath(folderNative + "/" + copyName);
    Fd copy(::openat(folder, copyName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (copy.get() < 0)
        return;  // gone meanwhile, or a link: not ours
    const struct stat st = StatFd(copy.get());
    if (!S_ISREG(st.st_mode) || !OnlyMine(st)) {
        refused.push_back({KeyOf(st), u"The recovery copy " + copyPath + FromUtf8(NotMineMessage(std::string()))});
        return;
    }
    const bool ours = ::flock(copy.get(), LOCK_EX | LOCK_NB) == 0;
    const std::string bytes = ReadAll(copy.get());
    const std::optional<RecoveryRecord> record = ParseTrailer(bytes);
    if (!ours) {
        // Another instance is rewriting that file in place, or putting it
        // back: its copy, once named, is whole.
        if (record)
            report.held.push_back({FromNativePath(record->target), record->identity});
        return;
    }
    const auto keep = [&](const std::u16string& path, const std::u16string& reason, bool whole) {
        const std::string base = record ? BaseName(record->target) : std::string();
        report.kept.push_back({path, reason,
                               KeepCopy(folderNative, folder, copy.get(), copyName, base,
                                        whole && record ? std::optional(record->originalLength) : std::nullopt)});
    };
    const std::string_view original = std::string_view(bytes).substr(0, record ? record->originalLength : 0);
    const std::string_view replacement =
        record && record->newKept ? std::string_view(bytes).substr(record->originalLength, record->newLength)
                                  : std::string_view();
    if (!record || Checksum(original) != record->originalSum ||
        (record->newKept && Checksum(replacement) != record->newSum)) {
        keep(copyPath, u"the recovery copy is incomplete or damaged", false);
        return;
    }
    const std::u16string target = FromNativePath(record->target);
    const auto wait = [&](const std::string& why) {
        // Reported once: the name it waits under says so.
        if (copyName.ends_with(kWaitingSuffix))
            return;
        const std::string waiting = copyName + std::string(kWaitingSuffix);
        const bool renamed = ::renameat2(folder, copyName.c_str(), folder, waiting.c_str(), RENAME_NOREPLACE) == 0;
        report.waiting.push_back({target, FromUtf8(why), FromNativePath(folderNative + "/" + (renamed ? waiting : copyName))});
    };
    try {
        const PathInFolder where = ResolvePath(record->target, false);
        Fd file(OpenRegularAt(where.folder.get(), where.name, O_RDWR));
        if (file.get() < 0) {
            if (Unreachable(errno)) {
                wait(SystemMessage(errno));
                return;
            }
            if (errno == ELOOP) {
                keep(target, u"its name is now a symbolic link", true);
                return;
            }
            ThrowSystemError(errno);
        }
        if (IdentityOfFd(file.get()) != record->identity) {
            keep(target, u"its name now leads to another file", true);
            return;
        }
        if (const int err = TryLockWholeFile(file.get())) {
            if (err != EAGAIN && err != EACCES)
                ThrowSystemError(err);
            // A run of another instance has it (one that started before the
            // rewrite was cut short): the copy waits for a later start.
            report.held.push_back({target, record->identity});
            return;
        }
        const struct stat read = StatFd(file.get());
        // A cut-short rewrite never leaves more than the longer of the two
        // contents: a larger file is not read (it may be made huge on purpose).
        if (static_cast<std::uint64_t>(read.st_size) > std::max(record->originalLength, record->newLength)) {
            keep(target, u"it was changed after the run was cut short", true);
            return;
        }
        const std::string now = ReadAll(file.get());
        switch (record->newKept ? StateOf(now, original, replacement) : StateOfByBlocks(now, original, *record)) {
        case FileState::Original:
        case FileState::New:
            break;  // the rewrite had not begun, or had ended: nothing is half written
        case FileState::HalfWritten: {
            setup.Reach(WriteStep::PutBackChecked);
            // Still the bytes just proven, under that name? Anything that
            // writes the file moves its change time.
            const struct stat again = StatFd(file.get());
            struct stat named {};
            if (again.st_size != read.st_size || again.st_ctim.tv_sec != read.st_ctim.tv_sec ||
                again.st_ctim.tv_nsec != read.st_ctim.tv_nsec ||
                ::fstatat(where.folder.get(), where.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                !SameFile(named, read)) {
                keep(target, u"it was changed after the run was cut short", true);
                return;
            }
            OverwriteFile(file.get(), original);
            report.restored.push_back(target);
            break;
        }
        case FileState::Unexplained:
            keep(target,
                 record->newKept ? u"it was changed after the run was cut short"
                                 : u"what it holds cannot be proven to be the cut-short run's alone",
                 true);
            return;
        }
        ::unlinkat(folder, copyName.c_str(), 0);
    } catch (const Error& e) {
        if (Unreachable(e.code())) {
            wait(e.what());
            return;
        }
        keep(target, FromUtf8(e.what()), true);
    }
}

}  // namespace

// ---- Recovery at start -----------------------------------------------------

RecoveryReport RecoverInterruptedRewrites(const WriteSetup& setup)
{
    RecoveryReport report;
    const std::string native = RecoveryFolderNative(setup.recoveryFolder);
    // Beside a folder of the program's own; the shared temporary folder
    // keeps no such record.
    const std::string record = setup.recoveryFolder.empty() ? std::string() : native + ".refused";
    Refusals refused;
    Fd folder;
    try {
        folder = OpenRecoveryFolder(native, false);
    } catch (const Error& e) {
        struct stat st {};
        ::lstat(native.c_str(), &st);
        refused.push_back({KeyOf(st), FromUtf8(e.what())});
        ReportRefusalsOnce(record, refused, report);
        return report;
    }
    if (folder.get() < 0) {
        ReportRefusalsOnce(record, refused, report);
        return report;
    }
    std::vector<std::string> copies;
    if (DIR* dir = ::fdopendir(Duplicate(folder.get()).release())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (IsCopyName(entry->d_name))
                copies.push_back(entry->d_name);
        }
        ::closedir(dir);
    }
    for (const std::string& copy : copies) {
        try {
            RecoverOne(setup, native, folder.get(), copy, report, refused);
        } catch (const std::exception& e) {
            // One copy that cannot be settled (a read that fails, memory that
            // runs out) stays as it is and does not stop the others.
            report.refused.push_back(u"The recovery copy " + FromNativePath(native + "/" + copy) +
                                     u" was left untouched: " + FromUtf8(e.what()));
        }
    }
    ReportRefusalsOnce(record, refused, report);
    RemoveRecoveryFolderIfEmpty(native);
    return report;
}

}  // namespace sorvane
