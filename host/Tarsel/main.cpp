// The host program: creates the application object and the main window, sets up the host's
// channels, starts the application library and runs the event loop until the window closes.
#include "main_window.h"
#include "test_close_hook.h"

#include <app/app_main.h>

#include <QGuiApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    // The media libraries expect the C numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setApplicationName(QStringLiteral("orvane"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
    QGuiApplication::setQuitOnLastWindowClosed(true);

    // A second start (a link opened through the desktop entry) hands its links to the running
    // instance and ends.
    if (orvane::forwardToRunningInstance(QGuiApplication::arguments()))
        return 0;

    zerivu::MainWindow window;
    window.setUp();
    const int started = orvane::appMain(window);
    if (started != 0)
        return started;
    orvane::listenForDeepLinks(window, QGuiApplication::arguments());
    window.show();
    zerivu::installTestCloseHook(window);
    return application.exec();
}
