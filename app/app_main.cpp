#include "app_main.h"

#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/session_repository.h"
#include "app/auth/repositories/user_repository.h"
#include "app/di/service_locator.h"
#include "app/tarsel/tarsel_panel.h"
#include "app/ui/screens/auth/server_select_view_model.h"
#include "app/ui/screens/auth/sign_in_wiring.h"
#include "app/preference/user_preferences.h"
#include "app/router/app_shell.h"
#include "app/router/home_refresh_bus.h"
#include "app/router/single_instance.h"
#include "app/startup/app_startup.h"
#include "app/startup/platform_detection.h"
#include "app/ui/navigation/chrome/navigation_layout_controller.h"
#include "app/ui/navigation/shell_qml.h"
#include "app/util/pin/pin_qml.h"

#include <custom_tv_text_field/tv_keyboard_qml.h>

#include <jellyfin_preference/store/preference_store.h>

#include <QCoroTask>
#include <QQmlEngine>
#include <QPointer>
#include <QQuickItem>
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

// The router's session answers, read from the services when asked (signed out until the
// services are registered).
RouterSession sessionAnswers()
{
    RouterSession session;
    session.currentUserId = [] {
        auto sessions = ServiceLocator::instance().tryGet<SessionRepository>();
        return sessions ? sessions->currentUserId() : std::optional<QString>();
    };
    session.isAdministrator = []() -> std::optional<bool> {
        auto users = ServiceLocator::instance().tryGet<UserRepository>();
        if (!users || !users->currentUser())
            return std::nullopt;
        return users->currentUser()->isAdministrator;
    };
    session.tenantPanelAddress = [] {
        auto preferences = ServiceLocator::instance().tryGet<PreferenceStore>();
        return preferences ? tarselPanelAddress(*preferences) : QString();
    };
    session.storedServerType = [](const QString& serverId) -> std::optional<QString> {
        auto servers = ServiceLocator::instance().tryGet<ServerRepository>();
        const auto server = servers ? servers->getServer(serverId) : std::nullopt;
        if (!server)
            return std::nullopt;
        return serverTypeKey(server->serverType);
    };
    return session;
}

// The sign-in screens over the registered services; their navigation goes through the router.
void wireSignInScreens(AppShell& shell, ServiceLocator& locator)
{
    QPointer<AppShell> target(&shell);
    auto go = [target](const QString& location) {
        if (target)
            target->router().go(location);
    };
    shell.setScreens(registerSignInScreens(locator, go, &shell));
}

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
    // The TV text fields with their on-screen keyboard, and the PIN dialog.
    registerTvKeyboardQmlTypes();
    registerPinQmlTypes();
    AppShell::Options options;
    options.session = sessionAnswers();
    // A text field that has focus keeps Backspace for itself.
    options.shortcutHooks.isEditingText = [&window] {
        QQuickItem* focused = window.activeFocusItem();
        return focused && focused->flags().testFlag(QQuickItem::ItemAcceptsInputMethod);
    };
    auto* shell = new AppShell(std::move(options), &window);
    shell->setObjectName(QStringLiteral("orvaneShell"));
    shell->attachWindow(&window);
    shell->start();
    window.setInitialProperties({{QStringLiteral("appShell"), QVariant::fromValue<QObject*>(shell)}});
    try {
        // Nothing else runs before the start-up sequence has finished: the host shows the
        // window once this returns.
        StartupEnvironment environment;
        environment.beforeRootScene = [shell](ServiceLocator& locator) { wireSignInScreens(*shell, locator); };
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
