#include "app_main.h"

#include "app/di/service_locator.h"
#include "app/preference/user_preferences.h"
#include "app/auth/repositories/user_repository.h"
#include "app/router/app_shell.h"
#include "app/router/home_refresh_bus.h"
#include "app/router/single_instance.h"
#include "app/startup/app_startup.h"
#include "app/startup/platform_detection.h"
#include "app/ui/navigation/chrome/navigation_layout_controller.h"
#include "app/ui/navigation/shell_qml.h"

#include <QQuickItem>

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

namespace {

// The navigation chrome around the pages: its settings follow the preferences, its entries
// navigate through the shell's router.
void installNavigationChrome(QQuickView& window, AppShell& shell)
{
    ServiceLocator& locator = ServiceLocator::instance();
    auto& prefs = locator.get<UserPreferences>();
    const ChromeIdiom idiom = PlatformDetection::isTV()              ? ChromeIdiom::tv
                              : PlatformDetection::hasMobileFormFactor() ? ChromeIdiom::phone
                                                                         : ChromeIdiom::desktop;
    ChromeDataFeed::Sources sources;
    sources.users = locator.isRegistered<UserRepository>() ? &locator.get<UserRepository>() : nullptr;
    sources.settings = [&prefs] { return ChromeSettings::read(prefs); };
    ChromeHooks hooks;
    hooks.navigateTopLevel = [&shell](const QString& location) { shell.router().push(location); };
    hooks.go = [&shell](const QString& location) { shell.router().go(location); };
    hooks.refreshHome = [](bool newMediaBar) { HomeRefreshBus::instance().request(newMediaBar); };
    hooks.refreshHomeAfterNavigation = [] { HomeRefreshBus::instance().requestAfterNavigation(); };
    auto* chrome = new NavigationLayoutController(idiom, std::move(sources), std::move(hooks), {}, &window);
    // A stored bottom bar where none is allowed is rewritten to the top.
    auto followPosition = [chrome, &prefs, idiom] {
        const NavbarPosition stored = prefs.get(UserPreferences::navbarPosition());
        const NavbarPosition sanitized = sanitizeNavbarPosition(stored, idiom);
        if (sanitized != stored)
            prefs.set(UserPreferences::navbarPosition(), sanitized);
        chrome->setPosition(sanitized);
    };
    followPosition();
    prefs.addListener([chrome, followPosition] {
        followPosition();
        chrome->toolbar().refresh();
        chrome->sidebar().refresh();
    });
    if (QQuickItem* root = window.rootObject())
        root->setProperty("chromeLayout", QVariant::fromValue<QObject*>(chrome));
}

} // namespace

int appMain(QQuickView& window)
{
    registerShellQmlTypes();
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
        installNavigationChrome(window, *shell);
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
