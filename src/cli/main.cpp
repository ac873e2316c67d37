// sorvane-cli: the program's command line without a window.
//   sorvane-cli [OPTIONS] [--] LISTFILE [FINDFILE [REPLACEFILE [SWITCH]]]
#include "app/application.h"
#include "app/instance_lock.h"
#include "app/run_defaults.h"
#include "app/window_run.h"
#include "text/ansi_codepage.h"
#include "cli/console.h"
#include "cli/options.h"
#include "cli/run_report.h"
#include "cli/undo_command.h"
#include "files/run_journal.h"
#include "identity/identity.h"
#include "text/error.h"
#include "files/fileio.h"
#include "cli/memory.h"
#include "text/text.h"
#include "text/textcodec.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace sorvane;

constexpr int kExitOk = 0;
constexpr int kExitEntryFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutputLost = 3;

struct CommandLine {
    RunInputs run;  // the options' part of the run: the switches that are the desktop's option boxes
    ReportOptions report;
    RunMode mode;
    // As the switches ask; none: as the settings file's Keep Line Breaks and Preserve Case say.
    std::optional<bool> keepLineEndings;
    std::optional<bool> preserveCase;
    GivenTexts given;
    bool listFromInput = false;  // "-" as the list file
    std::vector<std::u16string> positional;
    bool help = false;
    bool version = false;
    bool noUndo = false;
    bool undo = false;
    bool listRuns = false;
};

// A text typed on the command line, in the character set of the user's locale.
std::u16string FromTerminal(const std::string& bytes)
{
    const LocaleCharset locale = UserLocaleCharset();
    const std::string page = AnsiCodePageForLocale(locale.name, locale.codeset);
    // UTF-8 keeps bytes that are not UTF-8 as they are, as paths do.
    return page == "UTF-8" ? FromNativePath(bytes) : AnsiCodePage(page).Decode(bytes);
}

// The argument after the files must be the switch that runs, and stand
// there: a word the program would pass over is a mistake, said at once.
// Throws Error naming it.
void CheckSwitch(const CommandLine& cl, std::size_t files)
{
    std::vector<const char*> expected;
    if (!cl.listFromInput)
        expected.push_back("LISTFILE");
    if (!cl.given.find)
        expected.push_back("FINDFILE (or --find TEXT)");
    if (!cl.given.replace)
        expected.push_back("REPLACEFILE (or --replace TEXT)");
    for (std::size_t at = 0; at < std::min(files, cl.positional.size()); ++at) {
        if (IsExecuteSwitch(cl.positional[at]))
            throw Error(std::string("missing ") + expected[at] + " before -execute");
    }
    if (cl.positional.size() > files && !IsExecuteSwitch(cl.positional[files]))
        throw Error("unknown switch '" + ToNativePath(cl.positional[files]) + "' (the one that runs is -execute)");
    if (cl.positional.size() > files + 1)
        throw Error("unexpected argument '" + ToNativePath(cl.positional[files + 1]) + "' after -execute");
}

// A switch and its --no- form: none when neither is given. Throws Error when both are.
std::optional<bool> OnOrOff(const ParsedCommandLine& parsed, const std::string& name)
{
    const bool on = parsed.Has(name), off = parsed.Has("no-" + name);
    if (on && off)
        throw Error("options '--" + name + "' and '--no-" + name + "' contradict each other");
    if (!on && !off)
        return std::nullopt;
    return on;
}

