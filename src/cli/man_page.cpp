// The manual page of sorvane-cli, made from the option table so that a new
// option reaches it as it reaches the usage text and the completions.
#include "cli/options.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace sorvane {
namespace {

// Text for a man(7) line: a backslash is written \e, a hyphen \- (so that
// options copied from the page are typed with the character a shell needs),
// and a line that would start with a control character is guarded.
std::string Roff(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string OptionLine(const CliOption& option)
{
    std::string line;
    if (option.shortName)
        line += "\\fB" + Roff(std::string("-") + option.shortName) + "\\fR, ";
    line += "\\fB" + Roff("--" + std::string(option.name)) + "\\fR";
    if (!option.argument.empty())
        line += " \\fI" + Roff(option.argument) + "\\fR";
    return line;
}

// Paragraphs of prose, one a string.
void Paragraphs(std::string& page, std::initializer_list<std::string_view> paragraphs)
{
    for (const std::string_view paragraph : paragraphs)
        page += ".PP\n" + Roff(paragraph) + "\n";
}

// Commands as typed, one a line.
void Example(std::string& page, std::string_view command)
{
    page += ".PP\n.RS\n.EX\n" + Roff(command) + "\n.EE\n.RE\n";
}

}  // namespace

std::string ManPage()
{
    std::string page = ".\\\" Generated from sorvane-cli's option table by sorvane-cli-completion; do not edit.\n"
                       ".TH SORVANE\\-CLI 1 \"\" \"Sorvane\" \"User Commands\"\n"
                       // Words such as -execute and names of folders are not to be broken.
                       ".nh\n"
                       ".SH NAME\n"
                       "sorvane\\-cli \\- replace a text in many files\n"
                       ".SH SYNOPSIS\n"
                       ".B sorvane\\-cli\n"
                       "[\\fIOPTIONS\\fR] [\\fB\\-\\-\\fR] \\fILISTFILE\\fR [\\fIFINDFILE\\fR [\\fIREPLACEFILE\\fR "
                       "[\\fB\\-execute\\fR]]]\n"
                       ".br\n"
                       ".B sorvane\\-cli \\-\\-undo\n"
                       "[\\fB\\-\\-dry\\-run\\fR] [\\fB\\-\\-json\\fR] [\\fIID\\fR]\n"
                       ".br\n"
                       ".B sorvane\\-cli \\-\\-list\\-runs\n"
                       "[\\fB\\-\\-json\\fR]\n"
                       ".SH DESCRIPTION\n";
    Paragraphs(
        page,
        {
            "sorvane-cli replaces the Find text by the Replace text in every file that LISTFILE names, one name a "
            "line (with -0, each ended by a NUL character); - as LISTFILE reads the list from standard input. A "
            "list read one name a line that holds a NUL character is refused before anything runs.",
            "The Find text is the whole content of FINDFILE, or the TEXT of --find; the Replace text that of "
            "REPLACEFILE, or of --replace. A text given with its option takes no argument's place. Every line break "
            "of either text stands for a line break of the file, of any kind.",
            "Nothing is changed without the switch -execute after the file names: then sorvane-cli says on standard "
            "error that no run was asked for. --dry-run previews the run as a patch instead, with or without "
            "-execute.",
            "Matching ignores case unless --case-sensitive is given, and the Replace text goes in as typed unless "
            "--preserve-case is given: then each replacement takes its match's case (all upper, all lower, or a "
            "first capital). Without --keep-line-endings every line of a changed file is written back with CR LF; "
            "with it, only the bytes that matched change. A binary file (a NUL byte, and no UTF-16 or UTF-32 mark) "
            "always has only its matched bytes changed. The desktop program's Keep Line Breaks and Preserve Case "
            "are the defaults of both switches; --no-keep-line-endings and --no-preserve-case turn them off for "
            "one run.",
            "A failed file is said on standard error (\"Cannot open file: NAME!\", its reason indented on the next "
            "line) and the run goes on; the counts come last on standard output.",
        });
    page += ".SH OPTIONS\nOptions come before the first file name; \\fB\\-\\-\\fR ends them. Short options may "
            "be written together (\\fB\\-sw\\fR).\n";
    for (const CliOption& option : CliOptions())
        page += ".TP\n" + OptionLine(option) + "\n" + Roff(option.help) + ".\n";
    page += ".SH \"EXIT STATUS\"\n";
    const struct {
        const char* status;
        const char* meaning;
    } statuses[] = {
        {"0", "the run completed without a failed file, or there was nothing to run"},
        {"1", "some file failed, or the changes could not be confirmed on the disk"},
        {"2",
         "a usage error, an unreadable list, find or replace file, or a warning (a blank Find text, "
         "Find and Replace texts the same, an invalid regular expression)"},
        {"3", "standard output or standard error could not be written"},
        {"129, 130, 143", "SIGHUP, SIGINT or SIGTERM stopped the run: the file in hand stays as it was unless it was being put in place"},
    };
    for (const auto& status : statuses)
        page += ".TP\n.B " + Roff(status.status) + "\n" + Roff(status.meaning) + ".\n";
    page += ".SH EXAMPLES\n";
    Paragraphs(page, {"Replace in every file that holds the text in any case, changing nothing but the matches, "
                      "each in its own case (Colour to Color, COLOUR to COLOR):"});
    Example(page, "rg -il0 colour | sorvane-cli -0 --keep-line-endings --preserve-case --find colour --replace color "
                  "- -execute");
    Paragraphs(page, {"Preview the change as a patch, then apply it (without --keep-line-endings the patch would "
                      "also change every line break of a file that has no CR LF):"});
    Example(page,
            "git ls-files -z | sorvane-cli -0 -n -s --keep-line-endings -e colour -r color - > change.patch\n"
            "patch -p0 < change.patch");
    Paragraphs(page, {"Swap two words with a regular expression:"});
    Example(page, "sorvane-cli -E --keep-line-endings -e '(\\w+)@(\\w+)' -r '$2 at $1' list.txt -execute");
    page += ".SH FILES\n"
            ".TP\n"
            ".I log.txt\n"
            "The activity log: beside the program when its folder is writable, this user's own and the program is "
            "not installed, otherwise in \\fI$XDG_DATA_HOME/ZANDREL/Sorvane/\\fR. A folder that another user can "
            "change is passed over, with a warning, for \\fI.local/share/ZANDREL/Sorvane/\\fR under the account's "
            "own home folder.\n"
            ".TP\n"
            ".I ~/.config/ZANDREL/Sorvane.ini\n"
            "The settings the desktop program keeps; its Keep Line Breaks and Preserve Case are also the defaults of "
            "--keep-line-endings and --preserve-case.\n"
            ".TP\n"
            ".I $XDG_STATE_HOME/ZANDREL/Sorvane/runs/\n"
            "The runs' journals (\\fI~/.local/state/ZANDREL/Sorvane/runs/\\fR without XDG_STATE_HOME), this "
            "user's only: a folder for each run that changed files, holding the files it replaced, so that "
            "\\-\\-undo can put them back. A file is put back only when it is still exactly what the run wrote. "
            "The last 20 runs are kept, within 4 GiB; the settings' UndoKeepRuns, UndoSpaceMiB and "
            "UndoCopyBudgetMiB (the copies one run may make where a second name of a file cannot be made) change "
            "that, and KeepUndo=0 or \\-\\-no\\-undo keeps none.\n"
            ".SH ENVIRONMENT\n"
            ".TP\n"
            ".B SORVANE_ANSI_CODEPAGE\n"
            "The code page of files without a byte\\-order mark (an ICU converter name such as windows\\-1252); by "
            "default the locale's character set.\n"
            ".SH \"SEE ALSO\"\n"
            ".BR rg (1),\n"
            ".BR find (1),\n"
            ".BR patch (1)\n";
    return page;
}

}  // namespace sorvane
