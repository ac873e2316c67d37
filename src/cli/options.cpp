#include "cli/options.h"

#include "platform/error.h"

#include <algorithm>
#include <array>

namespace sorvane {
namespace {

constexpr std::array kOptions{
    CliOption{"case-sensitive", "", "Case Sensitive"},
    CliOption{"whole-word", "", "Match Whole Word Only"},
    CliOption{"regex", "", "Use RegEx"},
    CliOption{"backup", "", "Backup modifying files"},
    CliOption{"dynamic-variables", "", "Use Dynamic Variables"},
    CliOption{"find", "TEXT", "the Find text itself, in place of FINDFILE"},
    CliOption{"replace", "TEXT", "the Replace text itself, in place of REPLACEFILE"},
    CliOption{"dry-run", "", "change nothing: print a unified diff of what would change"},
    CliOption{"keep-line-endings", "", "write changed files with their own kind of line break"},
    CliOption{"json", "", "report every file as one JSON object a line, then the counts"},
    CliOption{"quiet", "", "no progress line and no message for each failed file"},
    CliOption{"null", "", "list names end with NUL (find -print0), not a line break", '0'},
    CliOption{"help", "", "show this text"},
    CliOption{"version", "", "show the program's name and version"},
};

const CliOption* FindOption(std::string_view name)
{
    for (const CliOption& option : kOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

// The option "-X" stands for; none for any other word (which stays an argument).
const CliOption* FindShortOption(std::string_view word)
{
    if (word.size() != 2 || word[0] != '-' || word[1] == '-')
        return nullptr;
    for (const CliOption& option : kOptions)
        if (option.shortName == word[1])
            return &option;
    return nullptr;
}

}  // namespace

std::span<const CliOption> CliOptions()
{
    return kOptions;
}

bool ParsedCommandLine::Has(std::string_view name) const
{
    return Count(name) != 0;
}

std::size_t ParsedCommandLine::Count(std::string_view name) const
{
    return std::count_if(options.begin(), options.end(), [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> ParsedCommandLine::Value(std::string_view name) const
{
    for (const auto& [optionName, value] : options)
        if (optionName == name)
            return value;
    return std::nullopt;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && parsed.arguments.empty()) {
            if (const CliOption* option = FindShortOption(arg); option && option->argument.empty()) {
                parsed.options.emplace_back(option->name, std::string());
                continue;
            }
        }
        if (optionsEnded || !parsed.arguments.empty() || !arg.starts_with("--")) {
            parsed.arguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const CliOption* option = FindOption(name);
        if (!option)
            throw Error("unknown option '" + arg + "'");
        std::string value;
        if (option->argument.empty()) {
            if (equals != std::string::npos)
                throw Error("option '--" + name + "' takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            throw Error("option '--" + name + "' needs a value (" + std::string(option->argument) + ")");
        }
        parsed.options.emplace_back(name, std::move(value));
    }
    return parsed;
}

std::string UsageText()
{
    std::string text =
        "Usage: sorvane-cli [OPTIONS] [--] LISTFILE [FINDFILE [REPLACEFILE [SWITCH]]]\n"
        "\n"
        "Adds every line of LISTFILE (- for standard input) to the file list, takes\n"
        "the Find text from FINDFILE and the Replace text from REPLACEFILE, and with\n"
        "SWITCH -execute replaces in every listed file. With --find or --replace the\n"
        "text's file is left out of the arguments.\n"
        "\n"
        "Options (before the first file name):\n";
    for (const CliOption& option : kOptions) {
        std::string left = option.shortName ? std::string("  -") + option.shortName + ", --" : std::string("  --");
        left += std::string(option.name);
        if (!option.argument.empty())
            left += " " + std::string(option.argument);
        left.resize(std::max<std::size_t>(left.size() + 2, 26), ' ');
        text += left + std::string(option.help) + "\n";
    }
    text +=
        "\n"
        "Exit status: 0 done (or nothing to run), 1 some file failed or the changes\n"
        "could not be made durable, 2 usage error, unreadable list/find/replace file\n"
        "or a warning, 3 standard output or standard error could not be written,\n"
        "128 + the signal's number when a signal ended the run between two files.\n";
    return text;
}

std::string CompletionScript(CompletionShell shell)
{
    std::string script;
    if (shell == CompletionShell::Bash) {
        std::string all, valued, shorts;  // option words, each followed by a space
        for (const CliOption& option : kOptions) {
            all += "--" + std::string(option.name) + " ";
            if (option.shortName) {
                all += std::string("-") + option.shortName + " ";
                shorts += std::string("-") + option.shortName + " ";
            }
            if (!option.argument.empty())
                valued += "--" + std::string(option.name) + " ";
        }
        // Bash splits "--find=TEXT" into "--find", "=" and "TEXT"; a word
        // after an option that takes a value (or after its "=") is that value.
        script =
            "# bash completion for sorvane-cli (generated from its option table)\n"
            "_sorvane_cli_takes_value()\n"
            "{\n"
            "    case \" " + valued + "\" in\n"
            "        *\" $1 \"*) return 0 ;;\n"
            "    esac\n"
            "    return 1\n"
            "}\n"
            "_sorvane_cli()\n"
            "{\n"
            "    local cur=${COMP_WORDS[COMP_CWORD]} i word\n"
            "    local prev=${COMP_WORDS[COMP_CWORD-1]} before=${COMP_WORDS[COMP_CWORD-2]}\n"
            "    COMPREPLY=()\n"
            "    if _sorvane_cli_takes_value \"$prev\" || { [[ $prev == = ]] && _sorvane_cli_takes_value \"$before\"; }; then\n"
            "        return 0\n"
            "    fi\n"
            "    # Options come before the first file name.\n"
            "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
            "        word=${COMP_WORDS[i]}\n"
            "        [[ $word == -- ]] && break\n"
            "        [[ $word == --* || $word == = || \" " + shorts + "\" == *\" $word \"* ]] && continue\n"
            "        _sorvane_cli_takes_value \"${COMP_WORDS[i-1]}\" && continue\n"
            "        [[ ${COMP_WORDS[i-1]} == = ]] && _sorvane_cli_takes_value \"${COMP_WORDS[i-2]}\" && continue\n"
            "        break\n"
            "    done\n"
            "    if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then\n"
            "        mapfile -t COMPREPLY < <(compgen -W \"" + all + "\" -- \"$cur\")\n"
            "        return 0\n"
            "    fi\n"
            "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
            "}\n"
            "complete -o filenames -F _sorvane_cli sorvane-cli\n";
    } else {
        script =
            "#compdef sorvane-cli\n"
            "# zsh completion for sorvane-cli (generated from its option table)\n"
            "_arguments -S \\\n";
        for (const CliOption& option : kOptions) {
            std::string help(option.help);
            // Brackets and colons end a zsh option description.
            std::replace(help.begin(), help.end(), ':', ',');
            std::replace(help.begin(), help.end(), '[', '(');
            std::replace(help.begin(), help.end(), ']', ')');
            // Inside the single quotes of the script.
            for (std::size_t at = help.find('\''); at != std::string::npos; at = help.find('\'', at + 4))
                help.replace(at, 1, "'\\''");
            if (option.shortName)
                script += std::string("  '-") + option.shortName + "[" + help + "]' \\\n";
            script += "  '--" + std::string(option.name) + (option.argument.empty() ? "" : "=") + "[" + help + "]";
            if (!option.argument.empty())
                script += ":" + std::string(option.argument) + ": ";
            script += "' \\\n";
        }
        script +=
            "  '1:list file (- for standard input):_files' \\\n"
            "  '2:find file:_files' \\\n"
            "  '3:replace file:_files' \\\n"
            "  '4:switch:(-execute)'\n";
    }
    return script;
}

}  // namespace sorvane
