#include "host_program.h"

#include "capabilities.h"
#include "main_window.h"

#include <app/app_main.h>

#include <toolkit/method_channel.h>

#include <diagnostics/engine_log.h>
#include <orvane_net/session_secrets.h>

#include <QGuiApplication>

#include <clocale>

namespace zerivu {

namespace {

int runWindow(const HostHooks& hooks)
{
    MainWindow window;
    window.setUp();
    // The engine control channel answers the engine's capability report, which the
    // application asks for at start-up, until the player's channel takes the channel over.
    orvane::MethodChannel engineControl(QStringLiteral("orvane/ios_nimbra_control"));
    engineControl.setMethodCallHandler([](const orvane::MethodCall& call, orvane::MethodResultReply reply) {
        if (call.method == QLatin1String("getCapabilities"))
            reply.success(buildCapabilities());
        else
            reply.notImplemented();
    });
    const int started = orvane::appMain(window);
    if (started != 0)
        return started;
    if (hooks.beforeShow)
        hooks.beforeShow(window);
    orvane::listenForDeepLinks(window, QGuiApplication::arguments());
    window.show();
    if (hooks.afterShow)
        hooks.afterShow(window);
    return QGuiApplication::exec();
}

} // namespace

int runHost(int argc, char** argv, const HostHooks& hooks)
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

    // The secrets of a session (tokens, Quick Connect secrets) are masked in the engine's log
    // as well as the server log.
    orvane::SessionSecrets::setForwarders([](const std::string& s) { nimbra::EngineLog::registerSecret(s); },
                                          [](const std::string& s) { nimbra::EngineLog::unregisterSecret(s); });

    const int status = runWindow(hooks);
    // The screens end their waits as the window goes (a wait whose latch or owner is destroyed
    // resumes in a later turn of the loop): those endings run before the application goes, so
    // no coroutine stays suspended at exit.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents();
    return status;
}

} // namespace zerivu
