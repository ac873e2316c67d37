// Runs the window tests inside one QApplication on the offscreen platform,
// with a watchdog that fails a test instead of hanging it when a modal box
// nobody answers stays open.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "support/temp_dir.h"
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Every main window starts the update check a second after it opens:
    // it must reach nothing but a closed port here, and keep its settings
    // away from the user's. Tests that want a service start their own.
    const sorvane::testing::TempDir settingsHome;
    // A desktop screen with room for every window at its design size (the
    // small-screen tests have their own program).
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) == "offscreen")
        sorvane::testing::UseOffscreenScreen(1920, 1080, settingsHome.path());
    setenv("XDG_CONFIG_HOME", settingsHome.path().c_str(), 1);
    setenv("XDG_STATE_HOME", (settingsHome.path() + "/state").c_str(), 1);  // the runs' journals
    setenv("SORVANE_SERVICE_HOST", "127.0.0.1:9", 1);
    QApplication application(argc, argv);
    // Closing a window in a test must not end anything else.
    QApplication::setQuitOnLastWindowClosed(false);

    constexpr qint64 kLongestUnansweredMs = 20000;
    QPointer<QWidget> stuck;
    QElapsedTimer stuckFor;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        QWidget* open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (open != stuck) {
            stuck = open;
            stuckFor.start();
            return;
        }
        if (stuck && stuckFor.elapsed() > kLongestUnansweredMs) {
            ADD_FAILURE() << "nobody answered " << stuck->metaObject()->className() << " \""
                          << stuck->windowTitle().toStdString() << "\"";
            stuck->close();
        }
    });
    watchdog.start(500);

    return RUN_ALL_TESTS();
}
