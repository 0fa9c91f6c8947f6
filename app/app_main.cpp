#include "app_main.h"

#include "app/di/service_locator.h"
#include "app/preference/user_preferences.h"
#include "app/router/app_shell.h"
#include "app/router/single_instance.h"
#include "app/startup/app_startup.h"
#include "app/ui/navigation/shell_qml.h"
#include "app/util/pin/pin_qml.h"

#include <custom_tv_text_field/tv_keyboard_qml.h>

#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>

namespace orvane {

bool forwardToRunningInstance(const QStringList& arguments)
{
    const QList<QUrl> links = SingleInstance::linksIn(arguments);
    if (links.isEmpty())
        return false;
    return SingleInstance().forwardToRunningInstance(links);
}

int appMain(QQuickView& window)
{
    registerShellQmlTypes();
    // The TV text fields with their on-screen keyboard, and the PIN dialog.
    registerTvKeyboardQmlTypes();
    registerPinQmlTypes();
    // The session answers come from the sign-in and session services; until they plug them
    // in, the shell runs signed out.
    auto* shell = new AppShell(AppShell::Options{}, &window);
    shell->setObjectName(QStringLiteral("orvaneShell"));
    shell->attachWindow(&window);
    shell->start();
    window.setInitialProperties({{QStringLiteral("appShell"), QVariant::fromValue<QObject*>(shell)}});
    try {
        // Nothing else runs before the start-up sequence has finished: the host shows the
        // window once this returns.
        StartupEnvironment environment;
        QCoro::waitFor(runStartup(window, environment));
        shell->restoreAndKeepWindowGeometry(ServiceLocator::instance().get<UserPreferences>());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane: start-up failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

void listenForDeepLinks(QQuickView& window, const QStringList& arguments)
{
    auto* shell = window.findChild<AppShell*>(QStringLiteral("orvaneShell"));
    if (!shell)
        return;
    auto* instance = new SingleInstance(SingleInstance::defaultSocketPath(), &window);
    if (!instance->listen())
        qWarning("orvane: another instance holds %s; links will not reach this one", qPrintable(instance->socketPath()));
    QObject::connect(instance, &SingleInstance::linkReceived, shell, [shell](const QUrl& link) {
        shell->deepLinks().handleLink(link);
    });
    for (const QUrl& link : SingleInstance::linksIn(arguments))
        shell->deepLinks().handleLink(link);
}

} // namespace orvane
