// sorvane: the desktop program. Without a display it says so and points to
// the command-line program instead of letting Qt abort; --help and --version
// need none.
#include "app/application.h"
#include "app/instance_lock.h"
#include "identity/identity.h"
#include "text/error.h"
#include "files/fileio.h"
#include "text/text.h"
#include "ui/app_form.h"
#include "ui/ui_text.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace {

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

constexpr const char* kUsage =
    "Usage: sorvane [LISTFILE [FINDFILE [REPLACEFILE [-execute]]]]\n"
    "Opens the window with every file LISTFILE names (one a line) in its list,\n"
    "the Find text from FINDFILE and the Replace text from REPLACEFILE; with\n"
    "-execute the replacement runs over the list and the window closes.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the program's name and version\n"
    "\n"
    "Without a display, and for options and previews, use sorvane-cli\n"
    "(sorvane-cli --help, man sorvane-cli).\n";

// --help or --version as the only argument: answered here, before any
// window (or display) is needed. Returns the exit status, none for other arguments.
std::optional<int> AnswerInformation(int argc, char** argv)
{
    if (argc != 2)
        return std::nullopt;
    const std::string_view argument = argv[1];
    if (argument == "--help" || argument == "-h")
        return std::fputs(kUsage, stdout) < 0 || std::fflush(stdout) != 0 ? 3 : 0;
    if (argument != "--version" && argument != "-V")
        return std::nullopt;
    sorvane::AppIdentity identity;
    try {
        sorvane::ReadAppIdentity(sorvane::ExecutablePath(), identity);
    } catch (const sorvane::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    const std::string line = sorvane::ToUtf8(identity.Title + u" " + identity.Version) + "\n";
    return std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 3 : 0;
}

// The options Qt takes for itself (QGuiApplication and QApplication), with
// one dash or two, and with their values after "=" or in the next word.
bool IsToolkitOption(std::string_view word)
{
    static constexpr std::string_view kOptions[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
        "qwindowicon", "qwindowtitle", "reverse", "session", "style", "stylesheet", "widgetcount", "display",
        "geometry", "title", "name", "visual", "ncols", "cmap", "nograb", "dograb", "sync", "fn", "font", "bg",
        "background", "fg", "foreground", "btn", "button", "im", "inputstyle", "testability",
    };
    word.remove_prefix(word.starts_with("--") ? 2 : 1);
    return std::ranges::find(kOptions, word.substr(0, word.find('='))) != std::end(kOptions);
}

// A word that looks like an option and is neither ours nor the toolkit's:
// said in one line before any display is looked for. Returns the exit
// status, none when every word is known.
std::optional<int> RefuseUnknownOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.size() < 2 || word[0] != '-' || sorvane::IsExecuteSwitch(sorvane::FromNativePath(argv[i])) ||
            IsToolkitOption(word))
            continue;
        std::fprintf(stderr, "sorvane: unknown option '%s' (sorvane --help lists the arguments)\n", argv[i]);
        return 2;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = AnswerInformation(argc, argv))
        return *status;
    if (const std::optional<int> status = RefuseUnknownOption(argc, argv))
        return *status;
    if (!HasDisplay()) {
        std::fputs("sorvane: no graphical display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset); "
                   "use sorvane-cli to run without one\n",
                   stderr);
        return 1;
    }

    sorvane::HoldInstanceLock();
    QApplication application(argc, argv);
    QApplication::setApplicationName(sorvane::ToQString(sorvane::kApplicationTitle));
    // Every window and box shows the program's own icon; the desktop file
    // ties the running program to its entry in the application menu.
    QApplication::setWindowIcon(sorvane::ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvane"));

    // QApplication has taken its own options out of argv; the rest are ours,
    // taken as the bytes they are rather than through QString.
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(sorvane::FromNativePath(argv[i]));

    sorvane::ProgramContext context;
    sorvane::TAppForm form(context, std::move(arguments));
    form.FormCreate();
    form.show();
    return application.exec();
}
