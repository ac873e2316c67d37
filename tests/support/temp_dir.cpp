/*
 * Gives tests a private temporary folder that is created on construction and deleted with
 * everything in it on destruction, with small file helpers around it. It also runs a program
 * without a shell and collects its exit code, standard output and standard error. StartedProgram
 * spawns the child at once and owns it until Finish reaps it. Finish runs from the destructor if
 * the test never called it, so the child is always waited for. The child's output goes to unlinked
 * temporary files, which Finish rewinds and reads after the child has exited.
 */
#include "support/temp_dir.h"

#include "text/text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorvane::testing {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used only when it is set and non-empty. mkdtemp rewrites the six X characters in
    // place, so after the call pattern holds the created folder's name.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/sorvane-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Every step takes an error code, so the destructor never throws. A failure only leaves the
    // folder behind.
    std::error_code ec;
    // Tests may leave read-only folders behind; open them up before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Each folder is opened up before the iterator's next increment descends into it, which
        // lets the walk list a folder that a test made unreadable. Links are passed over so that a
        // chmod never reaches a folder outside this one.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
}

std::u16string TempDir::u16(const std::string& name) const
{
    return FromNativePath(*this / name);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const
{
    const std::string full = *this / name;
    // Parent folders are made first, so a name such as "a/b/c.txt" works in a fresh folder. trunc
    // replaces any older content rather than appending to it.
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state covers both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + full);
    return full;
}

std::string TempDir::MakeFolder(const std::string& name) const
{
    const std::string full = *this / name;
    std::filesystem::create_directories(full);
    return full;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Exists(const std::string& path)
{
    struct stat st {};
    // lstat looks at the entry itself, so a link whose target is missing still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

namespace {

// Reads a descriptor from its current offset to end of file, retrying reads that a signal
// interrupted. A read error ends the loop with whatever was read so far.
std::string Slurp(int fd)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnv)
{
    ProgramSetup setup;
    setup.extraEnv = extraEnv;
    // The temporary StartedProgram is finished here, so its destructor sees finished_ set and does
    // not wait a second time.
    return StartedProgram(program, args, setup).Finish();
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const ProgramSetup& setup)
{
    char outName[] = "/tmp/sorvane-out-XXXXXX";
    char errName[] = "/tmp/sorvane-err-XXXXXX";
    // Both files are unlinked right away. The open descriptors keep them alive until Finish closes
    // them, and no file name is left behind in /tmp.
    outFd_ = ::mkstemp(outName);
    errFd_ = ::mkstemp(errName);
    ::unlink(outName);
    ::unlink(errName);

    // argv points into argStrings and envp points into envStrings, so both vectors must stay alive
    // until posix_spawn returns.
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        bool overridden = false;
        for (const auto& extra : setup.extraEnv)
            overridden |= extra.compare(0, eq + 1, entry, 0, eq + 1) == 0;
        if (!overridden)
            envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), setup.extraEnv.begin(), setup.extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd_, 1);
    // Standard output always goes to the temporary file. When the caller gives a descriptor,
    // standard error goes there instead, so errFd_ stays empty and RunResult.err comes back empty.
    posix_spawn_file_actions_adddup2(&actions, setup.errorFd >= 0 ? setup.errorFd : errFd_, 2);
    posix_spawn_file_actions_addopen(&actions, 0, setup.input.c_str(), O_RDONLY, 0);
    if (!setup.workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, setup.workDir.c_str());
    pid_t pid = 0;
    // posix_spawn does not search PATH, so program must be a path to the file. It reports failure
    // through its return value rather than errno, hence strerror(rc).
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ::close(outFd_);
        ::close(errFd_);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
    pid_ = pid;
}

StartedProgram::~StartedProgram()
{
    // Reaps the child when a test returns without calling Finish.
    if (!finished_)
        Finish();
}

RunResult StartedProgram::Finish()
{
    finished_ = true;
    int status = 0;
    // Waits until the child ends, retrying only when a signal interrupts the wait.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    RunResult result;
    // A child killed by a signal is reported the way shells do, as 128 plus the signal number:
    // SIGTERM (15) gives 143.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::lseek(outFd_, 0, SEEK_SET);
    ::lseek(errFd_, 0, SEEK_SET);
    // The child's writes, made through the same open files, moved their offsets to the end; the
    // lseek calls above rewound them so the reads start from the beginning.
    result.out = Slurp(outFd_);
    result.err = Slurp(errFd_);
    ::close(outFd_);
    ::close(errFd_);
    return result;
}

bool GiveToOther(const std::string& path)
{
    // lchown changes the owner of a link itself rather than of its target. It needs root, and the
    // nodiscard result means callers must check it.
    return ::lchown(path.c_str(), kOther, kOther) == 0;
}

}  // namespace sorvane::testing
