#pragma once
// EmbyConnectViewModel: signs in with an Emby Connect account, lists the Emby servers linked to
// it and connects to the one the user picks (or the only one at once): "/home" when the session
// opened, the server's user picker when it could not.
#include "sign_in_services.h"

#include "app/auth/repositories/emby_connect_repository.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <optional>

namespace orvane {

// The line of text a failure is shown as; `fallbackTarget` names the server when known.
QString embyConnectFailureText(const std::optional<EmbyConnectFailure>& failure,
                               const std::optional<QString>& fallbackTarget = std::nullopt);

class EmbyConnectViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phase READ phase NOTIFY changed) // credentials, authenticating, serverList, connectingToServer
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
public:
    EmbyConnectViewModel(SignInServices services, QObject* parent = nullptr);

    Q_INVOKABLE void signIn();
    Q_INVOKABLE void connectTo(int index);
    Q_INVOKABLE void retry();
    // The back action (inert while signing in or connecting).
    Q_INVOKABLE void back();
    // The views' Back buttons.
    Q_INVOKABLE void leave();

    QString phase() const { return phase_; }
    QString errorText() const { return error_; }
    QString name() const { return name_; }
    void setName(const QString& v) { name_ = v; emit formChanged(); }
    QString password() const { return password_; }
    void setPassword(const QString& v) { password_ = v; emit formChanged(); }
    QVariantList servers() const;

signals:
    void changed();
    void formChanged();

private:
    QCoro::Task<void> authenticate();
    QCoro::Task<void> connectToServer(EmbyConnectServer server);
    void setPhase(const QString& phase);

    SignInServices services_;
    QString phase_ = QStringLiteral("credentials");
    QString error_;
    QString name_;
    QString password_;
    std::optional<EmbyConnectAuthSession> session_;
    std::vector<EmbyConnectServer> servers_;
};

} // namespace orvane
