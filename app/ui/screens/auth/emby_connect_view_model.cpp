#include "emby_connect_view_model.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"

#include <QUrl>

namespace orvane {
namespace {

QString networkText(std::optional<int> status)
{
    QString text = signInText("embyConnectNetworkError");
    if (status)
        text += QStringLiteral(" (HTTP ") + QString::number(*status) + QLatin1Char(')');
    return text;
}

QString unableToConnectTo(const QString& target)
{
    return currentAppLocalizations().message(QStringLiteral("unableToConnectTo"), {target});
}

} // namespace

QString embyConnectFailureText(const std::optional<EmbyConnectFailure>& failure, const std::optional<QString>& fallbackTarget)
{
    if (!failure)
        return fallbackTarget ? unableToConnectTo(*fallbackTarget) : networkText(std::nullopt);
    switch (failure->reason) {
    case EmbyConnectFailureReason::invalidCredentials:
        return signInText("invalidEmbyConnectLogin");
    case EmbyConnectFailureReason::invalidAuthResponse:
        return signInText("invalidEmbyConnectCredentials");
    case EmbyConnectFailureReason::network:
        return networkText(failure->statusCode);
    case EmbyConnectFailureReason::noLinkedServers:
        return signInText("noLinkedServers");
    case EmbyConnectFailureReason::noReachableAddress:
        return signInText("noReachableAddress");
    case EmbyConnectFailureReason::exchangeUnsupported:
        return signInText("embyConnectExchangeNotSupported");
    case EmbyConnectFailureReason::invalidExchangeResponse:
        return signInText("invalidServerExchangeResponse");
    case EmbyConnectFailureReason::unableToConnectServer:
        return unableToConnectTo(failure->message.value_or(fallbackTarget.value_or(QString())));
    case EmbyConnectFailureReason::unknown:
        break;
    }
    return failure->message && !failure->message->isEmpty() ? *failure->message : networkText(failure->statusCode);
}

EmbyConnectViewModel::EmbyConnectViewModel(SignInServices services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

void EmbyConnectViewModel::setPhase(const QString& phase)
{
    phase_ = phase;
    emit changed();
}

QVariantList EmbyConnectViewModel::servers() const
{
    QVariantList out;
    for (const EmbyConnectServer& s : servers_) {
        const QStringList addresses = s.candidateAddresses();
        out << QVariantMap{{QStringLiteral("name"), s.name},
                           {QStringLiteral("detail"), addresses.isEmpty() ? signInText("noReachableAddress") : addresses.front()}};
    }
    return out;
}

void EmbyConnectViewModel::signIn() { authenticate(); }

QCoro::Task<void> EmbyConnectViewModel::authenticate()
{
    QPointer<EmbyConnectViewModel> self(this);
    const QString name = name_.trimmed();
    if (name.isEmpty() || phase_ == QLatin1String("authenticating") || phase_ == QLatin1String("connectingToServer"))
        co_return;
    error_.clear();
    setPhase(QStringLiteral("authenticating"));
    try {
        const EmbyConnectRepository::AuthResult result = co_await services_.embyConnect->authenticateAndLoadServers(name, password_);
        if (!self)
            co_return;
        if (!result.session) {
            error_ = embyConnectFailureText(result.failure);
            setPhase(QStringLiteral("credentials"));
            co_return;
        }
        session_ = result.session;
        servers_ = result.session->servers;
        if (servers_.size() == 1) {
            co_await connectToServer(servers_.front());
            co_return;
        }
        setPhase(QStringLiteral("serverList"));
    } catch (...) {
        if (!self)
            co_return;
        error_ = interimDescribeError(std::current_exception());
        setPhase(QStringLiteral("credentials"));
    }
}

void EmbyConnectViewModel::connectTo(int index)
{
    if (index < 0 || index >= int(servers_.size()) || phase_ == QLatin1String("connectingToServer"))
        return;
    connectToServer(servers_[std::size_t(index)]);
}

QCoro::Task<void> EmbyConnectViewModel::connectToServer(EmbyConnectServer server)
{
    QPointer<EmbyConnectViewModel> self(this);
    const QString name = name_.trimmed();
    if (!session_ || name.isEmpty())
        co_return;
    error_.clear();
    setPhase(QStringLiteral("connectingToServer"));
    const EmbyConnectConnectionResult result = co_await services_.embyConnect->connectToServer(name, server, *session_);
    if (!self)
        co_return;
    if (result.success) {
        if (result.success->sessionStarted)
            services_.navigate(QStringLiteral("/home"));
        else
            services_.navigate(serverLocation(result.success->serverId));
        co_return;
    }
    error_ = embyConnectFailureText(result.failure, server.name);
    setPhase(QStringLiteral("serverList"));
}

void EmbyConnectViewModel::retry()
{
    error_.clear();
    setPhase(servers_.empty() ? QStringLiteral("credentials") : QStringLiteral("serverList"));
}

void EmbyConnectViewModel::back()
{
    if (phase_ == QLatin1String("authenticating") || phase_ == QLatin1String("connectingToServer"))
        return;
    leave();
}

void EmbyConnectViewModel::leave() { services_.navigate(QStringLiteral("/server-select")); }

} // namespace orvane
