#include "packages/server_core/client/media_browser_client.h"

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
    : HttpServerClient(baseUrl, std::move(device))
    , type_(type)
{
    HttpBaseOptions base;
    base.baseUrl = baseUrl;
    base.followRedirects = false;
    base.connectTimeout = std::chrono::seconds(8);
    base.receiveTimeout = receiveTimeout;
    http_ = std::make_unique<HttpClient>(base);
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
            logServerRequest(request);
    };
    own.onResponse = [this](const HttpResponse& response) {
        if (isProgressReport(response.request)) {
            ++progressReports_;
            if (progressReports_ % 12 != 1)
                return;
        }
        logServerResponse(response);
    };
    own.onError = [](std::shared_ptr<HttpClientException> failure) -> QCoro::Task<ErrorOutcome> {
        logServerFailure(*failure, failure->message());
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
    return lazyApi(system_);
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
    return lazyApi(instantMix_);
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

} // namespace orvane
