#include "sign_in_screens.h"

#include "account_switcher_view_model.h"
#include "add_server_dialog_view_model.h"
#include "emby_connect_view_model.h"
#include "plex_sign_in_view_model.h"
#include "login_view_model.h"
#include "server_screen_view_model.h"
#include "server_select_view_model.h"

#include "app/l10n/app_localizations.h"
#include "app/ui/components/component_kit.h"
#include "app/util/focus/focus_qml.h"
#include "app/l10n/current_app_locale.h"
#include "app/util/pin/pin_qml.h"

#include <custom_tv_text_field/tv_keyboard_qml.h>

#include <QQmlEngine>
#include <QUrl>

void qml_register_types_Orvane_SignIn();

namespace orvane {

SignInScreens::SignInScreens(SignInServices services, StartupViewModel::Network network, QObject* parent)
    : QObject(parent), services_(std::move(services)), network_(std::move(network))
{
}

void SignInScreens::setTvLayout(bool tvLayout)
{
    if (tvLayout == tvLayout_)
        return;
    tvLayout_ = tvLayout;
    emit tvLayoutChanged();
}

QVariantMap SignInScreens::pages()
{
    const QString base = QStringLiteral("qrc:/qt/qml/Orvane/SignIn/");
    return {{QStringLiteral("StartupScreen"), base + QStringLiteral("StartupScreen.qml")},
            {QStringLiteral("LoginScreen"), base + QStringLiteral("LoginScreen.qml")},
            {QStringLiteral("ServerSelectScreen"), base + QStringLiteral("ServerSelectScreen.qml")},
            {QStringLiteral("ServerScreen"), base + QStringLiteral("ServerScreen.qml")},
            {QStringLiteral("PlexSignInScreen"), base + QStringLiteral("PlexSignInScreen.qml")},
            {QStringLiteral("EmbyConnectScreen"), base + QStringLiteral("EmbyConnectScreen.qml")}};
}

QObject* SignInScreens::startup(const QVariantMap& args, QObject* owner)
{
    return new StartupViewModel(services_, args.value(QStringLiteral("bootstrap")).toBool(), network_, owner);
}

QObject* SignInScreens::login(const QVariantMap& args, QObject* owner)
{
    return new LoginViewModel(services_, LoginRoute::fromArgs(args), owner);
}

QObject* SignInScreens::serverSelect(QObject* owner) { return new ServerSelectViewModel(services_, owner); }

QObject* SignInScreens::addServerDialog(QObject* owner) { return new AddServerDialogViewModel(services_, {}, owner); }

QObject* SignInScreens::serverScreen(const QVariantMap& args, QObject* owner)
{
    return new ServerScreenViewModel(services_, args.value(QStringLiteral("serverId")).toString(), owner);
}

QObject* SignInScreens::plexSignIn(const QVariantMap& args, QObject* owner)
{
    const QVariant address = args.value(QStringLiteral("address"));
    return new PlexSignInViewModel(services_,
                                   address.isValid() && !address.isNull() ? std::optional<QString>(address.toString()) : std::nullopt,
                                   owner);
}

QObject* SignInScreens::embyConnect(QObject* owner) { return new EmbyConnectViewModel(services_, owner); }

QObject* SignInScreens::accountSwitcher(QObject* owner) { return new AccountSwitcherViewModel(services_, owner); }

QString signInText(const char* key) { return currentAppLocalizations().tr(QString::fromLatin1(key)); }

QString urlEncoded(const QString& value) { return QString::fromUtf8(QUrl::toPercentEncoding(value)); }

QString serverLocation(const QString& serverId) { return QStringLiteral("/server?serverId=") + urlEncoded(serverId); }

QString serverLoginLocation(const QString& serverId) { return QStringLiteral("/login?serverId=") + urlEncoded(serverId); }

QString interimDescribeError(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

void registerSignInQml(SignInScreens* screens)
{
    // The module's own types first: once the singleton exists under the module's name, an
    // import no longer runs the module's registration.
    static const bool registered = [] {
        // The sign-in screens stand on the component kit, the focus helpers and the TV text field.
        registerComponentsQmlTypes();
        registerFocusQmlTypes();
        // The TV fields, and the PIN dialog of the dialog layer.
        registerTvKeyboardQmlTypes();
        registerPinQmlTypes();
        qml_register_types_Orvane_SignIn();
        return true;
    }();
    (void)registered;
    qmlRegisterSingletonInstance("Orvane.SignIn", 1, 0, "SignInScreens", screens);
}

} // namespace orvane