// Throws Error with the user's mistake.
CommandLine Interpret(const ParsedCommandLine& parsed)
{
    CommandLine cl;
    for (const std::string_view name : {"find", "replace"})
        if (parsed.Count(name) > 1)
            throw Error("option '--" + std::string(name) + "' given more than once");
    cl.run.match = MatchOptions{parsed.Has("regex"), parsed.Has("whole-word"), parsed.Has("case-sensitive")};
    cl.run.backup = parsed.Has("backup");
    cl.run.dynamicVariables = parsed.Has("dynamic-variables");
    cl.run.dryRun = cl.report.dryRun = cl.mode.dryRun = parsed.Has("dry-run");
    cl.keepLineEndings = OnOrOff(parsed, "keep-line-endings");
    cl.preserveCase = OnOrOff(parsed, "preserve-case");
    cl.report.json = parsed.Has("json");
    cl.report.quiet = parsed.Has("quiet");
    cl.given.nullSeparated = parsed.Has("null");
    cl.report.progress = !cl.report.quiet && ::isatty(STDERR_FILENO) == 1;
    cl.help = parsed.Has("help");
    cl.version = parsed.Has("version");
    cl.noUndo = parsed.Has("no-undo");
    cl.undo = parsed.Has("undo");
    cl.listRuns = parsed.Has("list-runs");
    if (cl.undo || cl.listRuns) {
        if (cl.undo && cl.listRuns)
            throw Error("options '--undo' and '--list-runs' cannot be given together");
        if (parsed.arguments.size() > (cl.undo ? 1u : 0u))
            throw Error(cl.undo ? "--undo takes at most one run ID" : "--list-runs takes no argument");
        for (const std::string& argument : parsed.arguments)
            cl.positional.push_back(FromNativePath(argument));
        return cl;
    }
    if (const auto find = parsed.Value("find"))
        cl.given.find = FromTerminal(*find);
    if (const auto replace = parsed.Value("replace"))
        cl.given.replace = FromTerminal(*replace);
    for (const std::string& argument : parsed.arguments)
        cl.positional.push_back(FromNativePath(argument));
    if (!parsed.arguments.empty() && parsed.arguments.front() == "-") {
        cl.listFromInput = true;
        cl.positional.erase(cl.positional.begin());
    }
    // With a text given inline, an argument too many is its file given as well.
    const std::size_t files = (cl.listFromInput ? 0 : 1) + (cl.given.find ? 0 : 1) + (cl.given.replace ? 0 : 1);
    if ((cl.given.find || cl.given.replace) && cl.positional.size() > files + 1) {
        throw Error(std::string("too many arguments: the ") + (cl.given.find ? "Find" : "Replace") +
                    " text comes from --" + (cl.given.find ? "find" : "replace") + ", so its file is not named");
    }
    CheckSwitch(cl, files);
    return cl;
}

// The signal that asked the program to end (SIGINT, SIGTERM or SIGHUP), 0 for none.
volatile std::sig_atomic_t g_stopSignal = 0;
// Set with it, for the run's threads: the file in hand is given up at once.
std::atomic<bool> g_stopNow{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// All of standard input, for "-" as the list file; none when a signal came
// first. NUL-ended names are the file system's bytes, kept as they are.
std::optional<std::u16string> ReadListFromInput(bool nullSeparated)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR && g_stopSignal != 0)
                return std::nullopt;
            if (errno == EINTR)
                continue;
            throw Error("Cannot read the list from standard input.", errno);
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return nullSeparated ? FromNativePath(bytes) : DecodeByMark(bytes);
}

void NoteStopSignal(int signal)
{
    g_stopSignal = signal;
    g_stopNow.store(true, std::memory_order_relaxed);
}

// A signal that ends the program ends the run at once instead: the file in
// hand is given up and stays as it was (unless it is already being put in
// place, which finishes), and the log and the counts stay true.
void StopBetweenFilesOnSignals()
{
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

// Whether everything printed reached standard output and standard error. A
// full disk or a broken device loses output silently unless the streams are
// flushed, closed and asked: then it is said on standard error (if that still
// works) and the status tells.
bool OutputWritten()
{
    int lost = StandardOutputError();
    errno = 0;
    if (std::fclose(stdout) != 0 && lost == 0)
        lost = errno;
    if (lost != 0)
        std::fprintf(stderr, "sorvane-cli: cannot write standard output: %s\n", SystemMessage(lost).c_str());
    const bool errorWritten = std::fflush(stderr) == 0 && !std::ferror(stderr);
    return lost == 0 && errorWritten;
}

// The -execute switch's run over the list, reported as text. Returns the
// exit status.
int RunList(const CommandLine& cl, CommandLineTexts& texts, const Application& app)
{
    RunInputs inputs = app.WithProgramSettings(cl.run);
    // The desktop's choice is the user's default here too.
    // The settings file is read only when a switch leaves a choice open.
    const RunDefaults defaults =
        cl.keepLineEndings && cl.preserveCase ? RunDefaults{} : ReadRunDefaults(ProgramSettingsFile());
    inputs.keepLineEndings = cl.keepLineEndings.value_or(defaults.keepLineBreaks);
    inputs.match.preserveCase = cl.preserveCase.value_or(defaults.preserveCase);
    inputs.find = texts.find.value_or(std::u16string());
    inputs.replace = texts.replace.value_or(std::u16string());
    inputs.stopNow = &g_stopNow;
    if (cl.noUndo)
        inputs.journalFolder.clear();
    RunReport report(cl.report, stdout, stderr, [] { return g_stopSignal != 0; });
    const RunSummary run = RunOverList(texts.paths, inputs, report);
    if (run.ValidationFailed()) {
        report.Message(run.warning);
        return kExitUsage;
    }
    if (!run.wentThroughList) {
        // An empty list: nothing to say, except to a script that reads the counts.
        if (cl.report.json)
            report.Summarize(run);
        return kExitOk;
    }
    if (run.syncFailed)
        report.Message(SyncFailureNotice(run));
    report.Summarize(run);
    return run.failed > 0 || run.syncFailed ? kExitEntryFailed : kExitOk;
}

// --undo [ID]: takes a run back, logging to the program's log.
int Undo(const CommandLine& cl, ProgramContext& context)
{
    HoldInstanceLock();
    ConsoleMessages console;
    RunMode mode;
    mode.dryRun = cl.mode.dryRun;
    Application app(console, context);
    app.SetRunMode(mode);
    int status = kExitOk;
    try {
        app.StartUp();
        UndoCommandOptions options;
        options.id = cl.positional.empty() ? std::string() : ToNativePath(cl.positional.front());
        options.dryRun = cl.mode.dryRun;
        options.json = cl.report.json;
        const RunInputs inputs = app.WithProgramSettings(RunInputs{});
        status = UndoCommand(DefaultJournalFolder(), options, inputs.logFile, inputs.files, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = kExitUsage;
    }
    return OutputWritten() ? status : kExitOutputLost;
}

// A usage error, as GNU programs say one: the problem, then where to read more.
int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "sorvane-cli: %s\nTry 'sorvane-cli --help'.\n", problem.c_str());
    return OutputWritten() ? kExitUsage : kExitOutputLost;
}

}  // namespace

