// sorvane-cli: the program's command line without a window.
//   sorvane-cli [OPTIONS] [--] LISTFILE [FINDFILE [REPLACEFILE [SWITCH]]]
#include "app/application.h"
#include "app/instance_lock.h"
#include "cli/headless_window.h"
#include "online/identity.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/text.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sorvane;

constexpr int kExitOk = 0;
constexpr int kExitEntryFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: sorvane-cli [OPTIONS] [--] LISTFILE [FINDFILE [REPLACEFILE [SWITCH]]]\n"
    "\n"
    "Adds every line of LISTFILE to the file list, takes the Find text from\n"
    "FINDFILE and the Replace text from REPLACEFILE, and with SWITCH -execute\n"
    "replaces in every listed file.\n"
    "\n"
    "Options (before the first file name):\n"
    "  --case-sensitive      Case Sensitive\n"
    "  --whole-word          Match Whole Word Only\n"
    "  --regex               Use RegEx\n"
    "  --backup              Backup modifying files\n"
    "  --dynamic-variables   Use Dynamic Variables\n"
    "  --help                show this text\n"
    "  --version             show the program's name and version\n"
    "\n"
    "Exit status: 0 done (or nothing to run), 1 some file failed,\n"
    "2 usage error, unreadable list/find/replace file or a warning.\n";

struct CommandLine {
    HeadlessOptions options;
    std::vector<std::u16string> positional;
    bool help = false;
    bool version = false;
};

std::optional<CommandLine> Parse(int argc, char** argv)
{
    CommandLine cl;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && cl.positional.empty() && std::strncmp(arg, "--", 2) == 0) {
            const std::string name = arg + 2;
            if (name.empty())
                optionsEnded = true;
            else if (name == "case-sensitive")
                cl.options.caseSensitive = true;
            else if (name == "whole-word")
                cl.options.wholeWord = true;
            else if (name == "regex")
                cl.options.useRegex = true;
            else if (name == "backup")
                cl.options.backup = true;
            else if (name == "dynamic-variables")
                cl.options.dynamicVariables = true;
            else if (name == "help")
                cl.help = true;
            else if (name == "version")
                cl.version = true;
            else {
                std::fprintf(stderr, "sorvane-cli: unknown option '%s'\n", arg);
                return std::nullopt;
            }
            continue;
        }
        cl.positional.push_back(FromNativePath(arg));
    }
    return cl;
}

// The signal that asked the program to end (SIGINT, SIGTERM or SIGHUP), 0 for none.
volatile std::sig_atomic_t g_stopSignal = 0;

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

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<CommandLine> cl = Parse(argc, argv);
    if (!cl) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (cl->help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (cl->version) {
        try {
            InitIdentity(ExecutablePath());
        } catch (const Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return kExitUsage;
        }
        PrintLine(stdout, AppTitle() + u" " + AppVersion());
        return kExitOk;
    }
    if (cl->positional.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }

    HoldInstanceLock();
    HeadlessWindow window(cl->options);
    Application app(window);
    window.onPressReplace = [&app] { app.RunReplacement(); };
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
        app.HandleCommandLine(cl->positional);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = kExitUsage;
    }

    const RunSummary& run = app.LastRun();
    if (run.validationFailed) {
        status = kExitUsage;
    } else if (run.wentThroughList) {
        window.ShowResults(run.searched, run.changed, OutcomeOf(run));
        if (run.failed > 0)
            status = kExitEntryFailed;
    }

    try {
        app.WriteCloseLine();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // As a shell reports a program a signal ended: 128 + the signal's number.
    if (g_stopSignal != 0)
        return 128 + g_stopSignal;
    return status;
}
