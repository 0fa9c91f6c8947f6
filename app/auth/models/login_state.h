#pragma once
// LoginState: how a sign-in attempt ends (or that one has started). Consumers switch on kind.
#include <QString>

#include <optional>

namespace orvane {

struct LoginState {
    enum class Kind {
        Authenticating,
        Authenticated,
        ApiClientError,
        SignInForbidden,
        ClientCertificateRequired,
        UntrustedCertificate,
        ServerUnavailable,
    };
    Kind kind = Kind::Authenticating;
    // Authenticated
    QString userId;
    QString serverId;
    // ApiClientError: the message is shown to the user as it stands.
    QString message;
    std::optional<QString> code;
    std::optional<int> statusCode;

    static LoginState of(Kind kind) { return LoginState{kind, {}, {}, {}, {}, {}}; }
    static LoginState authenticated(QString userId, QString serverId);
    static LoginState apiClientError(QString message, std::optional<QString> code, std::optional<int> status);
    // The answer lacked the token or the user id.
    static LoginState invalidAuthResponse();
    bool operator==(const LoginState&) const = default;
};

// "ApiClientError(message, code, status)" and the like, for logs and test output.
QString loginStateText(const LoginState& state);

} // namespace orvane
