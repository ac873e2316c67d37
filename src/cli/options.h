#pragma once
// sorvane-cli's options: one table that the parser, the usage text and the
// shell completions are all made from.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

struct CliOption {
    std::string_view name;      // without the leading "--"
    std::string_view argument;  // the value's name for an option that takes one, empty for a switch
    std::string_view help;      // one line
    char shortName = '\0';      // "-X" as well, where the field has a convention
};

std::span<const CliOption> CliOptions();

// The command line as given: option name to value ("" for a switch) and the
// arguments after the options. Options come before the first argument;
// "--" ends them. A value follows its option ("--find TEXT") or an equals
// sign ("--find=TEXT").
struct ParsedCommandLine {
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> arguments;

    bool Has(std::string_view name) const;
    // The value of an option given once; none when not given.
    std::optional<std::string> Value(std::string_view name) const;
    std::size_t Count(std::string_view name) const;
};

// Throws Error with a message for the user for an unknown option or a
// missing value.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text, options listed from the table.
std::string UsageText();

enum class CompletionShell { Bash, Zsh };
// A completion script for the shell, generated from the table.
std::string CompletionScript(CompletionShell shell);

// The manual page sorvane-cli.1 (man(7) macros), generated from the table.
std::string ManPage();

}  // namespace sorvane
