// sorvane: the desktop program. Without a display it says so and points to
// the command-line program instead of letting Qt abort.
#include "app/instance_lock.h"
#include "platform/text.h"
#include "ui/app_form.h"
#include "ui/ui_text.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv)
{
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
