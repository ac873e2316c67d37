// Runs the window tests inside one QApplication on the offscreen platform,
// with a watchdog that fails a test instead of hanging it when a modal box
// nobody answers stays open.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
