#pragma once
// sorvane-cli run from a fresh folder of its own (its log lands beside it),
// with a working folder, standard input and standard error of the test's
// choosing, and started without waiting when a test needs to signal it.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace sorvane::testing {

struct Launch {
    explicit Launch(std::vector<std::string> arguments) : args(std::move(arguments)) {}
    Launch& In(std::string folder) { return workDir = std::move(folder), *this; }
    Launch& Input(std::string file) { return input = std::move(file), *this; }
    Launch& Env(std::vector<std::string> entries) { return env = std::move(entries), *this; }
    Launch& ErrorTo(int fd) { return errorFd = fd, *this; }

    std::vector<std::string> args;
    std::string workDir;              // empty: the test's work/ folder
    std::string input = "/dev/null";  // the file standard input reads
    std::vector<std::string> env;     // extra "NAME=value" entries
    std::optional<int> errorFd;       // standard error on this descriptor instead of a file
};

class CliFixture : public ::testing::Test {
protected:
    TempDir dir;
    std::string program;

    void SetUp() override
    {
        dir.MakeFolder("bin");
        dir.MakeFolder("work");
        program = dir / "bin/sorvane-cli";
        std::filesystem::copy_file(SORVANE_CLI, program);
        ::chmod(program.c_str(), 0755);
    }

    std::string Work(const std::string& name) const { return dir / ("work/" + name); }
    std::string WriteWork(const std::string& name, const std::string& bytes) const
    {
        return dir.Write("work/" + name, bytes);
    }
    std::string Log() const { return Exists(dir / "bin/log.txt") ? ReadBytes(dir / "bin/log.txt") : ""; }

    // Starts the program (in work/ unless told otherwise); output goes to out.txt and err.txt beside it.
    pid_t Start(const Launch& launch)
    {
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
        std::vector<char*> argv;
        for (auto& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool overridden = false;
            for (const std::string& extra : launch.env)
                overridden |= extra.rfind(name, 0) == 0;
            if (!overridden)
                envStrings.push_back(entry);
        }
        envStrings.insert(envStrings.end(), launch.env.begin(), launch.env.end());
        std::vector<char*> envp;
        for (auto& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string workDir = launch.workDir.empty() ? dir / "work" : launch.workDir;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, launch.input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (launch.errorFd)
            posix_spawn_file_actions_adddup2(&actions, *launch.errorFd, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // Waits for it: the exit status (128 + the signal for one that killed it) and its output.
    RunResult Finish(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = ReadBytes(dir / "out.txt");
        result.err = Exists(dir / "err.txt") ? ReadBytes(dir / "err.txt") : "";
        return result;
    }
    RunResult Run(const Launch& launch) { return Finish(Start(launch)); }
    RunResult Run(const std::vector<std::string>& args) { return Run(Launch(args)); }
};

}  // namespace sorvane::testing
