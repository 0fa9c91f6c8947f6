#include "plex_sign_in_view_model.h"

#include "app/auth/repositories/plex_repository.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"

#include <server_core/network/http_types.h>

namespace orvane {

PlexSignInViewModel::PlexSignInViewModel(SignInServices services, std::optional<QString> address, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      address_(std::move(address)),
      clock_(services_.clock ? *services_.clock : defaultClock())
{
}

void PlexSignInViewModel::start()
{
    if (started_)
        return;
    started_ = true;
    requestPin();
}

QString PlexSignInViewModel::view() const
{
    if (!error_.isEmpty())
        return QStringLiteral("error");
    if (connecting_)
        return QStringLiteral("connecting");
    if (!servers_) {
        if (passwordMode_ && !token_)
            return QStringLiteral("password");
        if (!token_ && pin_)
            return QStringLiteral("pin");
        return QStringLiteral("progress");
    }
    return servers_->empty() ? QStringLiteral("noServers") : QStringLiteral("servers");
}

QString PlexSignInViewModel::linkAddress() const
{
    return pin_ ? plexPinLinkUrl(PlexServiceAddresses{}, *pin_) : QString();
}

QVariantList PlexSignInViewModel::servers() const
{
    QVariantList out;
    if (!servers_)
        return out;
    for (const PlexServer& s : *servers_) {
        const QString address = s.connections.empty() ? currentAppLocalizations().tr(QStringLiteral("noReachableAddress"))
                                                       : s.connections.front().uri;
        out << QVariantMap{{QStringLiteral("name"), s.name}, {QStringLiteral("detail"), address}};
    }
    return out;
}

void PlexSignInViewModel::showError(std::exception_ptr error)
{
    pollTimer_.cancel();
    error_ = interimDescribeError(error);
    emit changed();
}

QCoro::Task<void> PlexSignInViewModel::requestPin()
{
    QPointer<PlexSignInViewModel> self(this);
    pollTimer_.cancel();
    try {
        PlexPin pin = co_await services_.plexAccount->createPin();
        if (!self)
            co_return;
        pin_ = pin;
        pollTimer_ = clock_.scheduleRepeating(kPollInterval, this, [this] { poll(); });
        emit changed();
    } catch (...) {
        if (self)
            showError(std::current_exception());
    }
}

QCoro::Task<void> PlexSignInViewModel::poll()
{
    QPointer<PlexSignInViewModel> self(this);
    if (inFlight_ || !pin_)
        co_return;
    if (clock_.wallNow() > pin_->expiresAt) {
        co_await requestPin();
        co_return;
    }
    inFlight_ = true;
    try {
        const std::optional<QString> token = co_await services_.plexAccount->checkPin(pin_->id);
        if (!self)
            co_return;
        inFlight_ = false;
        if (token)
            co_await signedIn(*token);
    } catch (const HttpClientException& failure) {
        if (!self)
            co_return;
        inFlight_ = false;
        const std::optional<int> status = failure.response() ? std::optional<int>(failure.response()->status) : std::nullopt;
        if (status && *status < 500 && *status != 429)
            showError(std::current_exception());
    } catch (...) {
        if (self)
            inFlight_ = false;
    }
}

QCoro::Task<void> PlexSignInViewModel::signedIn(QString token)
{
    pollTimer_.cancel();
    token_ = token;
    emit changed();
    co_await loadServers();
}

QCoro::Task<void> PlexSignInViewModel::loadServers()
{
    QPointer<PlexSignInViewModel> self(this);
    try {
        std::vector<PlexServer> servers = co_await services_.plex->loadServers(*token_, address_);
        if (!self)
            co_return;
        servers_ = std::move(servers);
        emit changed();
        if (servers_->size() == 1)
            co_await connectToServer(servers_->front());
    } catch (...) {
        if (self)
            showError(std::current_exception());
    }
}

void PlexSignInViewModel::connectTo(int index)
{
    if (!servers_ || index < 0 || index >= int(servers_->size()))
        return;
    connectToServer((*servers_)[std::size_t(index)]);
}

QCoro::Task<void> PlexSignInViewModel::connectToServer(PlexServer server)
{
    QPointer<PlexSignInViewModel> self(this);
    if (!token_ || connecting_)
        co_return;
    connecting_ = server.clientIdentifier;
    error_.clear();
    emit changed();
    try {
        const bool connected = co_await services_.plex->connect(server, *token_);
        if (!self)
            co_return;
        if (connected) {
            services_.navigate(QStringLiteral("/home"));
            co_return;
        }
        connecting_.reset();
        error_ = currentAppLocalizations().message(QStringLiteral("unableToConnectTo"), {server.name});
        emit changed();
    } catch (...) {
        if (!self)
            co_return;
        connecting_.reset();
        showError(std::current_exception());
    }
}

void PlexSignInViewModel::retry()
{
    error_.clear();
    if (!token_)
        pin_.reset();
    emit changed();
    if (!token_)
        requestPin();
    else if (!servers_)
        loadServers();
}

void PlexSignInViewModel::back()
{
    if (passwordMode_ && !token_) {
        passwordMode_ = false;
        emit changed();
        return;
    }
    services_.navigate(QStringLiteral("/server-select"));
}

void PlexSignInViewModel::showPasswordForm()
{
    passwordMode_ = true;
    emit changed();
}

void PlexSignInViewModel::signInWithPassword() { formSignIn(); }

QCoro::Task<void> PlexSignInViewModel::formSignIn()
{
    QPointer<PlexSignInViewModel> self(this);
    const QString login = login_.trimmed();
    if (formLoading_ || login.isEmpty())
        co_return;
    formLoading_ = true;
    formError_.clear();
    emit changed();
    const std::optional<QString> code = codeAsked_ ? std::optional<QString>(codeText_.trimmed()) : std::nullopt;
    try {
        const QString token = co_await services_.plexAccount->signIn(login, password_, code);
        if (!self)
            co_return;
        co_await signedIn(token);
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        if (!codeAsked_ && PlexTvService::plexNeedsVerificationCode(error))
            codeAsked_ = true;
        formLoading_ = false;
        formError_ = interimDescribeError(std::current_exception());
        emit changed();
    }
}

} // namespace orvane
