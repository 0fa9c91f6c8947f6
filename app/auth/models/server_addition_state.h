#pragma once
// ServerAdditionState: the progress of adding a server by address.
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Every candidate failed; what the add-server dialog needs to explain why.
struct ServerUnableToConnect {
    QStringList candidates;
    QString lastAddress;
    QString errorType; // the failure-kind name, or "exception"
    std::optional<int> statusCode;
    std::optional<QString> errorMessage;
    std::optional<QString> untrustedCertificateAddress;
    std::optional<QString> clientCertificateAddress;
    std::optional<QString> reachableHttpsAddress;
    bool operator==(const ServerUnableToConnect&) const = default;
};

struct ServerAdditionState {
    enum class Kind { ServerConnecting, ServerConnected, ServerUnableToConnect };
    Kind kind = Kind::ServerConnecting;
    QString serverId;                            // ServerConnected
    std::optional<ServerUnableToConnect> failure; // ServerUnableToConnect
};

} // namespace orvane
