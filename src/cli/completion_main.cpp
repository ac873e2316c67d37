// Writes the shell completions and the manual page of sorvane-cli made from
// its option table:
//   sorvane-cli-completion CONTRIB_FOLDER
#include "cli/options.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: sorvane-cli-completion CONTRIB_FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    // Each name starts with a slash and is appended as it is to the folder argument.
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"/sorvane-cli.bash", sorvane::CompletionScript(sorvane::CompletionShell::Bash)},
        {"/_sorvane-cli", sorvane::CompletionScript(sorvane::CompletionShell::Zsh)},
        {"/sorvane-cli.1", sorvane::ManPage()},
    };
    for (const auto& file : files) {
        std::ofstream out(folder + file.name, std::ios::binary | std::ios::trunc);
        out << file.text;
        // The flush reports a failed open or write through the stream's state, so one check covers
        // both; the first file that fails ends with status 1, leaving later files unwritten.
        if (!out.flush()) {
            std::fprintf(stderr, "Cannot write %s%s\n", folder.c_str(), file.name);
            return 1;
        }
    }
    return 0;
}
