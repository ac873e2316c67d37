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

}  // namespace sorvane::testing
