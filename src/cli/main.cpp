// sorvane-cli: the program's command line without a window.
//   sorvane-cli [OPTIONS] [--] LISTFILE [FINDFILE [REPLACEFILE [SWITCH]]]
#include "app/application.h"
#include "app/instance_lock.h"
#include "platform/ansi_codepage.h"
#include "cli/headless_window.h"
#include "cli/options.h"
#include "identity/identity.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/text.h"
#include "platform/textcodec.h"

#include <cerrno>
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
    HeadlessOptions options;
    RunMode mode;
    GivenTexts given;
    bool listFromInput = false;  // "-" as the list file
    std::vector<std::u16string> positional;
    bool help = false;
    bool version = false;
};

// A text typed on the command line, in the character set of the user's locale.
std::u16string FromTerminal(const std::string& bytes)
{
    const LocaleCharset locale = UserLocaleCharset();
    const std::string page = AnsiCodePageForLocale(locale.name, locale.codeset);
    // UTF-8 keeps bytes that are not UTF-8 as they are, as paths do.
    return page == "UTF-8" ? FromNativePath(bytes) : DecodeCodePage(page, bytes);
}

// Throws Error with the user's mistake.
CommandLine Interpret(const ParsedCommandLine& parsed)
{
    CommandLine cl;
    for (const std::string_view name : {"find", "replace"})
        if (parsed.Count(name) > 1)
            throw Error("option '--" + std::string(name) + "' given more than once");
    cl.options.caseSensitive = parsed.Has("case-sensitive");
    cl.options.wholeWord = parsed.Has("whole-word");
    cl.options.useRegex = parsed.Has("regex");
    cl.options.backup = parsed.Has("backup");
    cl.options.dynamicVariables = parsed.Has("dynamic-variables");
    cl.options.dryRun = cl.mode.dryRun = parsed.Has("dry-run");
    cl.mode.keepLineEndings = parsed.Has("keep-line-endings");
    cl.options.json = parsed.Has("json");
    cl.options.quiet = parsed.Has("quiet");
    cl.given.nullSeparated = parsed.Has("null");
    cl.options.progress = !cl.options.quiet && ::isatty(STDERR_FILENO) == 1;
    cl.help = parsed.Has("help");
    cl.version = parsed.Has("version");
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
    const std::size_t taken = (cl.listFromInput ? 0 : 1) + (cl.given.find ? 0 : 1) + (cl.given.replace ? 0 : 1) + 1;
    if ((cl.given.find || cl.given.replace) && cl.positional.size() > taken) {
        throw Error(std::string("too many arguments: the ") + (cl.given.find ? "Find" : "Replace") +
                    " text comes from --" + (cl.given.find ? "find" : "replace") + ", so its file is not named");
    }
    return cl;
}

// The signal that asked the program to end (SIGINT, SIGTERM or SIGHUP), 0 for none.
volatile std::sig_atomic_t g_stopSignal = 0;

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
}

// A signal that ends the program ends the run between two files instead:
// the file in hand is finished, the log and the counts stay true.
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

}  // namespace

int main(int argc, char** argv)
{
    CommandLine cl;
    try {
        cl = Interpret(ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const Error& e) {
        std::fprintf(stderr, "sorvane-cli: %s\n", e.what());
        std::fputs(UsageText().c_str(), stderr);
        return kExitUsage;
    }
    if (cl.help) {
        std::fputs(UsageText().c_str(), stdout);
        return OutputWritten() ? kExitOk : kExitOutputLost;
    }
    if (cl.version) {
        try {
            InitIdentity(ExecutablePath());
        } catch (const Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return kExitUsage;
        }
        PrintLine(stdout, AppTitle() + u" " + AppVersion());
        return OutputWritten() ? kExitOk : kExitOutputLost;
    }
    if (cl.positional.empty() && !cl.listFromInput) {
        std::fputs(UsageText().c_str(), stderr);
        return kExitUsage;
    }

    HoldInstanceLock();
    HeadlessWindow window(cl.options);
    Application app(window);
    app.SetRunMode(cl.mode);
    // A signal before the run starts ends the program before its first file.
    window.onPressReplace = [&app] {
        if (g_stopSignal == 0)
            app.RunReplacement();
    };
    window.stopRequested = [] { return g_stopSignal != 0; };
    StopBetweenFilesOnSignals();

    int status = kExitOk;
    try {
        app.StartUp();
    } catch (const std::exception& e) {
        // As with the window: start-up reports the failure and goes on.
        std::fprintf(stderr, "%s\n", e.what());
    }
    try {
        if (cl.listFromInput)
            cl.given.list = ReadListFromInput(cl.given.nullSeparated);
        if (!cl.listFromInput || cl.given.list)
            app.HandleCommandLine(cl.positional, cl.given);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = kExitUsage;
    }

    const RunSummary& run = app.LastRun();
    if (run.validationFailed) {
        status = kExitUsage;
    } else if (run.wentThroughList) {
        window.ShowResults(run.searched, run.changed, OutcomeOf(run));
        if (run.failed > 0 || run.syncFailed)
            status = kExitEntryFailed;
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
    return status;
}
