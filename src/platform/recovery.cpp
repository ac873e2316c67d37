#include "platform/recovery.h"

#include "platform/error.h"
#include "platform/file_steps.h"
#include "platform/rewrite.h"
#include "platform/safe_path.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <vector>

namespace sorvane {
namespace {

using fd_detail::Fd;
using fd_detail::WriteAll;
using namespace file_detail;

// ---- Recovery copies ------------------------------------------------------
//
// A copy holds the original bytes followed by a trailer that says where they
// belong and how to prove that putting them back is right: the file's device
// and inode, a checksum of the original, the new content's length and a
// checksum of each of its blocks, and when the in-place write began. Kept
// copies are cut to the original bytes alone, a plain file the user can use.

constexpr std::string_view kRecoveryMagic = "SORVANE-RECOVERY 2\n";
constexpr std::string_view kRecoveryEnd = "\nSORVANE-RECOVERY-END\n";
constexpr std::size_t kBlock = 64 * 1024;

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

std::vector<std::uint64_t> BlockChecksums(std::string_view bytes)
{
    std::vector<std::uint64_t> sums;
    for (std::size_t at = 0; at < bytes.size(); at += kBlock)
        sums.push_back(Checksum(bytes.substr(at, kBlock)));
    return sums;
}

struct RecoveryRecord {
    std::string target;
    FileIdentity identity;
    std::uint64_t originalLength = 0;
    std::uint64_t originalSum = 0;
    std::uint64_t newLength = 0;
    std::vector<std::uint64_t> newBlocks;
    std::int64_t beganSeconds = 0;
};

std::string Trailer(const RecoveryRecord& r)
{
    std::string t(kRecoveryMagic);
    for (const std::uint64_t v :
         {r.identity.device, r.identity.inode, r.originalLength, r.originalSum, r.newLength,
          static_cast<std::uint64_t>(r.beganSeconds), static_cast<std::uint64_t>(r.newBlocks.size()),
          static_cast<std::uint64_t>(r.target.size())})
        t += std::to_string(v) + "\n";
    t += r.target;
    for (const std::uint64_t sum : r.newBlocks)
        t += "\n" + std::to_string(sum);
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
        if (!t.starts_with(kRecoveryMagic))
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
        RecoveryRecord r;
        r.identity.device = number();
        r.identity.inode = number();
        r.originalLength = number();
        r.originalSum = number();
        r.newLength = number();
        r.beganSeconds = static_cast<std::int64_t>(number());
        const std::uint64_t blocks = number();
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
        if (r.originalLength != lengthAt - trailerSize)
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
    if (create && ::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowSystemError(errno);
    Fd folder(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        if (!create && errno == ENOENT)
            return folder;
        ThrowSystemError(errno);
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
    record.newBlocks = BlockChecksums(replacement);
    record.beganSeconds = static_cast<std::int64_t>(::time(nullptr));
    // Another run may remove the empty folder between our making it and our
    // copy landing in it: then make it again.
    for (int attempt = 0;; ++attempt) {
        try {
            Create(Trailer(record), original);
            return;
        } catch (const Error& e) {
            if (e.code() != ENOENT || attempt == 3)
                throw;
        }
    }
}

void RecoveryCopy::Drop()
{
    ::unlinkat(folder_.get(), name_.c_str(), 0);
    RemoveRecoveryFolderIfEmpty(folderNative_);
}

void RecoveryCopy::Create(const std::string& trailer, std::string_view original)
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
        WriteAll(fd.get(), trailer, static_cast<off_t>(original.size()));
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
enum class FileState { Original, New, HalfWritten, ChangedSince };

FileState StateOf(std::string_view now, std::string_view original, const RecoveryRecord& r)
{
    const auto blockMatches = [&](std::size_t block) {
        const std::size_t at = block * kBlock;
        return block < r.newBlocks.size() && at < now.size() &&
               Checksum(now.substr(at, std::min(kBlock, r.newLength - at))) == r.newBlocks[block];
    };
    std::size_t cut = 0;  // the first block that is not the new content's
    while (blockMatches(cut))
        ++cut;
    if (now.size() == r.newLength && cut == r.newBlocks.size())
        return FileState::New;
    if (now == original)
        return FileState::Original;
    // An overwrite from the start, cut short after k bytes, leaves the new
    // content's first k bytes, then the original's from k on, as long as the
    // longer of the two. Only the block the cut fell in is taken on trust.
    const std::size_t end = std::min(now.size(), (cut + 1) * kBlock);
    if (now.size() == original.size())
        return now.substr(end) == original.substr(end) ? FileState::HalfWritten : FileState::ChangedSince;
    if (now.size() > original.size() && now.size() <= r.newLength && end == now.size())
        return FileState::HalfWritten;
    return FileState::ChangedSince;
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
    if (originalLength)
        (void)::ftruncate(copyFd, static_cast<off_t>(*originalLength));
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

// One leftover copy: put back, kept or dropped, as its file's state allows.
void RecoverOne(const std::string& folderNative, int folder, const std::string& copyName, RecoveryReport& report)
{
    const std::u16string copyPath = FromNativePath(folderNative + "/" + copyName);
    Fd copy(::openat(folder, copyName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (copy.get() < 0)
        return;  // gone meanwhile, or a link: not ours
    const struct stat st = StatFd(copy.get());
    if (!S_ISREG(st.st_mode) || !OnlyMine(st)) {
        report.refused.push_back(FromUtf8(NotMineMessage("The recovery copy ")) + copyPath);
        return;
    }
    if (::flock(copy.get(), LOCK_EX | LOCK_NB) != 0)
        return;  // a running instance is rewriting that file now
    const std::string bytes = ReadAll(copy.get());
    const std::optional<RecoveryRecord> record = ParseTrailer(bytes);
    const auto keep = [&](const std::u16string& path, const std::u16string& reason, bool whole) {
        const std::string base = record ? BaseName(record->target) : std::string();
        report.kept.push_back({path, reason,
                               KeepCopy(folderNative, folder, copy.get(), copyName, base,
                                        whole && record ? std::optional(record->originalLength) : std::nullopt)});
    };
    const std::string_view original = std::string_view(bytes).substr(0, record ? record->originalLength : 0);
    if (!record || Checksum(original) != record->originalSum) {
        keep(copyPath, u"the recovery copy is incomplete or damaged", false);
        return;
    }
    const std::u16string target = FromNativePath(record->target);
    try {
        const PathInFolder where = ResolvePath(record->target, false);
        Fd file(OpenRegularAt(where.folder.get(), where.name, O_RDWR));
        if (file.get() < 0) {
            if (errno == ENOENT) {
                ::unlinkat(folder, copyName.c_str(), 0);
                report.gone.push_back(target);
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
        switch (StateOf(ReadAll(file.get()), original, *record)) {
        case FileState::Original:
        case FileState::New:
            break;  // the rewrite had not begun, or had ended: nothing is half written
        case FileState::HalfWritten:
            OverwriteFile(file.get(), original);
            report.restored.push_back(target);
            break;
        case FileState::ChangedSince:
            keep(target, u"it was changed after the run was cut short", true);
            return;
        }
        ::unlinkat(folder, copyName.c_str(), 0);
    } catch (const Error& e) {
        if (e.code() == ENOENT) {
            ::unlinkat(folder, copyName.c_str(), 0);
            report.gone.push_back(target);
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
    Fd folder;
    try {
        folder = OpenRecoveryFolder(native, false);
    } catch (const Error& e) {
        report.refused.push_back(FromUtf8(e.what()));
        return report;
    }
    if (folder.get() < 0)
        return report;
    std::vector<std::string> copies;
    if (DIR* dir = ::fdopendir(Duplicate(folder.get()).release())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name[0] == '.' && name.find(".rec.sorvane-") != std::string::npos)
                copies.push_back(name);
        }
        ::closedir(dir);
    }
    for (const std::string& copy : copies)
        RecoverOne(native, folder.get(), copy, report);
    RemoveRecoveryFolderIfEmpty(native);
    return report;
}

}  // namespace sorvane
