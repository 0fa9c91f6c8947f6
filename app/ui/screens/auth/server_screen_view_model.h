#pragma once
// ServerScreenViewModel: the user picker of one stored server ("Who's watching?"). It lists the
// users with a stored session together with the users the server lists publicly (the Plex Home
// users for Plex) and turns a choice into a session: the stored session, a sign-in without
// password, a Plex Home user switch, or the login screen with the name filled in.
#include "sign_in_services.h"

#include "app/auth/models/server.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <optional>
#include <vector>

namespace orvane {

struct MergedUser {
    QString id;
    QString name;
    std::optional<QString> imageTag;
    bool stored = false;
    bool hasPassword = true;
};

// "/login?serverId=..&username=..[&hasPassword=false][&resetPin=1]", values encoded.
QString userLoginRoute(const QString& serverId, const MergedUser& user, bool resetPin);

class ServerScreenViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString serverName READ serverName NOTIFY changed)
    Q_PROPERTY(QString loginDisclaimer READ loginDisclaimer NOTIFY changed)
    Q_PROPERTY(QVariantList users READ users NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    ServerScreenViewModel(SignInServices services, QString serverId, QObject* parent = nullptr);

    Q_INVOKABLE void start();
    Q_INVOKABLE void chooseUser(int index);
    Q_INVOKABLE void addUser();
    Q_INVOKABLE void selectServer();
    Q_INVOKABLE void back() { selectServer(); }

    bool loading() const { return loading_; }
    QString errorText() const { return error_; }
    QString serverName() const { return server_ ? server_->name : QString(); }
    QString loginDisclaimer() const { return server_ ? server_->loginDisclaimer.value_or(QString()) : QString(); }
    QVariantList users() const;
    bool busy() const { return busy_; }
    const std::vector<MergedUser>& mergedUsers() const { return users_; }

signals:
    void changed();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> handleTap(MergedUser user);
    QCoro::Task<void> switchPlexHomeUser(MergedUser user);
    // Opens the user's session and goes home; false when the switch failed (or threw).
    QCoro::Task<bool> openSession(QString serverId, QString userId);
    QString avatarAddress(const MergedUser& user) const;

    SignInServices services_;
    QString serverId_;
    std::optional<Server> server_;
    std::vector<MergedUser> users_;
    bool started_ = false;
    bool loading_ = true;
    bool busy_ = false;
    QString error_;
};

} // namespace orvane
