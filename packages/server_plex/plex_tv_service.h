#pragma once
// PlexTvService: the Plex account service (PIN and password sign-in, the account, Home users
// and switching) and the resources service (the account's servers with their connections),
// and the choice of the first answering address of a server.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include <orvane_core/clock.h>

#include "server_core/models/device_info.h"
#include "server_core/network/http_client.h"
#include "server_plex/plex_service_addresses.h"

namespace orvane {

struct PlexPin {
    std::int64_t id = 0;
    QString code;
    // Local clock time after which a new PIN is needed.
    QDateTime expiresAt;
};

struct PlexConnection {
    QString address; // "address:port"
    QString uri;
};

struct PlexServer {
    QString clientIdentifier;
    QString name;
    QString version;
    QString accessToken;
    std::vector<PlexConnection> connections;
    // One resource entry; connections ranked local, remote, relay (an http twin follows a
    // local https connection unless the resource requires https).
    static PlexServer fromJson(const Json& resource);
};

struct PlexAccount {
    QString id;
    QString name;
};

struct PlexHomeUser {
    bool hasPin = false;
    QString id;
    QString name;
};

class PlexTvService {
public:
    explicit PlexTvService(DeviceInfo device, PlexServiceAddresses services = {}, Clock* clock = nullptr);
    ~PlexTvService();

    QCoro::Task<PlexPin> createPin();
    // The token once the PIN is linked to an account; none before.
    QCoro::Task<std::optional<QString>> checkPin(std::int64_t pinId);
    QCoro::Task<QString> signIn(QString login, QString password, std::optional<QString> verificationCode = std::nullopt);
    QCoro::Task<PlexAccount> getAccount(QString token);
    QCoro::Task<std::vector<PlexServer>> getServers(QString token);
    QCoro::Task<std::vector<PlexHomeUser>> getHomeUsers(QString token);
    // The Home user's own token; none when the PIN is wrong.
    QCoro::Task<std::optional<QString>> switchHomeUser(QString token, QString userId, std::optional<QString> pin = std::nullopt);
    // The machine identifier a server at `address` answers with; none on any failure (4 s at most).
    QCoro::Task<std::optional<QString>> machineIdAt(QString address);
    QCoro::Task<std::optional<QString>> findReachableUri(QStringList candidates, QString machineId);
    QCoro::Task<std::optional<QString>> findServerAt(QString address);

    static QStringList plexAddressCandidates(const QString& address);
    static std::optional<std::int64_t> plexErrorCode(const std::exception& error);
    static bool plexNeedsVerificationCode(const std::exception& error);
    static bool plexWrongPin(const std::exception& error);

    HttpClient& mainClient() { return *main_; }
    HttpClient& probeClient() { return *probe_; }

private:
    HttpRequestOptions request(QByteArray method, const QString& base, const QString& path,
                               const std::optional<QString>& token = std::nullopt) const;

    DeviceInfo device_;
    PlexServiceAddresses services_;
    Clock* clock_;
    std::unique_ptr<HttpClient> main_;
    std::unique_ptr<HttpClient> probe_;
};

} // namespace orvane
