#include "app/auth/models/login_state.h"

namespace orvane {

LoginState LoginState::authenticated(QString userId, QString serverId)
{
    LoginState s = of(Kind::Authenticated);
    s.userId = std::move(userId);
    s.serverId = std::move(serverId);
    return s;
}

LoginState LoginState::apiClientError(QString message, std::optional<QString> code, std::optional<int> status)
{
    LoginState s = of(Kind::ApiClientError);
    s.message = std::move(message);
    s.code = std::move(code);
    s.statusCode = status;
    return s;
}

LoginState LoginState::invalidAuthResponse()
{
    return apiClientError(QStringLiteral("Invalid auth response"), std::nullopt, std::nullopt);
}

QString loginStateText(const LoginState& s)
{
    static const char* const names[] = {"Authenticating",          "Authenticated",        "ApiClientError",
                                        "SignInForbidden",         "ClientCertificateRequired",
                                        "UntrustedCertificate",    "ServerUnavailable"};
    QString text = QString::fromLatin1(names[static_cast<int>(s.kind)]);
    if (s.kind == LoginState::Kind::Authenticated)
        text += QStringLiteral("(%1, %2)").arg(s.userId, s.serverId);
    if (s.kind == LoginState::Kind::ApiClientError)
        text += QStringLiteral("(%1, %2, %3)")
                    .arg(s.message, s.code.value_or(QStringLiteral("-")),
                         s.statusCode ? QString::number(*s.statusCode) : QStringLiteral("-"));
    return text;
}

} // namespace orvane
