// Runs the small-screen window tests inside one QApplication on the offscreen
// platform with a single 1280 x 800 screen at a scale factor of 2: the
// desktop has 640 x 400 of the program's pixels for every window.
#include <QApplication>

#include "support/temp_dir.h"
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const sorvane::testing::TempDir folder;
    // As for the other window tests: no update service, no user settings.
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    setenv("XDG_STATE_HOME", (folder.path() + "/state").c_str(), 1);
    setenv("SORVANE_SERVICE_HOST", "127.0.0.1:9", 1);
    sorvane::testing::UseOffscreenScreen(1280, 800, folder.path());
    setenv("QT_SCALE_FACTOR", "2", 1);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
