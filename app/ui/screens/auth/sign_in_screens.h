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

#include <functional>

namespace orvane {

class SignInScreens : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap pages READ pages CONSTANT)
    // The TV layout: D-pad fields with the on-screen keyboard, the Quick Connect QR code beside
    // the form, no link buttons.
    Q_PROPERTY(bool tvLayout READ tvLayout WRITE setTvLayout NOTIFY tvLayoutChanged)
public:
    SignInScreens(SignInServices services, StartupViewModel::Network network, QObject* parent = nullptr);

    bool tvLayout() const { return tvLayout_; }
    void setTvLayout(bool tvLayout);
    // The user's on-screen keyboard style (read when a field is made).
    Q_INVOKABLE int keyboardStyle() const { return keyboardStyle_ ? keyboardStyle_() : 0; }
    void setKeyboardStyle(std::function<int()> style) { keyboardStyle_ = std::move(style); }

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

signals:
    void tvLayoutChanged();

private:
    bool tvLayout_ = false;
    std::function<int()> keyboardStyle_;
    SignInServices services_;
    StartupViewModel::Network network_;
};

// Makes `screens` the QML singleton Orvane.SignIn/SignInScreens (owned by the caller) and
// pulls the module's registration into the binary.
void registerSignInQml(SignInScreens* screens);

} // namespace orvane
