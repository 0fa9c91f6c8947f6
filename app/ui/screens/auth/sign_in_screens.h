#pragma once
// SignInScreens: how the sign-in screens' QML gets its view models. One instance, registered as
// the QML singleton SignInScreens of module Orvane.SignIn, holds the services and makes a view
// model per page, owned by the page's item. `pages` tells the root shell which screens of the
// router this module shows.
#include "sign_in_services.h"
#include "startup_view_model.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

namespace orvane {

class SignInScreens : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap pages READ pages CONSTANT)
public:
    SignInScreens(SignInServices services, StartupViewModel::Network network, QObject* parent = nullptr);

    // Screen name (as the router names it) -> the QML file that shows it.
    static QVariantMap pages();

    Q_INVOKABLE QObject* startup(const QVariantMap& args, QObject* owner);
    Q_INVOKABLE QObject* login(const QVariantMap& args, QObject* owner);
    Q_INVOKABLE QObject* serverSelect(QObject* owner);
    Q_INVOKABLE QObject* addServerDialog(QObject* owner);
    Q_INVOKABLE QObject* serverScreen(const QVariantMap& args, QObject* owner);
    Q_INVOKABLE QObject* plexSignIn(const QVariantMap& args, QObject* owner);
    Q_INVOKABLE QObject* embyConnect(QObject* owner);
    Q_INVOKABLE QObject* accountSwitcher(QObject* owner);

    const SignInServices& services() const { return services_; }

private:
    SignInServices services_;
    StartupViewModel::Network network_;
};

// Makes `screens` the QML singleton Orvane.SignIn/SignInScreens (owned by the caller) and
// pulls the module's registration into the binary.
void registerSignInQml(SignInScreens* screens);

} // namespace orvane
