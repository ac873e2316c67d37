/*
 * Holds the one table of command-line options and builds the parser, the usage text and the bash
 * and zsh completion scripts from it, so each option reaches all of them alike. ParseCommandLine
 * walks the words in order and records each option as a name and value pair until the first file
 * name, "-", -execute switch or "--". After that every word is an argument, and a word that names
 * a known option throws an Error. ParsedCommandLine's Has, Count and Value then scan those pairs.
 * UsageText and CompletionScript list the options in table order.
 */
#include "cli/options.h"

#include "app/application.h"
#include "text/error.h"
#include "text/text.h"

#include <algorithm>
#include <array>

namespace sorvane {
namespace {

// Short forms follow the field's tools where they have one: grep and
// ripgrep (-s, -w, -E, -e, -r, -q, -0), sed and make (-n), cp (-b).
constexpr std::array kOptions{
    CliOption{"case-sensitive", "", "Case Sensitive (matching ignores case without it)", 's'},
    CliOption{"whole-word", "", "Match Whole Word Only (makes Find a pattern)", 'w'},
    CliOption{"regex", "", "Use RegEx (PCRE2)", 'E'},
    CliOption{"backup", "", "Backup modifying files (name.bak, name (2).bak, ...)", 'b'},
    CliOption{"dynamic-variables", "", "Use Dynamic Variables ($filename, $filedir, ...)"},
    CliOption{"find", "TEXT", "the Find text itself, in place of FINDFILE", 'e'},
    CliOption{"replace", "TEXT", "the Replace text itself, in place of REPLACEFILE", 'r'},
    CliOption{"dry-run", "", "change nothing; print a patch of what would change", 'n'},
    CliOption{"keep-line-endings", "", "change only what matched; keep every line break (binary files always)"},
    CliOption{"no-keep-line-endings", "", "write every changed line with CR LF, whatever the settings say"},
    CliOption{"preserve-case", "", "give each replacement its match's case (Colour to Color, COLOUR to COLOR)"},
    CliOption{"no-preserve-case", "", "put the Replace text in as typed, whatever the settings say"},
    CliOption{"json", "", "one JSON line for every file, then one of counts"},
    CliOption{"no-undo", "", "keep no way back from this run (see --undo)"},
    CliOption{"undo", "", "take back the last run (or the run ID given after it), file by file"},
    CliOption{"list-runs", "", "list the runs that can be taken back"},
    CliOption{"quiet", "", "no progress line and no message for each failed file", 'q'},
    CliOption{"null", "", "list names end with NUL, as find -print0 writes", '0'},
    CliOption{"help", "", "show this text", 'h'},
    CliOption{"version", "", "show the program's name and version", 'V'},
};

// A linear scan by exact long name, without the leading dashes; nullptr when no entry has that
// name.
const CliOption* FindOption(std::string_view name)
{
    for (const CliOption& option : kOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

// Returns the first entry whose short letter equals name, or nullptr; the letter comparison is
// case-sensitive, so -E and -e are distinct.
const CliOption* FindShortOption(char name)
{
    for (const CliOption& option : kOptions)
        if (option.shortName == name)
            return &option;
    return nullptr;
}

// "-s", "-sw0", "-eTEXT": a word of short options (and no lone "-", which
// names standard input).
bool IsShortOptionWord(std::string_view word)
{
    // "-" fails the size test and "--json" the second character, while "-0" and "-eTEXT" pass.
    return word.size() >= 2 && word[0] == '-' && word[1] != '-';
}

// Whether the word would have been an option before the first file name.
bool LooksLikeOption(std::string_view word)
{
    // Only a known long name counts, so "--json=1" looks like an option but "--nosuch" does not
    // and is later taken as a file name.
    if (word.starts_with("--") && word.size() > 2)
        return FindOption(word.substr(2, word.find('=') - 2)) != nullptr;  // npos - 2 is to the end still
    // A longer word of short options would catch a mistyped switch ("-exectue" is -e "xectue").
    return word.size() == 2 && IsShortOptionWord(word) && FindShortOption(word[1]) != nullptr;
}

// The -execute switch, in any letter case.
bool IsRunSwitch(std::string_view word)
{
    // The word goes through FromNativePath before the case-blind comparison that IsExecuteSwitch
    // makes.
    return IsExecuteSwitch(FromNativePath(word));
}

}  // namespace

std::span<const CliOption> CliOptions()
{
    // The span views the constexpr table, which lives for the whole program; its order is the
    // order of the usage text, the man page and both completion scripts.
    return kOptions;
}

bool ParsedCommandLine::Has(std::string_view name) const
{
    // A switch given with no value still counts, because presence is judged by count and not by
    // value.
    return Count(name) != 0;
}

std::size_t ParsedCommandLine::Count(std::string_view name) const
{
    // Repeats are kept, not merged: "-ss" or "-s --case-sensitive" records two pairs and gives 2.
    return std::count_if(options.begin(), options.end(), [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> ParsedCommandLine::Value(std::string_view name) const
{
    // The first occurrence wins. A switch that takes no value yields an empty string, not nullopt;
    // nullopt means only that the option never appeared.
    for (const auto& [optionName, value] : options)
        if (optionName == name)
            return value;
    return std::nullopt;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    // Set by "--", after which even "-x" or "--json" is an argument and never a reason to throw.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The check runs before the word is stored. "list.txt --json" and "list.txt -s" throw,
        // while "list.txt -execute" and "list.txt -x" pass as arguments, since LooksLikeOption
        // only knows table options of two characters or long names.
        if (!optionsEnded && !parsed.arguments.empty() && LooksLikeOption(arg))
            throw Error("option '" + arg + "' must come before the first file name");
        // The switch is an argument wherever it stands; so is "-" (standard input).
        if (optionsEnded || !parsed.arguments.empty() || arg == "-" || IsRunSwitch(arg) || !arg.starts_with("-")) {
            parsed.arguments.push_back(arg);
            continue;
        }
        // "--" only gets here before any argument; a second "--" after it is stored as an argument
        // because optionsEnded is already set.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (IsShortOptionWord(arg)) {
            // A word of switches; one that takes a value takes the rest of
            // the word, or the next word.
            for (std::size_t at = 1; at < arg.size(); ++at) {
                const CliOption* option = FindShortOption(arg[at]);
                if (!option)
                    throw Error(std::string("unknown option '-") + arg[at] + "'");
                std::string value;
                // A value option eats the rest of the word or else the next word. Traced:
                // "-seTEXT" gives case-sensitive, then find with value "TEXT"; "-se TEXT" gives
                // the same by taking args[i+1] and advancing i.
                if (!option->argument.empty()) {
                    if (at + 1 < arg.size())
                        value = arg.substr(at + 1);
                    else if (i + 1 < args.size())
                        value = args[++i];
                    else
                        throw Error(std::string("option '-") + arg[at] + "' needs a value (" +
                                    std::string(option->argument) + ")");
                    // Ending the letter loop here keeps the value's characters from being read as
                    // further switches.
                    at = arg.size();
                }
                parsed.options.emplace_back(option->name, std::move(value));
            }
            continue;
        }
        // Only words starting with "--" and longer than two characters get here, so substr(2) is
        // in range. Traced: "--find=a=b" splits at the first '=' into name "find" and value "a=b".
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const CliOption* option = FindOption(name);
        if (!option)
            throw Error("unknown option '" + arg + "'");
        std::string value;
        // A switch given a value is refused rather than ignored: "--json=1" throws.
        if (option->argument.empty()) {
            if (equals != std::string::npos)
                throw Error("option '--" + name + "' takes no value");
        } else if (equals != std::string::npos) {
            // "--find=" yields an empty value, which differs from a missing one; the missing case
            // takes the next word instead.
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, so "--find -x" gives find the value
            // "-x".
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
        "Usage: sorvane-cli [OPTIONS] [--] LISTFILE [FINDFILE [REPLACEFILE [-execute]]]\n"
        "       sorvane-cli --undo [--dry-run] [--json] [ID]\n"
        "       sorvane-cli --list-runs [--json]\n"
        "Replace a text in every file LISTFILE names, one name a line (- reads the\n"
        "list from standard input).\n"
        "\n"
        "The Find text is FINDFILE's content or --find's, the Replace text\n"
        "REPLACEFILE's or --replace's (the text's file is then left out). Nothing is\n"
        "changed without -execute; --dry-run shows what would change instead.\n"
        "\n"
        "Matching ignores case unless -s is given, and the Replace text goes in as\n"
        "typed unless --preserve-case is given. Every line of a changed file is\n"
        "written back with CR LF unless --keep-line-endings is given, which changes\n"
        "only what matched (a binary file, one that holds a NUL, always gets only\n"
        "that). The desktop's File > Keep Line Breaks and File > Preserve Case make\n"
        "these the defaults here too; --no-keep-line-endings and --no-preserve-case\n"
        "then turn them off for one run.\n"
        "\n"
        "  rg -il0 colour | sorvane-cli -0 --keep-line-endings --preserve-case -e colour -r color - -execute\n"
        "\n"
        "Options (before the first file name):\n";
    // Each left column is padded to 28 characters, or to two spaces past its end when longer.
    // Traced: "      --no-keep-line-endings" is 28 characters and becomes 30, so help text always
    // has a gap before it.
    for (const CliOption& option : kOptions) {
        std::string left = option.shortName ? std::string("  -") + option.shortName + ", --" : std::string("      --");
        left += std::string(option.name);
        if (!option.argument.empty())
            left += " " + std::string(option.argument);
        left.resize(std::max<std::size_t>(left.size() + 2, 28), ' ');
        text += left + std::string(option.help) + "\n";
    }
    text +=
        "\n"
        "Every run that changes files keeps the files it replaced, so that it can be\n"
        "taken back: --undo puts every file back that nobody changed since, newest\n"
        "run first (--dry-run shows the patch that would), --list-runs shows the runs.\n"
        "\n"
        "Exit status: 0 done (or nothing to run), 1 some file failed or the changes\n"
        "could not be made durable, 2 usage error, unreadable list/find/replace file\n"
        "or a warning, 3 standard output or standard error could not be written,\n"
        "128 + the signal's number when a signal stopped the run (the file in hand\n"
        "stays as it was unless it was being put in place).\n"
        "Full documentation: man sorvane-cli, and README.md.\n";
    return text;
}

std::string CompletionScript(CompletionShell shell)
{
    std::string script;
    if (shell == CompletionShell::Bash) {
        // With this table, valued gets "--find --replace " and valuedShort gets "er". The shell
        // case patterns below test these strings by substring, so the spaces keep "--find" from
        // matching inside a longer name.
        std::string all, valued, valuedShort;  // option words, each followed by a space; short letters
        for (const CliOption& option : kOptions) {
            all += "--" + std::string(option.name) + " ";
            if (option.shortName)
                all += std::string("-") + option.shortName + " ";
            if (!option.argument.empty()) {
                valued += "--" + std::string(option.name) + " ";
                if (option.shortName)
                    valuedShort += option.shortName;
            }
        }
        // Bash splits "--find=TEXT" into "--find", "=" and "TEXT"; a word
        // after an option that takes a value (or after its "=") is that
        // value, and so is the word after a group of short options that
        // ends in one ("-se TEXT", not "-seTEXT").
        script =
            "# bash completion for sorvane-cli (generated from its option table)\n"
            "_sorvane_cli_takes_value()\n"
            "{\n"
            "    case \" " + valued + "\" in\n"
            "        *\" $1 \"*) return 0 ;;\n"
            "    esac\n"
            "    [[ $1 == -[!-]* ]] || return 1\n"
            "    local i\n"
            "    for ((i = 1; i < ${#1}; i++)); do\n"
            "        case " + valuedShort + " in\n"
            "            *\"${1:i:1}\"*) ((i == ${#1} - 1)); return ;;\n"
            "        esac\n"
            "    done\n"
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
            "    # Options come before the first file name (- is standard input, a file name).\n"
            "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
            "        word=${COMP_WORDS[i]}\n"
            "        [[ $word == -- ]] && break\n"
            "        [[ $word == -?* || $word == = ]] && continue\n"
            "        _sorvane_cli_takes_value \"${COMP_WORDS[i-1]}\" && continue\n"
            "        [[ ${COMP_WORDS[i-1]} == = ]] && _sorvane_cli_takes_value \"${COMP_WORDS[i-2]}\" && continue\n"
            "        break\n"
            "    done\n"
            "    if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then\n"
            "        mapfile -t COMPREPLY < <(compgen -W \"" + all + "\" -- \"$cur\")\n"
            "        return 0\n"
            "    fi\n"
            "    # After the first file name a word may be the switch that runs.\n"
            "    if ((i < COMP_CWORD)); then\n"
            "        mapfile -t COMPREPLY < <(compgen -W -execute -- \"$cur\"; compgen -f -- \"$cur\")\n"
            "        return 0\n"
            "    fi\n"
            "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
            "}\n"
            "complete -o filenames -F _sorvane_cli sorvane-cli\n";
    } else {
        // _arguments -s lets single-letter options be grouped and -S makes "--" end the options,
        // matching what ParseCommandLine accepts.
        script =
            "#compdef sorvane-cli\n"
            "# zsh completion for sorvane-cli (generated from its option table)\n"
            "# After the list file come the Find and Replace files, unless --find or\n"
            "# --replace gave their texts, and then the switch that runs.\n"
            "_sorvane_cli_file_or_switch()\n"
            "{\n"
            "    _alternative 'files:file:_files' 'switches:switch:(-execute)'\n"
            "}\n"
            "_arguments -s -S \\\n";
        for (const CliOption& option : kOptions) {
            std::string help(option.help);
            // Brackets and colons end a zsh option description.
            std::replace(help.begin(), help.end(), ':', ',');
            std::replace(help.begin(), help.end(), '[', '(');
            std::replace(help.begin(), help.end(), ']', ')');
            // Inside the single quotes of the script.
            for (std::size_t at = help.find('\''); at != std::string::npos; at = help.find('\'', at + 4))
                help.replace(at, 1, "'\\''");
            if (option.shortName) {
                // "-e+": the value may follow at once (-eTEXT) or as the next word.
                script += std::string("  '-") + option.shortName + (option.argument.empty() ? "" : "+") + "[" + help +
                          "]";
                if (!option.argument.empty())
                    script += ":" + std::string(option.argument) + ": ";
                script += "' \\\n";
            }
            // The trailing "=" on a value option lets zsh complete both "--find=TEXT" and "--find
            // TEXT", the two forms the parser takes.
            script += "  '--" + std::string(option.name) + (option.argument.empty() ? "" : "=") + "[" + help + "]";
            if (!option.argument.empty())
                script += ":" + std::string(option.argument) + ": ";
            script += "' \\\n";
        }
        // Position 1 is the list file; every later word may be a file, for FINDFILE and
        // REPLACEFILE, or the -execute switch.
        script +=
            "  '1:list file (- for standard input):_files' \\\n"
            "  '*:file or the switch:_sorvane_cli_file_or_switch'\n";
    }
    return script;
}

}  // namespace sorvane
