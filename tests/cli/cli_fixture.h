#pragma once
// sorvane-cli run from a fresh folder of its own (its log lands beside it),
// with a working folder, standard input and standard error of the test's
// choosing, and started without waiting when a test needs to signal it. Its
// settings file is the fixture's own (config/), unless a test names
// another XDG_CONFIG_HOME: the desktop's tests change the user's.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sorvane::testing {

// The program's arguments and how it is started.
struct Launch {
    explicit Launch(std::vector<std::string> arguments) : args(std::move(arguments)) {}
    Launch& In(std::string folder) { return setup.workDir = std::move(folder), *this; }
    Launch& Input(std::string file) { return setup.input = std::move(file), *this; }
    Launch& Env(std::vector<std::string> entries) { return setup.extraEnv = std::move(entries), *this; }
    Launch& ErrorTo(int fd) { return setup.errorFd = fd, *this; }

    std::vector<std::string> args;
    ProgramSetup setup;  // the working folder empty: the test's work/ folder
};

class CliFixture : public ::testing::Test {
protected:
    TempDir dir;
    std::string program;

    void SetUp() override
    {
        dir.MakeFolder("bin");
        dir.MakeFolder("work");
        // Every program the test starts keeps its runs' journals here.
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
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
    std::string ConfigHome() const { return "XDG_CONFIG_HOME=" + dir / "config"; }
    std::string JournalFolder() const { return dir / "state/ZANDREL/Sorvane/runs"; }

    // Starts the program, in work/ unless told otherwise.
    std::unique_ptr<StartedProgram> Start(Launch launch)
    {
        if (launch.setup.workDir.empty())
            launch.setup.workDir = dir / "work";
        const bool ownConfig = std::any_of(launch.setup.extraEnv.begin(), launch.setup.extraEnv.end(),
                                           [](const std::string& entry) { return entry.starts_with("XDG_CONFIG_HOME="); });
        if (!ownConfig)
            launch.setup.extraEnv.push_back(ConfigHome());

        return std::make_unique<StartedProgram>(program, launch.args, launch.setup);
    }
    RunResult Run(const Launch& launch) { return Start(launch)->Finish(); }
    RunResult Run(const std::vector<std::string>& args) { return Run(Launch(args)); }

    // Root writes anywhere: a test of what a user cannot do runs the program
    // as kOther when it runs as root, which takes setpriv.
    static bool RunsAsRoot() { return ::geteuid() == 0; }
    static bool CanRunUnprivileged() { return !RunsAsRoot() || ::access("/usr/bin/setpriv", X_OK) == 0; }
    RunResult RunUnprivileged(const std::vector<std::string>& args)
    {
        if (!RunsAsRoot())
            return Run(args);
        const std::string id = std::to_string(kOther);
        std::vector<std::string> full{"--reuid=" + id, "--regid=" + id, "--clear-groups", program};
        full.insert(full.end(), args.begin(), args.end());
        return RunProgram("/usr/bin/setpriv", full, {ConfigHome()});
    }
};

}  // namespace sorvane::testing