int main(int argc, char** argv)
{
    KeepFreedMemoryForReuse();  // one run, then the program ends
    CommandLine cl;
    try {
        cl = Interpret(ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const Error& e) {
        return UsageError(e.what());
    }
    if (cl.help) {
        std::fputs(UsageText().c_str(), stdout);
        return OutputWritten() ? kExitOk : kExitOutputLost;
    }
    ProgramContext context;
    if (cl.version) {
        try {
            ReadAppIdentity(ExecutablePath(), context.identity);
        } catch (const Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return kExitUsage;
        }
        PrintLine(stdout, context.identity.Title + u" " + context.identity.Version);
        return OutputWritten() ? kExitOk : kExitOutputLost;
    }
    if (cl.listRuns) {
        const int status = ListRunsCommand(DefaultJournalFolder(), cl.report.json, stdout);
        return OutputWritten() ? status : kExitOutputLost;
    }
    if (cl.undo)
        return Undo(cl, context);
    if (cl.positional.empty() && !cl.listFromInput)
        return UsageError("no LISTFILE given (- reads the list from standard input)");

    HoldInstanceLock();
    ConsoleMessages console;
    Application app(console, context);
    app.SetRunMode(cl.mode);
    StopBetweenFilesOnSignals();

    int status = kExitOk;
    bool startFailed = false;
    try {
        app.StartUp();
    } catch (const std::exception& e) {
        // As with the window: start-up reports the failure and goes on, and
        // the exit status tells a script that something failed.
        std::fprintf(stderr, "%s\n", e.what());
        startFailed = true;
    }
    try {
        if (cl.listFromInput)
            cl.given.list = ReadListFromInput(cl.given.nullSeparated);
        CommandLineTexts texts;
        // Not when a signal came while the list was read from standard input.
        const bool listRead = !cl.listFromInput || cl.given.list;
        if (listRead)
            ReadCommandLine(texts, cl.positional, cl.given);
        const bool execute = texts.execute;
        if (listRead && !execute && !cl.report.dryRun) {
            // Without the switch the files are read and nothing more happens,
            // which a user should not have to guess.
            std::fputs("sorvane-cli: no run was asked for: add -execute to run, or --dry-run to preview\n", stderr);
        }
        // A signal before the run starts ends the program before its first file.
        if (listRead && (execute || cl.report.dryRun) && g_stopSignal == 0)
            status = RunList(cl, texts, app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = kExitUsage;
    }

    try {
        app.WriteCloseLine();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    if (!OutputWritten())
        return kExitOutputLost;
    // As a shell reports a program a signal ended: 128 + the signal's number.
    if (g_stopSignal != 0)
        return 128 + g_stopSignal;
    return startFailed && status == kExitOk ? kExitEntryFailed : status;
}
