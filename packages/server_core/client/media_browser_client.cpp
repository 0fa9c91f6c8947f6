#include "server_core/client/media_browser_client.h"

#include "server_core/network/auth_header.h"
#include "server_core/network/configure_server_client.h"

#include <QUrl>
#include <QUrlQuery>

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

MediaBrowserClient::MediaBrowserClient(MediaBrowserFlavour flavour, const QString& baseUrl, DeviceInfo device,
                                       std::vector<HttpInterceptor> extraInterceptors)
    : HttpServerClient(baseUrl, std::move(device))
    , flavour_(flavour)
{
    HttpBaseOptions base;
    base.baseUrl = baseUrl;
    base.followRedirects = false;
    base.connectTimeout = std::chrono::seconds(8);
    base.receiveTimeout = flavour.receiveTimeout();
    http_ = std::make_unique<HttpClient>(base);
    configureServerHttpClient(*http_);
    http_->addInterceptor(redirectInterceptor(*http_));

    const QString scheme = flavour.authScheme();
    HttpInterceptor own;
    own.onRequest = [this, scheme](HttpRequestOptions& request) {
        request.removeHeader("Authorization");
        if (mayCarryCredentials(*http_, request))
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
    return flavouredApi(auth_);
}

SessionApi& MediaBrowserClient::sessionApi()
{
    return flavouredApi(sessions_);
}

SystemApi& MediaBrowserClient::systemApi()
{
    return lazyApi(system_);
}

MediaBrowserUserLibraryApi& MediaBrowserClient::userLibraryApi()
{
    return flavouredApi(userLibrary_, userIdProvider());
}

MediaBrowserUserViewsApi& MediaBrowserClient::userViewsApi()
{
    return flavouredApi(userViews_, userIdProvider(), [this]() -> UsersApi& { return usersApi(); });
}

DisplayPreferencesApi& MediaBrowserClient::displayPreferencesApi()
{
    return flavouredApi(displayPreferences_);
}

InstantMixApi& MediaBrowserClient::instantMixApi()
{
    return lazyApi(instantMix_);
}

UsersApi& MediaBrowserClient::usersApi()
{
    return flavouredApi(users_, userIdProvider(), [this] { userViewsApi().clearCache(); });
}

ClientLogApi* MediaBrowserClient::clientLogApi()
{
    return &flavouredApi(clientLog_);
}

ItemsApi& MediaBrowserClient::itemsApi()
{
    return flavouredApi(items_, userIdProvider());
}

PlaybackApi& MediaBrowserClient::playbackApi()
{
    return flavouredApi(playback_, baseUrlProvider());
}

// Emby image addresses carry the current token as "api_key"; Jellyfin's carry none.
ImageApi& MediaBrowserClient::imageApi()
{
    return lazyApi(images_, baseUrlProvider(), flavour_.pick(TokenProvider{}, tokenProvider()));
}

AdminSystemApi& MediaBrowserClient::adminSystemApi()
{
    return flavouredApi(adminSystem_);
}

AdminUsersApi& MediaBrowserClient::adminUsersApi()
{
    return flavouredApi(adminUsers_);
}

AdminApiKeysApi& MediaBrowserClient::adminApiKeysApi()
{
    return flavouredApi(adminApiKeys_);
}

AdminTasksApi& MediaBrowserClient::adminTasksApi()
{
    return flavouredApi(adminTasks_);
}

AdminLibraryApi& MediaBrowserClient::adminLibraryApi()
{
    return flavouredApi(adminLibrary_);
}

AdminItemsApi& MediaBrowserClient::adminItemsArea()
{
    return flavouredApi(adminItems_);
}

AdminPluginsApi& MediaBrowserClient::adminPluginsApi()
{
    return flavouredApi(adminPlugins_);
}

AdminLiveTvApi& MediaBrowserClient::adminLiveTvApi()
{
    return flavouredApi(adminLiveTv_);
}

AdminEnvironmentApi& MediaBrowserClient::adminEnvironmentApi()
{
    return flavouredApi(adminEnvironment_);
}

AdminDevicesApi& MediaBrowserClient::adminDevicesApi()
{
    return flavouredApi(adminDevices_);
}

GamesApi* MediaBrowserClient::gamesApi()
{
    if (!games_) {
        const GamesApiMaker& make = gamesApiMaker();
        if (!make)
            return nullptr;
        games_ = make(*http_, baseUrlProvider(), tokenProvider(), serverType());
    }
    return games_.get();
}

std::vector<std::pair<QString, QString>> MediaBrowserClient::artworkRequestHeaders(const QString& url) const
{
    if (!accessToken_ || accessToken_->isEmpty() || !sameOrigin(QUrl(url), QUrl(baseUrl_)))
        return {};
    return {{QStringLiteral("Authorization"), buildServerAuthorizationHeader(device_, flavour_.authScheme(), accessToken_)}};
}

QString MediaBrowserClient::addressForOutsideUse(const QString& url) const
{
    QUrl address(url);
    if (!accessToken_ || accessToken_->isEmpty() || !sameOrigin(address, QUrl(baseUrl_)))
        return url;
    QUrlQuery query(address);
    // Emby addresses already carry the token as "api_key"; current Jellyfin servers turn the
    // legacy "api_key" off by default and accept "ApiKey".
    if (query.hasQueryItem(QStringLiteral("api_key")) || query.hasQueryItem(QStringLiteral("ApiKey")))
        return url;
    const QString separator = address.hasQuery() ? QStringLiteral("&") : QStringLiteral("?");
    const int fragment = url.indexOf(QLatin1Char('#'));
    const QString head = fragment < 0 ? url : url.left(fragment);
    const QString tail = fragment < 0 ? QString() : url.mid(fragment);
    return head + separator + QStringLiteral("ApiKey=")
        + QString::fromLatin1(QUrl::toPercentEncoding(*accessToken_)) + tail;
}

} // namespace orvane
