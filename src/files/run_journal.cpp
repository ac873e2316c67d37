#include "files/run_journal.h"

#include "files/file_steps.h"
#include "files/folders.h"
#include "files/safe_path.h"
#include "text/error.h"
#include "text/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

namespace sorvane {
namespace {

using namespace file_detail;

constexpr int kJournalVersion = 1;

// A field of a journal line: bytes that are no plain printable ASCII, the
// space and '%' as %XX; the empty field as a lone '%'.
std::string Escape(std::string_view bytes)
{
    if (bytes.empty())
        return "%";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        if (c <= 0x20 || c >= 0x7f || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view field)
{
    if (field == "%")
        return std::string();
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        if (i + 2 >= field.size())
            return std::nullopt;
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            return -1;
        };
        const int high = digit(field[i + 1]), low = digit(field[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::vector<std::string_view> SplitOn(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

std::vector<std::string_view> Fields(std::string_view line)
{
    return SplitOn(line, ' ');
}

template <typename Number>
bool ParseNumber(std::string_view field, Number& value)
{
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
}

FileStamp StampOf(const struct stat& st)
{
    FileStamp stamp;
    stamp.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedSeconds = st.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = st.st_mtim.tv_nsec;
    stamp.owner = st.st_uid;
    stamp.group = st.st_gid;
    stamp.mode = st.st_mode;
    return stamp;
}

std::string StampFields(const FileStamp& s)
{
    return std::to_string(s.identity.device) + " " + std::to_string(s.identity.inode) + " " + std::to_string(s.size) +
           " " + std::to_string(s.modifiedSeconds) + " " + std::to_string(s.modifiedNanoseconds) + " " +
           std::to_string(s.owner) + " " + std::to_string(s.group) + " " + std::to_string(s.mode) + " " +
           std::to_string(s.checksum);
}

bool ParseStamp(const std::vector<std::string_view>& f, std::size_t at, FileStamp& s)
{
    return ParseNumber(f[at], s.identity.device) && ParseNumber(f[at + 1], s.identity.inode) &&
           ParseNumber(f[at + 2], s.size) && ParseNumber(f[at + 3], s.modifiedSeconds) &&
           ParseNumber(f[at + 4], s.modifiedNanoseconds) && ParseNumber(f[at + 5], s.owner) &&
           ParseNumber(f[at + 6], s.group) && ParseNumber(f[at + 7], s.mode) && ParseNumber(f[at + 8], s.checksum);
}

const char* KeptWord(KeptAs kept)
{
    switch (kept) {
    case KeptAs::Link:
        return "link";
    case KeptAs::Copy:
        return "copy";
    case KeptAs::Nothing:
        break;
    }
    return "none";
}

// A run's folder name: its start in UTC, to the microsecond (so that names
// sort by time).
bool IsRunId(std::string_view name)
{
    if (name.size() != 22 || name[8] != '-' || name[15] != '-')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (i != 8 && i != 15 && !(name[i] >= '0' && name[i] <= '9'))
            return false;
    return true;
}

// The name of record `number`'s original in its run's folder.
std::string KeptNameOf(std::size_t number)
{
    return "k" + std::to_string(number);
}

// The tail is the microsecond, plus `bump` when that name is taken: runs of
// one second still sort in the order they started.
std::string NewRunId(const struct timespec& now, unsigned bump)
{
    std::tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char tail[16];
    std::snprintf(tail, sizeof tail, "%06u", static_cast<unsigned>(now.tv_nsec / 1000 + bump) % 1000000u);
    return std::string(stamp) + "-" + tail;
}

Fd OpenReadable(int folder, const std::string& name, int flags = 0)
{
    return Fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | flags));
}

// The journal folder, trusted and this user's; none when it does not exist
// or cannot be trusted.
std::optional<Fd> OpenJournalRoot(const std::u16string& folder, bool create)
{
    if (folder.empty())
        return std::nullopt;
    try {
        return OpenOwnFolder(folder, create);
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::vector<std::string> NamesIn(int folder)
{
    std::vector<std::string> names;
    Fd readable = OpenReadable(folder, ".", O_DIRECTORY);
    if (readable.get() < 0)
        return names;
    DIR* dir = ::fdopendir(readable.get());
    if (!dir)
        return names;
    readable.release();  // the stream closes it
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// What a finished run's header says of it, so that the limits need not read
// every record of every run.
struct RunTotals {
    std::uint64_t held = 0;
    std::size_t kept = 0;
};

// Appends the totals to the run's header, once the run is over.
void AppendTotals(int runFolder, const RunTotals& totals)
{
    Fd header(::openat(runFolder, "run", O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    try {
        if (header.get() >= 0)
            WriteAll(header.get(),
                     "held=" + std::to_string(totals.held) + "\nkept=" + std::to_string(totals.kept) + "\n");
    } catch (const Error&) {
        // Without them the limits read the records.
    }
}

Fd OpenRunFolder(int root, const std::string& id)
{
    return Fd(::openat(root, id.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Reads the run in the folder `run`; with `headerOnly`, a run whose header
// has its totals is given with no records (its totals in heldBytes and
// `totals`).
std::optional<JournaledRun> ReadRunIn(int run, const std::string& id, bool headerOnly = false,
                                      std::optional<RunTotals>* totals = nullptr)
{
    RunTotals summary;
    bool heldSummary = false;
    JournaledRun result;
    result.id = id;
    Fd header = OpenReadable(run, "run");
    if (header.get() < 0)
        return std::nullopt;
    std::string text;
    try {
        text = ReadAll(header.get());
    } catch (const Error&) {
        return std::nullopt;
    }
    for (const std::string_view line : SplitOn(text, '\n')) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        const std::optional<std::string> raw = Unescape(value);
        if (!raw)
            return std::nullopt;
        if (key == "started" && !ParseNumber(*raw, result.started))
            return std::nullopt;
        if (key == "held")
            heldSummary = ParseNumber(*raw, summary.held);
        if (key == "kept")
            ParseNumber(*raw, summary.kept);
        if (key == "find")
            result.find = FromUtf8(*raw);
        if (key == "replace")
            result.replace = FromUtf8(*raw);
    }
    if (headerOnly && heldSummary) {
        result.heldBytes = summary.held;
        if (totals)
            *totals = summary;
        return result;
    }
    Fd entries = OpenReadable(run, "entries");
    if (entries.get() < 0)
        return std::nullopt;
    try {
        text = ReadAll(entries.get());
    } catch (const Error&) {
        return std::nullopt;
    }
    std::map<std::size_t, JournalRecord> records;
    for (const std::string_view line : SplitOn(text, '\n')) {
        const std::vector<std::string_view> f = Fields(line);
        if (f.size() == 27 && f[0] == "F") {
            JournalRecord r;
            const std::optional<std::string> keptName = Unescape(f[3]), path = Unescape(f[24]),
                                             backup = Unescape(f[25]), why = Unescape(f[26]);
            if (!ParseNumber(f[1], r.number) || !keptName || !path || !backup || !why ||
                !ParseNumber(f[4], r.folder.device) || !ParseNumber(f[5], r.folder.inode) ||
                !ParseStamp(f, 6, r.original) || !ParseStamp(f, 15, r.written))
                continue;  // a line cut short by a kill
            r.kept = f[2] == "link" ? KeptAs::Link : f[2] == "copy" ? KeptAs::Copy : KeptAs::Nothing;
            r.keptName = *keptName;
            r.path = *path;
            r.backup = *backup;
            r.notKeptWhy = *why;
            records[r.number] = std::move(r);
        } else if (f.size() == 3 && (f[0] == "X" || f[0] == "L" || f[0] == "U")) {
            std::size_t number = 0;
            if (!ParseNumber(f[1], number) || !records.contains(number))
                continue;
            JournalRecord& r = records[number];
            if (f[0] == "X" || f[0] == "U") {
                r.failed = true;  // never written, or put back since: nothing to take back
            } else {
                r.kept = KeptAs::Nothing;
                r.notKeptWhy = Unescape(f[2]).value_or(std::string());
            }
        }
    }
    for (auto& [number, record] : records) {
        if (record.failed)
            continue;
        struct stat kept {};
        if (record.kept != KeptAs::Nothing &&
            ::fstatat(run, record.keptName.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0) {
            record.kept = KeptAs::Nothing;
            record.notKeptWhy = "its kept original is gone";
        }
        // The space a kept file holds: its blocks, when the journal's name is its only one.
        if (record.kept != KeptAs::Nothing && kept.st_nlink == 1)
            result.heldBytes += static_cast<std::uint64_t>(kept.st_blocks) * 512;
        result.records.push_back(std::move(record));
    }
    return result;
}

// Holds the run (its records locked) for as long as it lives; none when a
// writer or an undo holds it, or it is gone.
std::optional<HeldRun> HoldRunIn(int root, const std::string& id)
{
    HeldRun held;
    held.id = id;
    held.folder = OpenRunFolder(root, id);
    if (held.folder.get() < 0)
        return std::nullopt;
    held.entries = Fd(::openat(held.folder.get(), "entries", O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (held.entries.get() < 0 || ::flock(held.entries.get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt;
    return held;
}

void DropRunIn(int root, const std::string& id)
{
    const Fd run = OpenRunFolder(root, id);
    if (run.get() < 0)
        return;
    for (const std::string& name : NamesIn(run.get()))
        ::unlinkat(run.get(), name.c_str(), 0);
    ::unlinkat(root, id.c_str(), AT_REMOVEDIR);
}

constexpr char kDroppedPrefix[] = ".dropped-";

// Removes the folders named in `root` (flat folders of files) in a process
// of its own that outlives this one, so that freeing what they hold does not
// hold up the program. Only system calls follow the fork: no allocation, as
// another thread may hold the allocator's lock there.
void RemoveInBackground(int root, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    std::vector<const char*> list;
    for (const std::string& name : names)
        list.push_back(name.c_str());
    // The process starts with every descriptor of this one, the locks of
    // held runs among them: this one goes on only once it has closed them
    // (the pipe's end it holds, above 3, closes with them).
    int ready[2] = {-1, -1};
    if (::pipe2(ready, O_CLOEXEC) == 0 && ready[1] <= 3) {
        const int above = ::fcntl(ready[1], F_DUPFD_CLOEXEC, 4);
        ::close(ready[1]);
        ready[1] = above;
    }
    const Fd readEnd(ready[0]);
    Fd writeEnd(ready[1]);
    const pid_t first = readEnd.get() >= 0 && writeEnd.get() >= 0 ? ::fork() : -1;
    if (first < 0) {  // then here and now
        for (const std::string& name : names)
            DropRunIn(root, name);
        return;
    }
    if (first > 0) {
        writeEnd.reset();
        int status = 0;
        while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
        char byte = 0;
        while (::read(readEnd.get(), &byte, 1) < 0 && errno == EINTR) {
        }
        return;
    }
    // The first child leaves at once, so that the second is nobody's to wait for.
    if (::fork() != 0)
        ::_exit(0);
    ::setsid();
    // Nothing of the program's stays open here (its output pipes, its locks,
    // its files): only the journal folder, as descriptor 3.
    if (root != 3 && ::dup2(root, 3) != 3)
        ::_exit(1);
    root = 3;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = 0; stream < 3; ++stream)
        if (null >= 0)
            ::dup2(null, stream);
    if (::syscall(SYS_close_range, 4u, ~0u, 0u) != 0)
        for (int fd = 4; fd < 65536; ++fd)
            ::close(fd);
    [[maybe_unused]] const int niceness = ::nice(10);
    alignas(8) char buffer[16384];
    for (const char* name : list) {
        const int folder = ::openat(root, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        // Read to the end once: what is removed while reading is not read again.
        for (;;) {
            const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* entryName = entry->d_name;
                if (entryName[0] == '.' && (entryName[1] == 0 || (entryName[1] == '.' && entryName[2] == 0)))
                    continue;
                ::unlinkat(folder, entryName, 0);
            }
        }
        ::close(folder);
        ::unlinkat(root, name, AT_REMOVEDIR);
    }
    ::_exit(0);
}

}  // namespace

std::uint64_t ContentChecksum(std::string_view bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}

std::u16string DefaultJournalFolder()
{
    // As the environment says, when the folder it names (or the home folder
    // it is under) is this user's own; otherwise under the account's own home
    // folder: an environment kept across a change of user (sudo -E, su
    // without -) does not put one user's journal in another's folder.
    const auto own = [](const char* path) {
        struct stat st {};
        return path && *path == '/' && ::stat(path, &st) == 0 && st.st_uid == ::geteuid();
    };
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && *xdg == '/' && (own(xdg) || ::access(xdg, F_OK) != 0))
        return FromNativePath(xdg) + u"/ZANDREL/Sorvane/runs";
    const char* home = std::getenv("HOME");
    if (!(xdg && *xdg == '/') && own(home))
        return FromNativePath(home) + u"/.local/state/ZANDREL/Sorvane/runs";
    const passwd* pw = ::getpwuid(::geteuid());
    if (!pw || !pw->pw_dir || *pw->pw_dir != '/')
        return {};
    return FromNativePath(pw->pw_dir) + u"/.local/state/ZANDREL/Sorvane/runs";
}

std::size_t JournaledRun::CanTakeBack() const
{
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [](const JournalRecord& r) { return r.kept != KeptAs::Nothing; }));
}

// ---- JournalWriter ---------------------------------------------------------

JournalWriter::JournalWriter(std::u16string folder, JournalLimits limits, std::u16string find, std::u16string replace)
    : folder_(std::move(folder)), limits_(limits), find_(std::move(find)), replace_(std::move(replace))
{
    try {
        SettleUnfinishedRuns(folder_);
    } catch (...) {
        // Settled by a later run.
    }
    if (char* here = ::getcwd(nullptr, 0)) {
        workingFolder_ = here;
        std::free(here);
        if (!workingFolder_.ends_with('/'))
            workingFolder_ += '/';
    }
}

JournalWriter::~JournalWriter() = default;

bool JournalWriter::Open()
{
    if (tried_)
        return entries_.get() >= 0;
    tried_ = true;
    std::optional<Fd> root = OpenJournalRoot(folder_, true);
    if (!root)
        return false;
    root_ = std::move(*root);
    struct timespec clock {};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    // Made under a hidden name and shown under its id only once its records
    // are locked: no other run or undo ever sees it half made or unheld.
    std::string hidden;
    for (unsigned attempt = 0; attempt < 64 && run_.get() < 0; ++attempt) {
        hidden = ".new-" + NewRunId(clock, attempt);
        if (::mkdirat(root_.get(), hidden.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        run_ = Fd(::openat(root_.get(), hidden.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (run_.get() < 0)
        return false;
    std::string header = "version=" + std::to_string(kJournalVersion) + "\nstarted=" + std::to_string(clock.tv_sec) +
                         "\nfind=" + Escape(ToUtf8(find_)) + "\nreplace=" + Escape(ToUtf8(replace_)) + "\n";
    Fd headerFile(::openat(run_.get(), "run", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    entries_ = Fd(::openat(run_.get(), "entries", O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                           0600));
    try {
        if (headerFile.get() < 0 || entries_.get() < 0)
            ThrowSystemError(errno);
        WriteAll(headerFile.get(), header);
        // Held while the run writes: limits applied by other runs, and undos, pass it over.
        if (::flock(entries_.get(), LOCK_EX | LOCK_NB) != 0)
            ThrowSystemError(errno);
        for (unsigned bump = 0; id_.empty(); ++bump) {
            const std::string id = NewRunId(clock, bump);
            if (::renameat2(root_.get(), hidden.c_str(), root_.get(), id.c_str(), RENAME_NOREPLACE) == 0)
                id_ = id;
            else if (errno != EEXIST || bump > 64)
                ThrowSystemError(errno);
        }
    } catch (const Error&) {
        entries_.reset();
        DropRunIn(root_.get(), hidden);
        run_.reset();
        id_.clear();
        return false;
    }
    return true;
}

void JournalWriter::Append(const std::string& line)
{
    try {
        WriteAll(entries_.get(), line + "\n");
    } catch (const Error&) {
        // The record is lost; the file's line cut short is passed over on reading.
    }
}

void JournalWriter::NotKeptFor(JournalRecord& record, const std::u16string& path, std::string why)
{
    record.kept = KeptAs::Nothing;
    record.keptName.clear();
    record.notKeptWhy = std::move(why);
    notKept_.push_back(path);
}

std::size_t JournalWriter::Keep(const FileLock& lock, const PendingRewrite& rewrite, const std::u16string& path,
                                std::uint64_t originalChecksum, std::uint64_t writtenSize,
                                std::uint64_t writtenChecksum, const std::u16string& backup)
{
    JournalRecord record;
    try {
        if (!Open()) {
            notKept_.push_back(path);
            return 0;
        }
        record.number = next_++;
        record.path = ToNativePath(path);
        if (!record.path.starts_with('/'))  // taken back from wherever the user is then
            record.path = workingFolder_ + record.path;
        record.backup = backup.empty() ? std::string() : ToNativePath(backup);
        if (!record.backup.empty() && !record.backup.starts_with('/'))
            record.backup = workingFolder_ + record.backup;
        record.folder = IdentityOfFd(lock.FolderDescriptor());
        const int file = lock.FileDescriptor();
        const struct stat originalStatus = StatFd(file);
        record.original = StampOf(originalStatus);
        record.original.checksum = originalChecksum;
        const std::optional<struct stat> next = rewrite.NewFileStatus();
        record.written = next ? StampOf(*next) : record.original;
        if (!next)
            record.written.modifiedSeconds = record.written.modifiedNanoseconds = 0;  // set by the rewrite
        record.written.size = writtenSize;
        record.written.checksum = writtenChecksum;
        record.keptName = KeptNameOf(record.number);

        bool linked = false;
        if (next)
            linked = LinkInto(file, run_.get(), {}, record.keptName);
        if (linked) {
            record.kept = KeptAs::Link;
            linked_.emplace_back(record.number, path);
            held_[record.number] = static_cast<std::uint64_t>(originalStatus.st_blocks) * 512;
        } else {
            struct statvfs space {};
            const std::uint64_t free =
                ::fstatvfs(run_.get(), &space) == 0 ? std::uint64_t(space.f_bavail) * space.f_frsize : 0;
            if (copied_ + record.original.size > limits_.copyBudget) {
                NotKeptFor(record, path, "over the run's copy budget");
            } else if (record.original.size > free / 10) {
                NotKeptFor(record, path, "too large for the journal's free space");
            } else {
                const std::string bytes = ReadAll(file);
                Fd copy(::openat(run_.get(), record.keptName.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
                if (copy.get() < 0)
                    ThrowSystemError(errno);
                WriteAll(copy.get(), bytes);
                copied_ += bytes.size();
                held_[record.number] = static_cast<std::uint64_t>(StatFd(copy.get()).st_blocks) * 512;
                record.original.checksum = ContentChecksum(bytes);
                record.kept = KeptAs::Copy;
            }
        }
    } catch (const std::exception& failure) {
        if (run_.get() >= 0 && !record.keptName.empty())
            ::unlinkat(run_.get(), record.keptName.c_str(), 0);
        NotKeptFor(record, path, failure.what());
    }
    if (entries_.get() < 0)
        return record.number;
    Append("F " + std::to_string(record.number) + " " + KeptWord(record.kept) + " " + Escape(record.keptName) + " " +
           std::to_string(record.folder.device) + " " + std::to_string(record.folder.inode) + " " +
           StampFields(record.original) + " " + StampFields(record.written) + " " + Escape(record.path) + " " +
           Escape(record.backup) + " " + Escape(record.notKeptWhy));
    return record.number;
}

void JournalWriter::Committed(std::size_t number, const PendingRewrite& rewrite)
{
    if (number == 0 || rewrite.Renamed())
        return;
    const auto at = std::find_if(linked_.begin(), linked_.end(), [&](const auto& l) { return l.first == number; });
    if (at == linked_.end())
        return;
    // Rewritten in place after all (the folder refused the rename): the
    // journal's name is of the new content now.
    ::unlinkat(run_.get(), KeptNameOf(number).c_str(), 0);
    held_.erase(number);
    Append("L " + std::to_string(number) + " " + Escape("rewritten in place, its original was not kept"));
    notKept_.push_back(at->second);
    linked_.erase(at);
}

void JournalWriter::Failed(std::size_t number)
{
    if (number == 0 || entries_.get() < 0)
        return;
    ::unlinkat(run_.get(), KeptNameOf(number).c_str(), 0);
    held_.erase(number);
    std::erase_if(linked_, [&](const auto& l) { return l.first == number; });
    Append("X " + std::to_string(number) + " %");
}

void JournalWriter::Finish()
{
    if (entries_.get() < 0)
        return;
    // The totals go into the header, for the limits to read.
    RunTotals totals;
    for (const auto& [number, bytes] : held_)
        totals.held += bytes;
    totals.kept = held_.size();
    AppendTotals(run_.get(), totals);
    // One flush of the journal's file system: the kept copies, the records
    // and the folders' names.
    ::syncfs(run_.get());
    // The limits pass this run over while it is held: it is never dropped
    // by its own limits, whatever it holds.
    try {
        if (!held_.empty())
            ApplyJournalLimits(folder_, limits_, totals.held);
        else
            ApplyJournalLimits(folder_, limits_);
    } catch (...) {
        // The limits are applied again after the next run.
    }
    entries_.reset();
    if (held_.empty()) {  // nothing to take back
        DropRunIn(root_.get(), id_);
        id_.clear();
    }
}

// ---- Reading, dropping, limits ---------------------------------------------

namespace {

// The runs' ids in the journal folder, oldest first.
std::vector<std::string> RunIdsIn(int root)
{
    std::vector<std::string> ids = NamesIn(root);
    std::erase_if(ids, [](const std::string& id) { return !IsRunId(id); });
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

std::vector<JournaledRun> ListJournaledRuns(const std::u16string& folder)
{
    std::vector<JournaledRun> runs;
    std::optional<Fd> root = OpenJournalRoot(folder, false);
    if (!root)
        return runs;
    for (const std::string& id : RunIdsIn(root->get()))
        if (std::optional<JournaledRun> run = ReadRunIn(OpenRunFolder(root->get(), id).get(), id))
            runs.push_back(std::move(*run));
    return runs;
}

std::string NewestJournaledRunId(const std::u16string& folder)
{
    std::optional<Fd> root = OpenJournalRoot(folder, false);
    if (!root)
        return {};
    const std::vector<std::string> ids = RunIdsIn(root->get());
    return ids.empty() ? std::string() : ids.back();
}

std::optional<JournaledRun> ReadJournaledRun(const std::u16string& folder, const std::string& id)
{
    const std::string which = id.empty() ? NewestJournaledRunId(folder) : id;
    std::optional<Fd> root = OpenJournalRoot(folder, false);
    if (!IsRunId(which) || !root)
        return std::nullopt;
    return ReadRunIn(OpenRunFolder(root->get(), which).get(), which);
}

std::optional<HeldRun> HoldJournaledRun(const std::u16string& folder, const std::string& id)
{
    std::optional<Fd> root = OpenJournalRoot(folder, false);
    if (!IsRunId(id) || !root)
        return std::nullopt;
    return HoldRunIn(root->get(), id);
}

std::optional<JournaledRun> ReadHeldRun(const HeldRun& run)
{
    return ReadRunIn(run.folder.get(), run.id);
}

void NotePutBack(const HeldRun& run, std::size_t number)
{
    try {
        WriteAll(run.entries.get(), "U " + std::to_string(number) + " %\n");
    } catch (const Error&) {
        // Taken for not put back, the file is then found as it was.
    }
}

void DropJournaledRun(const std::u16string& folder, const std::string& id)
{
    if (!IsRunId(id))
        return;
    if (std::optional<Fd> root = OpenJournalRoot(folder, false))
        DropRunIn(root->get(), id);
}

void SettleUnfinishedRuns(const std::u16string& folder)
{
    std::optional<Fd> root = OpenJournalRoot(folder, false);
    if (!root)
        return;
    for (const std::string& id : RunIdsIn(root->get())) {
        const std::optional<HeldRun> held = HoldRunIn(root->get(), id);
        if (!held)
            continue;  // still being written, or taken back
        std::optional<RunTotals> totals;
        const std::optional<JournaledRun> run = ReadRunIn(held->folder.get(), id, true, &totals);
        if (!run || totals)
            continue;  // finished
        // Its writer was killed (and so the run was read whole). A file it
        // had kept but not yet replaced still has the journal's name as a
        // second one: that name goes, or the next write-back would take the
        // file for one with other names.
        RunTotals settled;
        for (const JournalRecord& record : run->records) {
            if (record.kept == KeptAs::Nothing)
                continue;
            struct stat st {};
            if (::fstatat(held->folder.get(), record.keptName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (record.kept == KeptAs::Link && st.st_nlink > 1) {
                ::unlinkat(held->folder.get(), record.keptName.c_str(), 0);
                try {
                    WriteAll(held->entries.get(), "X " + std::to_string(record.number) + " %\n");
                } catch (const Error&) {
                    // Read back, the record finds its original gone.
                }
                continue;
            }
            settled.held += static_cast<std::uint64_t>(st.st_blocks) * 512;
            ++settled.kept;
        }
        AppendTotals(held->folder.get(), settled);
    }
}

void ApplyJournalLimits(const std::u16string& folder, JournalLimits limits, std::optional<std::uint64_t> ownHeld)
{
    if (ownHeld) {  // a run held by the caller, which stays: the others make room for it
        limits.keepRuns = limits.keepRuns > 0 ? limits.keepRuns - 1 : 0;
        limits.spaceBudget = limits.spaceBudget > *ownHeld ? limits.spaceBudget - *ownHeld : 0;
    }
    std::optional<Fd> root = OpenJournalRoot(folder, false);
    if (!root)
        return;
    // Runs dropped before whose removal was cut short are removed again.
    std::vector<std::string> dropped;
    for (const std::string& name : NamesIn(root->get()))
        if (name.starts_with(kDroppedPrefix) && IsRunId(std::string_view(name).substr(sizeof kDroppedPrefix - 1)))
            dropped.push_back(name);
    // A run dropped is renamed out of sight at once and removed in the background.
    const auto drop = [&](const std::string& id) {
        const std::string hidden = kDroppedPrefix + id;
        if (::renameat(root->get(), id.c_str(), root->get(), hidden.c_str()) == 0)
            dropped.push_back(hidden);
    };
    std::vector<JournaledRun> kept;
    std::vector<HeldRun> holds;  // held from their check to their drop
    for (const std::string& id : RunIdsIn(root->get())) {
        std::optional<HeldRun> held = HoldRunIn(root->get(), id);
        if (!held)
            continue;
        std::optional<RunTotals> totals;
        std::optional<JournaledRun> run = ReadRunIn(held->folder.get(), id, true, &totals);
        holds.push_back(std::move(*held));
        if (!run)
            continue;
        if (totals ? totals->kept == 0 : run->CanTakeBack() == 0)
            drop(id);
        else
            kept.push_back(std::move(*run));
    }
    std::uint64_t held = 0;
    for (const JournaledRun& run : kept)
        held += run.heldBytes;
    std::size_t first = 0;
    while (first < kept.size() && (kept.size() - first > limits.keepRuns || held > limits.spaceBudget)) {
        held -= kept[first].heldBytes;
        drop(kept[first].id);
        ++first;
    }
    RemoveInBackground(root->get(), dropped);
}

// ---- Putting a file back ---------------------------------------------------

namespace {

PutBackOutcome Left(PutBackStatus status, std::u16string reason)
{
    PutBackOutcome outcome;
    outcome.status = status;
    outcome.reason = std::move(reason);
    return outcome;
}

bool SameModified(const struct stat& st, const FileStamp& stamp)
{
    return (stamp.modifiedSeconds == 0 && stamp.modifiedNanoseconds == 0) ||
           (st.st_mtim.tv_sec == stamp.modifiedSeconds && st.st_mtim.tv_nsec == stamp.modifiedNanoseconds);
}

// The backup the run made goes with it, while it still holds exactly the
// original's bytes; one changed since stays.
void RemoveBackupOf(const JournalRecord& record)
{
    if (record.backup.empty())
        return;
    try {
        const PathInFolder where = ResolvePath(record.backup, false);
        Fd backup = OpenReadable(where.folder.get(), where.name);
        if (backup.get() < 0)
            return;
        const struct stat st = StatFd(backup.get());
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || static_cast<std::uint64_t>(st.st_size) != record.original.size ||
            ContentChecksum(ReadAll(backup.get())) != record.original.checksum)
            return;
        struct stat named {};
        if (::fstatat(where.folder.get(), where.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, st))
            ::unlinkat(where.folder.get(), where.name.c_str(), 0);
    } catch (const Error&) {
        // It stays.
    }
}

}  // namespace

PutBackOutcome PutBackFile(const HeldRun& run, const JournalRecord& record, bool dryRun, const WriteSetup& setup)
{
    if (record.kept == KeptAs::Nothing)
        return Left(PutBackStatus::NotKept, u"cannot be taken back: " + FromUtf8(record.notKeptWhy));
    Fd kept = OpenReadable(run.folder.get(), record.keptName);
    if (kept.get() < 0)
        return Left(PutBackStatus::OriginalChanged, u"its kept original is gone");
    std::string original;
    try {
        const struct stat st = StatFd(kept.get());
        const bool same = S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == record.original.size &&
                          (record.kept == KeptAs::Copy ||
                           (StampOf(st).identity == record.original.identity && SameModified(st, record.original)));
        if (same)
            original = ReadAll(kept.get());
        if (!same || ContentChecksum(original) != record.original.checksum)
            return Left(PutBackStatus::OriginalChanged, u"its kept original was changed");
    } catch (const Error& e) {
        return Left(PutBackStatus::Failed, FromUtf8(e.what()));
    } catch (const std::bad_alloc&) {
        return Left(PutBackStatus::Failed, u"The file is too large to be compared in memory");
    }

    const std::u16string path = FromNativePath(record.path);
    // What the name itself is now, its last link not followed.
    try {
        const PathInFolder where = ResolvePath(record.path, false);
        struct stat named {};
        if (::fstatat(where.folder.get(), where.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
            return Left(PutBackStatus::Gone, u"gone since the run");
        if (S_ISLNK(named.st_mode)) {
            const std::optional<FileIdentity> target = IdentityOf(path);
            if (!target || *target != record.written.identity)
                return Left(PutBackStatus::NowALink, u"now a link to another file");
        } else if (!S_ISREG(named.st_mode)) {
            return Left(PutBackStatus::AnotherFile, u"another file has its name now");
        }
    } catch (const Error& e) {
        if (e.code() == ENOENT)
            return Left(PutBackStatus::Gone, u"gone since the run");
        return Left(PutBackStatus::Failed, FromUtf8(e.what()));
    }

    try {
        FileLock lock(path, std::chrono::seconds(10), setup);
        if (!lock.Writable())
            return Left(PutBackStatus::Failed, FromUtf8(SystemMessage(lock.WriteError())));
        if (IdentityOfFd(lock.FolderDescriptor()) != record.folder)
            return Left(PutBackStatus::AnotherFile, u"its folder is another folder now");
        // Exactly what the run wrote: its bytes and time, and as a rule the
        // same file. Another file is taken for it only when it holds the
        // same bytes from the same moment, as a later run's file put back
        // from a copy does.
        const struct stat now = StatFd(lock.FileDescriptor());
        const FileIdentity nowIdentity = StampOf(now).identity;
        const bool sameFile = nowIdentity == record.written.identity;
        std::string bytes = lock.Read();
        const std::uint64_t checksum = ContentChecksum(bytes);
        if (nowIdentity == record.original.identity && bytes.size() == record.original.size &&
            SameModified(now, record.original) && checksum == record.original.checksum &&
            (record.written.identity != record.original.identity || checksum != record.written.checksum))
            return Left(PutBackStatus::AsItWas, {});
        if (bytes.size() != record.written.size || !SameModified(now, record.written) ||
            checksum != record.written.checksum) {
            if (!sameFile)
                return Left(PutBackStatus::AnotherFile, u"another file has its name now");
            return Left(PutBackStatus::ChangedSinceRun, u"changed since the run");
        }
        if (!sameFile && record.written.modifiedSeconds == 0 && record.written.modifiedNanoseconds == 0)
            return Left(PutBackStatus::AnotherFile, u"another file has its name now");
        if (now.st_uid != record.written.owner || now.st_gid != record.written.group ||
            now.st_mode != record.written.mode)
            return Left(PutBackStatus::ChangedSinceRun, u"its owner or mode changed since the run");
        PutBackOutcome outcome;
        outcome.status = PutBackStatus::PutBack;
        if (dryRun) {
            outcome.nowBytes = std::move(bytes);
            outcome.originalBytes = std::move(original);
            return outcome;
        }
        const int into = lock.FolderDescriptor();
        struct stat named {};
        if (::fstatat(into, lock.Name().c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, now))
            return Left(PutBackStatus::ChangedSinceRun, u"changed since the run");
        if (record.kept == KeptAs::Link) {
            // The very file the run replaced takes its name back, with
            // everything it had.
            if (::renameat(run.folder.get(), record.keptName.c_str(), into, lock.Name().c_str()) != 0)
                return Left(PutBackStatus::Failed, FromUtf8(SystemMessage(errno)));
        } else {
            PendingRewrite rewrite(lock, std::move(original));
            rewrite.Commit(lock.Version());
            const struct timespec times[2] = {{0, UTIME_OMIT},
                                              {record.original.modifiedSeconds, record.original.modifiedNanoseconds}};
            ::utimensat(into, lock.Name().c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        RemoveBackupOf(record);
        return outcome;
    } catch (const Error& e) {
        if (e.code() == ENOENT)
            return Left(PutBackStatus::Gone, u"gone since the run");
        return Left(PutBackStatus::Failed, FromUtf8(e.what()));
    } catch (const std::bad_alloc&) {
        return Left(PutBackStatus::Failed, u"The file is too large to be compared in memory");
    }
}

}  // namespace sorvane
