#pragma once
// EmbyConnectService: signs in to the Emby Connect service, lists the servers linked to the
// account, and exchanges a linked server's access key for a local access token.
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "orvane_net/json_fields.h"
#include "server_core/models/device_info.h"
#include "server_core/network/http_client.h"

namespace orvane {

// The Emby Connect service below which "user/authenticate" and "servers" live.
inline const QString kEmbyConnectServiceUrl = QStringLiteral("https://connect.emby.media/service/");

// An answer of the Emby Connect service or of the exchange that is not what the protocol says.
class EmbyConnectFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EmbyConnectUser {
    QString id;
    QString name;
};

struct EmbyConnectAuthResult {
    QString accessToken;
    EmbyConnectUser user;
};

struct EmbyConnectExchangeResult {
    QString localUserId;
    QString accessToken;
    QString serverBaseUrl;
};

// A server linked to an Emby Connect account.
struct EmbyConnectServer {
    QString accessKey;
    QString name;
    std::optional<QString> remoteAddress;
    std::optional<QString> localAddress;

    // The addresses the exchange is tried on, remote first.
    QStringList candidateAddresses() const;
    static EmbyConnectServer fromJson(const Json& json);
};

enum class EmbyConnectFailureReason {
    invalidCredentials,
    network,
    invalidAuthResponse,
    noLinkedServers,
    noReachableAddress,
    exchangeUnsupported,
    invalidExchangeResponse,
    unableToConnectServer,
    unknown,
};

// "EmbyConnectFailureReason.<member>".
QString embyConnectFailureReasonText(EmbyConnectFailureReason reason);
// The message the sign-in screen shows for a reason, its HTTP status and detail.
QString embyConnectFailureMessage(EmbyConnectFailureReason reason, std::optional<int> status = std::nullopt,
                                  const QString& detail = QString());

class EmbyConnectService {
public:
    explicit EmbyConnectService(DeviceInfo device, QString serviceUrl = kEmbyConnectServiceUrl);
    ~EmbyConnectService();

    // The password travels only in the form body of a POST.
    QCoro::Task<EmbyConnectAuthResult> authenticate(QString password, QString nameOrEmail);
    QCoro::Task<std::vector<EmbyConnectServer>> getServers(QString connectAccessToken, QString connectUserId);
    // Tries "<address>/Connect/Exchange", then "<scheme://host:port>/emby/Connect/Exchange", each
    // with a client of its own.
    QCoro::Task<EmbyConnectExchangeResult> exchange(QString accessKey, QString connectUserId, QString serverAddress);

    // The two exchange addresses for a server address, in the order they are tried.
    static QList<QUrl> exchangeCandidates(const QString& serverAddress);
    // The server's base address from the exchange address that answered.
    static QString baseUrlFromExchange(const QUrl& exchangeUrl);

    HttpClient& httpClient() { return *http_; }

private:
    QByteArray applicationHeader() const;
    QCoro::Task<EmbyConnectExchangeResult> exchangeAt(QUrl candidate, QString accessKey, QString connectUserId);

    DeviceInfo device_;
    std::unique_ptr<HttpClient> http_;
};

} // namespace orvane
