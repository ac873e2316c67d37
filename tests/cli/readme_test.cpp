// README's examples, run as a reader would run them, so that README cannot
// drift from the program. A ```console block is a session: each "$ " line a
// command, the lines under it what it prints (standard output and standard
// error as they go to one terminal). A ```sh block must run without a
// failure. ```text blocks (the build, the synopsis) are not run.
//
// Every block starts in a fresh folder holding the small tree the examples
// use, with the program (a copy, whose log lands beside it) on the path.
#include "cli/cli_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using testing::ReadBytes;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

struct Block {
    std::string kind;  // the fence's info string
    int line = 0;  // where it starts in README.md
    std::vector<std::string> lines;
};

std::vector<Block> ReadmeBlocks()
{
    std::istringstream readme(ReadBytes(std::string(SORVANE_SOURCE_DIR) + "/README.md"));
    std::vector<Block> blocks;
    std::string text;
    bool inside = false;
    for (int number = 1; std::getline(readme, text); ++number) {
        if (text.starts_with("```")) {
            if (!inside)
                blocks.push_back(Block{text.substr(3), number, {}});
            inside = !inside;
            continue;
        }
        if (inside)
            blocks.back().lines.push_back(text);
    }
    return blocks;
}

class Readme : public testing::CliFixture {
protected:
    std::vector<std::string> env;

    void SetUp() override
    {
        CliFixture::SetUp();
        env = {"PATH=" + dir / "bin" + ":/usr/local/bin:/usr/bin:/bin",
               "HOME=" + dir / "home",
               "XDG_CONFIG_HOME=" + dir / "home/.config",
               "XDG_DATA_HOME=" + dir / "home/.local/share",
               "XDG_STATE_HOME=" + dir / "home/.local/state",
               "LC_ALL=C.UTF-8",
               "TERM=dumb"};
    }

    // The tree every example starts from, in a folder of its own.
    std::string FreshTree(int line)
    {
        const std::string root = "work-" + std::to_string(line);
        dir.Write(root + "/docs/a.txt", "The colour of the sky.\n");
        dir.Write(root + "/docs/b.txt", "Colour, colour\nand more colour\n");
        dir.Write(root + "/notes.txt", "Nothing to see here.\n");
        dir.Write(root + "/list.txt", "docs/a.txt\ndocs/b.txt\n");
        return dir / root;
    }

    RunResult Shell(const std::string& folder, const std::string& script, const std::string& options)
    {
        return RunProgram("/bin/bash", {options, "cd \"$0\" && " + script, folder}, env);
    }
};

TEST_F(Readme, EveryExampleDoesWhatItSays)
{
    const std::vector<Block> blocks = ReadmeBlocks();
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front().kind, "console") << "the quick start comes first";
    int commands = 0;
    for (const Block& block : blocks) {
        SCOPED_TRACE("README.md:" + std::to_string(block.line));
        if (block.kind == "sh") {
            std::string script;
            for (const std::string& text : block.lines)
                script += text + "\n";
            const RunResult r = Shell(FreshTree(block.line), "set -e\n" + script, "-c");
            EXPECT_EQ(r.exitCode, 0) << script << r.out << r.err;
            ++commands;
            continue;
        }
        if (block.kind != "console")
            continue;
        const std::string folder = FreshTree(block.line);
        for (std::size_t at = 0; at < block.lines.size();) {
            ASSERT_TRUE(block.lines[at].starts_with("$ ")) << block.lines[at];
            const std::string command = block.lines[at].substr(2);
            std::string expected;
            for (++at; at < block.lines.size() && !block.lines[at].starts_with("$ "); ++at)
                expected += block.lines[at] + "\n";
            const RunResult r = Shell(folder, "exec 2>&1\n" + command, "-c");
            // A run's id holds its time and a random part: any id stands for any other.
            static const std::regex runId("[0-9]{8}-[0-9]{6}-[0-9]{6}");
            EXPECT_EQ(std::regex_replace(r.out, runId, "RUN-ID"), std::regex_replace(expected, runId, "RUN-ID"))
                << "$ " << command;
            ++commands;
        }
    }
    EXPECT_GE(commands, 20) << "README's examples were found";
}

}  // namespace
}  // namespace sorvane
