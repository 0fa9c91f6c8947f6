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

} // namespace orvane
