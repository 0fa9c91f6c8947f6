#include "packages/server_core/client/media_browser_client.h"

#include "packages/server_core/diagnostics/server_log.h"
#include "packages/server_core/network/auth_header.h"
#include "packages/server_core/network/configure_server_client.h"

namespace orvane {
namespace {
bool isProgressReport(const HttpRequestOptions& request)
{
    return request.resolvedUrl.path().endsWith(QLatin1String("/Sessions/Playing/Progress"));
}
} // namespace

QString serverTypeText(ServerType type)
{
    return QStringLiteral("ServerType.") + serverTypeName(type);
}

MediaBrowserClient::MediaBrowserClient(ServerType type, const QString& baseUrl, DeviceInfo device,
                                       std::vector<HttpInterceptor> extraInterceptors,
                                       std::chrono::milliseconds receiveTimeout)
    : type_(type)
    , device_(std::move(device))
{
    HttpBaseOptions base;
    base.baseUrl = baseUrl;
    base.followRedirects = false;
    base.connectTimeout = std::chrono::seconds(8);
    base.receiveTimeout = receiveTimeout;
    http_ = std::make_unique<HttpClient>(base);
    baseUrl_ = baseUrl;
    configureServerHttpClient(*http_);
    http_->addInterceptor(redirectInterceptor(*http_));

    const QString scheme = type == ServerType::emby ? kEmbyAuthScheme : kJellyfinAuthScheme;
    HttpInterceptor own;
    own.onRequest = [this, scheme](HttpRequestOptions& request) {
        request.removeHeader("Authorization");
        if (!request.extras.value(kNoCredentialsExtra).toBool())
            request.setHeader("Authorization", buildServerAuthorizationHeader(device_, scheme, accessToken_).toUtf8());
        request.resolvedUrl = http_->resolveUrl(request);
        if (!isProgressReport(request))
            ServerLog::network(QStringLiteral("→ ") + QString::fromLatin1(request.method) + QLatin1Char(' ')
                               + logSafeUrl(request.resolvedUrl));
    };
    own.onResponse = [this](const HttpResponse& response) {
        if (isProgressReport(response.request)) {
            ++progressReports_;
            if (progressReports_ % 12 != 1)
                return;
        }
        ServerLog::network(QStringLiteral("← ") + QString::number(response.status) + QLatin1Char(' ')
                           + QString::fromLatin1(response.request.method) + QLatin1Char(' ')
                           + logSafeUrl(response.request.resolvedUrl));
    };
    own.onError = [](std::shared_ptr<HttpClientException> failure) -> QCoro::Task<ErrorOutcome> {
        const QString what = failure->response() ? QString::number(failure->response()->status)
                                                 : httpErrorKindName(failure->kind());
        ServerLog::network(QStringLiteral("✗ ") + QString::fromLatin1(failure->request().method) + QLatin1Char(' ')
                               + logSafeUrl(failure->request().resolvedUrl) + QStringLiteral(" (") + what
                               + QLatin1Char(')'),
                           ServerLogLevel::error, failure->message());
        co_return ErrorOutcome::next(failure);
    };
    http_->addInterceptor(std::move(own));
    for (auto& extra : extraInterceptors)
        http_->addInterceptor(std::move(extra));
}

MediaBrowserClient::~MediaBrowserClient() = default;

AuthApi& MediaBrowserClient::authApi()
{
    if (!auth_)
        auth_ = std::make_unique<MediaBrowserAuthApi>(isEmby(), *http_);
    return *auth_;
}

SessionApi& MediaBrowserClient::sessionApi()
{
    if (!sessions_)
        sessions_ = std::make_unique<MediaBrowserSessionApi>(isEmby(), *http_);
    return *sessions_;
}

SystemApi& MediaBrowserClient::systemApi()
{
    if (!system_)
        system_ = std::make_unique<MediaBrowserSystemApi>(*http_);
    return *system_;
}

MediaBrowserUserLibraryApi& MediaBrowserClient::userLibraryApi()
{
    if (!userLibrary_)
        userLibrary_ = std::make_unique<MediaBrowserUserLibraryApi>(isEmby(), *http_, userIdProvider());
    return *userLibrary_;
}

MediaBrowserUserViewsApi& MediaBrowserClient::userViewsApi()
{
    if (!userViews_)
        userViews_ = std::make_unique<MediaBrowserUserViewsApi>(isEmby(), *http_, userIdProvider(),
                                                                [this]() -> UsersApi& { return usersApi(); });
    return *userViews_;
}

DisplayPreferencesApi& MediaBrowserClient::displayPreferencesApi()
{
    if (!displayPreferences_)
        displayPreferences_ = std::make_unique<MediaBrowserDisplayPreferencesApi>(isEmby(), *http_);
    return *displayPreferences_;
}

InstantMixApi& MediaBrowserClient::instantMixApi()
{
    if (!instantMix_)
        instantMix_ = std::make_unique<MediaBrowserInstantMixApi>(*http_);
    return *instantMix_;
}

UsersApi& MediaBrowserClient::usersApi()
{
    if (!users_)
        users_ = std::make_unique<MediaBrowserUsersApi>(isEmby(), *http_, userIdProvider(),
                                                        [this] { userViewsApi().clearCache(); });
    return *users_;
}

ClientLogApi* MediaBrowserClient::clientLogApi()
{
    if (!clientLog_)
        clientLog_ = std::make_unique<MediaBrowserClientLogApi>(isEmby(), *http_);
    return clientLog_.get();
}

void MediaBrowserClient::setBaseUrl(const QString& url)
{
    baseUrl_ = url;
    http_->setBaseUrl(url);
}

void MediaBrowserClient::dispose()
{
    http_->close(false);
}

QString MediaBrowserClient::requireUserId() const
{
    if (!userId_)
        throw StateError("userId not configured");
    return *userId_;
}

std::function<QString()> MediaBrowserClient::userIdProvider() const
{
    return [this] { return requireUserId(); };
}

std::function<QString()> MediaBrowserClient::baseUrlProvider() const
{
    return [this] { return baseUrl_; };
}

std::function<std::optional<QString>()> MediaBrowserClient::tokenProvider() const
{
    return [this] { return accessToken_; };
}

} // namespace orvane
