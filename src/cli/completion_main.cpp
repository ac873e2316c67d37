// Writes the shell completions of sorvane-cli made from its option table:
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
    const struct {
        const char* name;
        sorvane::CompletionShell shell;
    } scripts[] = {{"/sorvane-cli.bash", sorvane::CompletionShell::Bash}, {"/_sorvane-cli", sorvane::CompletionShell::Zsh}};
    for (const auto& script : scripts) {
        std::ofstream out(folder + script.name, std::ios::binary | std::ios::trunc);
        out << sorvane::CompletionScript(script.shell);
        if (!out.flush()) {
            std::fprintf(stderr, "Cannot write %s%s\n", folder.c_str(), script.name);
            return 1;
        }
    }
    return 0;
}
