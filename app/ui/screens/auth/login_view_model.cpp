#include "login_view_model.h"

#include "app/auth/repositories/auth_repository.h"
#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/session_repository.h"
#include "app/auth/repositories/server_user_repository.h"
#include "app/auth/store/authentication_store.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"
#include "app/tarsel/tarsel_panel.h"

#include <jellyfin_preference/store/preference_store.h>
#include <orvane_net/server_url.h>
#include <server_core/api/media_server_client.h>
#include <server_core/api/user_apis.h>
#include <server_core/client/media_server_client_factory.h>
#include <server_core/feature/feature_detector.h>
#include <server_core/network/client_certificates_io.h>
#include <server_core/network/http_types.h>

#include <nlohmann/json.hpp>

#include <QUrl>

#include <algorithm>

namespace orvane {
namespace {

QString textMember(const Json& json, const char* key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

LoginRoute LoginRoute::fromArgs(const QVariantMap& args)
{
    LoginRoute r;
    r.serverId = args.value(QStringLiteral("serverId")).toString();
    const QVariant name = args.value(QStringLiteral("username"));
    if (name.isValid() && !name.isNull())
        r.username = name.toString();
    r.hasPassword = args.value(QStringLiteral("hasPassword"), true).toBool();
    r.noUsers = args.value(QStringLiteral("noUsers")).toBool();
    r.resetPin = args.value(QStringLiteral("resetPin")).toBool();
    r.tenantMode = args.value(QStringLiteral("tenantMode")).toBool();
    return r;
}

QString formatQuickConnectCode(const QString& code)
{
    if (code.size() != 6)
        return code;
    return code.left(3) + QLatin1Char(' ') + code.right(3);
}

QCoro::Task<bool> passesPinCheckAfterSignIn(PinGate* pins, QString userId, bool withPassword, bool resetAsked,
                                            bool* resetFailed)
{
    if (!pins || !(co_await pins->hasPin(userId)))
        co_return true;
    bool forgot = resetAsked;
    if (!(resetAsked && withPassword)) {
        const PinGate::Entry entry = co_await pins->verify(userId);
        if (entry.verified)
            co_return true;
        forgot = forgot || entry.forgotPin;
        if (!(forgot && withPassword))
            co_return false;
    }
    const bool cleared = co_await pins->resetForgotten(userId);
    if (!cleared && resetFailed)
        *resetFailed = true;
    co_return cleared;
}

LoginViewModel::LoginViewModel(SignInServices services, LoginRoute route, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      route_(std::move(route)),
      clock_(services_.clock ? *services_.clock : defaultClock())
{
    if (route_.username)
        username_ = *route_.username;
    else if (route_.tenantMode && services_.preferences)
        username_ = services_.preferences->getString(QString::fromLatin1(kTarselLastUsernameKey)).value_or(QString());
    if (services_.store && !route_.serverId.isEmpty()) {
        auto users = services_.store->getUsers(route_.serverId);
        std::sort(users.begin(), users.end(), [](const PrivateUser& a, const PrivateUser& b) { return a.lastUsed > b.lastUsed; });
        for (const PrivateUser& user : users)
            recentUsernames_ << user.name;
    }
}

LoginViewModel::~LoginViewModel() = default;

void LoginViewModel::start()
{
    if (started_)
        return;
    started_ = true;
    initServer();
}

QString LoginViewModel::subtitle() const
{
    if (route_.tenantMode)
        return signInText("tarselSignInSubtitle");
    return currentAppLocalizations().message(QStringLiteral("connectingToServer"),
                                             {server_ ? server_->name : QString()});
}

void LoginViewModel::setUsername(const QString& value)
{
    if (value == username_)
        return;
    username_ = value;
    emit credentialsChanged();
}

void LoginViewModel::setPassword(const QString& value)
{
    if (value == password_)
        return;
    password_ = value;
    emit credentialsChanged();
}

QString LoginViewModel::quickConnectApprovalAddress() const
{
    if (!server_ || code_.isEmpty() || !webLinkSupported_)
        return {};
    return quickConnectApprovalUrl(server_->address, code_).value_or(QString());
}

QCoro::Task<void> LoginViewModel::initServer()
{
    QPointer<LoginViewModel> self(this);
    co_await services_.servers->loadStoredServers();
    if (!self)
        co_return;
    if (route_.tenantMode) {
        quickConnectSelected_ = false;
        emit changed();
        co_return;
    }
    const std::optional<Server> server = services_.servers->getServer(route_.serverId);
    if (!server) {
        services_.navigate(QStringLiteral("/server-select"));
        co_return;
    }
    client_ = services_.clients->getClient(server->address, server->id, server->serverType);
    server_ = server;
    const bool jellyfin = server->serverType == ServerType::jellyfin;
    quickConnectAvailable_ = jellyfin;
    quickConnectSelected_ = jellyfin;
    webLinkSupported_ = FeatureDetector(server->serverType, server->version).supportsQuickConnectWebLink();
    emit changed();
    if (jellyfin)
        co_await startQuickConnect(true);
}

void LoginViewModel::clearOffers()
{
    offerSelfSigned_ = false;
    offerClientCertificate_ = false;
}

void LoginViewModel::finishWithError(const QString& message)
{
    loading_ = false;
    error_ = message;
    emit changed();
}

void LoginViewModel::showClientCertificateRequired()
{
    loading_ = false;
    offerClientCertificate_ = true;
    error_ = signInText("clientCertRequired");
    emit changed();
}

void LoginViewModel::showUntrustedCertificate()
{
    loading_ = false;
    offerSelfSigned_ = true;
    error_ = signInText("untrustedServerCertificate");
    emit changed();
}

void LoginViewModel::signIn() { login(); }

QCoro::Task<void> LoginViewModel::login()
{
    QPointer<LoginViewModel> self(this);
    const QString name = username_.trimmed();
    const QString password = route_.hasPassword ? password_ : QString();
    if (loading_ || name.isEmpty() || (!route_.tenantMode && (!server_ || !client_)))
        co_return;
    loading_ = true;
    error_.clear();
    clearOffers();
    emit changed();
    try {
        std::optional<LoginState> result;
        if (route_.tenantMode) {
            result = co_await tenantAuthenticate(name, password);
            if (!result)
                co_return;
        } else {
            result = co_await services_.auth->authenticate(*client_, name, password, server_->id);
        }
        if (!self)
            co_return;
        co_await finishSignIn(*result, !password.isEmpty(), name, password);
    } catch (...) {
        if (self)
            finishWithError(signInText("loginFailed"));
    }
}

QCoro::Task<void> LoginViewModel::finishSignIn(LoginState result, bool withPassword, std::optional<QString> name,
                                               std::optional<QString> password)
{
    QPointer<LoginViewModel> self(this);
    switch (result.kind) {
    case LoginState::Kind::Authenticated: {
        SessionRepository::SwitchOptions options;
        options.username = name;
        options.password = password;
        const bool switched = co_await services_.sessions->switchCurrentSession(result.serverId, result.userId, options);
        if (!self)
            co_return;
        if (!switched) {
            finishWithError(signInText("loginFailed"));
            co_return;
        }
        const bool passed = co_await passesPinCheck(result.userId, withPassword);
        if (!self)
            co_return;
        if (!passed) {
            // The session just opened must not outlive a refused PIN.
            co_await services_.sessions->destroyCurrentSession();
            if (!self)
                co_return;
        }
        if (passed) {
            services_.navigate(QStringLiteral("/home"));
        } else if (pinResetFailed_) {
            finishWithError(signInText("pinResetFailed"));
        } else {
            loading_ = false;
            emit changed();
            services_.navigate(serverLoginLocation(result.serverId));
        }
        break;
    }
    case LoginState::Kind::ApiClientError:
        finishWithError(result.message);
        break;
    case LoginState::Kind::SignInForbidden:
        finishWithError(signInText("loginForbidden"));
        break;
    case LoginState::Kind::ClientCertificateRequired:
        showClientCertificateRequired();
        break;
    case LoginState::Kind::UntrustedCertificate:
        showUntrustedCertificate();
        break;
    case LoginState::Kind::ServerUnavailable:
        finishWithError(signInText("serverUnavailable"));
        break;
    default:
        finishWithError(signInText("loginFailed"));
        break;
    }
}

QCoro::Task<bool> LoginViewModel::passesPinCheck(QString userId, bool withPassword)
{
    pinResetFailed_ = false;
    co_return co_await passesPinCheckAfterSignIn(services_.pins.get(), userId, withPassword, route_.resetPin,
                                                 &pinResetFailed_);
}

QCoro::Task<bool> LoginViewModel::tenantUseServer(QString address)
{
    QPointer<LoginViewModel> self(this);
    const std::optional<Server> server = co_await services_.servers->addServer(address);
    if (!self || !server)
        co_return false;
    server_ = server;
    client_ = services_.clients->getClient(server->address, server->id, server->serverType);
    co_return true;
}

QCoro::Task<std::optional<LoginState>> LoginViewModel::tenantAuthenticate(QString username, QString password)
{
    QPointer<LoginViewModel> self(this);
    PreferenceStore& prefs = *services_.preferences;
    const QString key = tarselServerCacheKey(username);
    // The store is shared, so it outlives the screen; the server's address is read before the wait.
    const std::shared_ptr<PreferenceStore> store = services_.preferences;
    auto signInThere = [this, store, key, username, password]() -> QCoro::Task<LoginState> {
        const QString address = server_->address;
        const QString serverId = server_->id;
        const std::shared_ptr<MediaServerClient> client = client_;
        LoginState state = co_await services_.auth->authenticate(*client, username, password, serverId);
        if (state.kind == LoginState::Kind::Authenticated) {
            co_await store->setVariant(key, address);
            co_await store->setVariant(QString::fromLatin1(kTarselLastUsernameKey), username);
        }
        co_return state;
    };
    std::optional<LoginState> first;
    const QString cached = prefs.getString(key).value_or(QString());
    if (!cached.isEmpty() && co_await tenantUseServer(cached)) {
        if (!self)
            co_return std::nullopt;
        LoginState state = co_await signInThere();
        if (state.kind == LoginState::Kind::Authenticated)
            co_return state;
        first = state;
    }
    if (!self)
        co_return std::nullopt;
    const TarselPanelResult panel =
        co_await tarselPanelLogin(tarselPanelAddress(prefs), services_.device, username, password);
    if (!self)
        co_return std::nullopt;
    using Kind = TarselPanelResult::Kind;
    switch (panel.kind) {
    case Kind::TarselPanelServer:
        if (co_await tenantUseServer(panel.address)) {
            if (!self)
                co_return std::nullopt;
            co_return co_await signInThere();
        }
        if (self)
            finishWithError(signInText("serverUnavailable"));
        co_return std::nullopt;
    case Kind::TarselPanelInvalidCredentials:
        prefs.remove(key);
        if (self)
            finishWithError(signInText("tarselInvalidCredentials"));
        co_return std::nullopt;
    case Kind::TarselPanelTooManyAttempts:
        finishWithError(signInText("tarselTooManyAttempts"));
        co_return std::nullopt;
    case Kind::TarselPanelOutdatedApp:
        finishWithError(panel.message.isEmpty() ? signInText("tarselAppOutdated") : panel.message);
        co_return std::nullopt;
    case Kind::TarselPanelUnavailable:
        if (first)
            co_return first;
        finishWithError(signInText("tarselPanelUnavailable"));
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<void> LoginViewModel::startQuickConnect(bool isInitial)
{
    QPointer<LoginViewModel> self(this);
    if (!client_)
        co_return;
    try {
        const Json answer = co_await client_->authApi().initiateQuickConnect();
        if (!self)
            co_return;
        const QString code = textMember(answer, "Code");
        const QString secret = textMember(answer, "Secret");
        if (code.isEmpty() || secret.isEmpty())
            co_return;
        code_ = code;
        secret_ = secret;
        pollTimer_ = clock_.scheduleRepeating(kQuickConnectPoll, this, [this] { pollQuickConnect(); });
        emit changed();
    } catch (const HttpClientException& failure) {
        if (!self)
            co_return;
        if (isClientCertificateRejected(failure)) {
            showClientCertificateRequired();
            co_return;
        }
        if (isUntrustedCertificate(failure)) {
            showUntrustedCertificate();
            co_return;
        }
        QString message;
        if (failure.response() && !failure.response()->rawBody.isEmpty())
            message = QString::fromUtf8(failure.response()->rawBody);
        if (message.isEmpty())
            message = failure.message();
        if (message.isEmpty())
            message = QStringLiteral("unknown error");
        const bool disabled = failure.status() == 401 || message.toLower().contains(QLatin1String("disabled"));
        if (disabled) {
            error_ = signInText("quickConnectDisabled");
            emit changed();
            if (isInitial)
                selectPassword();
            co_return;
        }
        QString status = httpErrorKindName(failure.kind());
        if (failure.status())
            status = QString::number(*failure.status()) + QStringLiteral(", ") + status;
        error_ = currentAppLocalizations().message(QStringLiteral("quickConnectUnavailableWithStatus"), {status, message});
        emit changed();
    } catch (...) {
        if (!self)
            co_return;
        error_ = currentAppLocalizations().message(QStringLiteral("quickConnectUnavailable"),
                                                   {interimDescribeError(std::current_exception())});
        emit changed();
    }
}

QCoro::Task<void> LoginViewModel::pollQuickConnect()
{
    QPointer<LoginViewModel> self(this);
    if (!client_ || secret_.isEmpty())
        co_return;
    const QString secret = secret_;
    try {
        const Json answer = co_await client_->authApi().checkQuickConnect(secret);
        if (!self)
            co_return;
        const auto it = answer.find("Authenticated");
        if (it == answer.end() || !it->is_boolean() || !it->get<bool>() || secret_.isEmpty())
            co_return;
        stopQuickConnect();
        const LoginState result = co_await services_.auth->authenticateWithQuickConnect(*client_, secret, server_->id);
        if (!self)
            co_return;
        if (result.kind == LoginState::Kind::SignInForbidden) {
            error_ = signInText("loginForbidden");
            emit changed();
        } else if (result.kind == LoginState::Kind::Authenticated) {
            const bool switched = co_await services_.sessions->switchCurrentSession(result.serverId, result.userId);
            (void)switched;
            if (!self)
                co_return;
            const bool passed = co_await passesPinCheck(result.userId, true);
            if (!self)
                co_return;
            if (!passed) {
                co_await services_.sessions->destroyCurrentSession();
                if (!self)
                    co_return;
            }
            if (passed)
                services_.navigate(QStringLiteral("/home"));
            else if (pinResetFailed_)
                finishWithError(signInText("pinResetFailed"));
            else
                services_.navigate(serverLoginLocation(server_->id));
        }
    } catch (...) {
        // The next tick polls again.
    }
}

void LoginViewModel::stopQuickConnect()
{
    pollTimer_.cancel();
    code_.clear();
    secret_.clear();
    emit changed();
}

void LoginViewModel::selectQuickConnect()
{
    if (quickConnectSelected_)
        return;
    quickConnectSelected_ = true;
    error_.clear();
    clearOffers();
    emit changed();
    if (!pollTimer_.isActive())
        startQuickConnect(false);
}

void LoginViewModel::selectPassword()
{
    if (!quickConnectSelected_)
        return;
    stopQuickConnect();
    quickConnectSelected_ = false;
    error_.clear();
    clearOffers();
    emit changed();
}

void LoginViewModel::allowSelfSignedAndRetry()
{
    if (!server_ || !services_.confirmAllowSelfSigned)
        return;
    auto confirm = services_.confirmAllowSelfSigned;
    const QString address = server_->address;
    retryAfter([confirm, address] { return confirm(address); });
}

void LoginViewModel::importClientCertificateAndRetry()
{
    if (!server_ || !services_.importClientCertificate)
        return;
    const QUrl url(server_->address);
    const QString host = url.isValid() && !url.host().isEmpty() ? url.host() : server_->address;
    auto import = services_.importClientCertificate;
    retryAfter([import, host] { return import(host); });
}

QCoro::Task<void> LoginViewModel::retryAfter(std::function<QCoro::Task<bool>()> fix)
{
    QPointer<LoginViewModel> self(this);
    const bool fixed = co_await fix();
    if (!self || !fixed)
        co_return;
    error_.clear();
    clearOffers();
    emit changed();
    if (quickConnectSelected_ && quickConnectAvailable_)
        co_await startQuickConnect(false);
    else
        co_await login();
}

void LoginViewModel::back()
{
    if (!route_.serverId.isEmpty() && server_ && !route_.noUsers && !route_.tenantMode)
        services_.navigate(serverLocation(route_.serverId));
    else
        services_.navigate(QStringLiteral("/server-select"));
}

} // namespace orvane
