#pragma once
// A fresh temporary folder per test, removed afterwards, with helpers that
// write and read files byte by byte.
#include <string>
#include <vector>

namespace sorvane::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Native path of the folder, without a trailing slash.
    const std::string& path() const { return path_; }
    // Native path of a file or folder inside it.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The same as a UTF-16 path.
    std::u16string u16(const std::string& name) const;

    // Writes bytes to a file inside the folder (creating parent folders); returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::string MakeFolder(const std::string& name) const;

private:
    std::string path_;
};

// The bytes of a file; throws when it cannot be read.
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);

// The other user of the tests that act for another user (they need root):
// the system's unprivileged "nobody", user and group.
inline constexpr unsigned kOther = 65534;
// Gives a file, folder or link (not what it leads to) to that user; false
// when it cannot.
[[nodiscard]] bool GiveToOther(const std::string& path);

// The result of running a program.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs a program with arguments (no shell), with extra environment entries
// ("NAME=value") added to the current environment.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnv = {});

// Where a started program runs and what its standard streams are.
struct ProgramSetup {
    std::vector<std::string> extraEnv;  // "NAME=value", in place of the same name in this environment
    std::string workDir;                // empty: this process's
    std::string input = "/dev/null";    // the file standard input reads
    int errorFd = -1;                   // standard error on this descriptor instead of being collected
};

// A program started without waiting for it (to signal it, say); Finish
// waits and collects its output, as RunProgram does. Output goes to
// temporary files, so that no pipe can fill up and block it.
class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& args, const ProgramSetup& setup = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    int pid() const { return pid_; }
    RunResult Finish();

private:
    int pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    bool finished_ = false;
};

}  // namespace sorvane::testing
