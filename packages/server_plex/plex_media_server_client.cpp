#include "server_plex/plex_media_server_client.h"

#include <QUrl>

#include "server_core/network/configure_server_client.h"
#include "server_plex/api/plex_admin_items_api.h"
#include "server_plex/api/plex_apis.h"
#include "server_plex/api/plex_items_api.h"
#include "server_plex/api/plex_live_tv_api.h"
#include "server_plex/api/plex_playback_api.h"
#include "server_plex/api/plex_trickplay_api.h"

namespace orvane {

QueryPairs plexIdentity(const DeviceInfo& device)
{
    return {{QStringLiteral("X-Plex-Product"), device.clientName},
            {QStringLiteral("X-Plex-Version"), device.clientVersion},
            {QStringLiteral("X-Plex-Client-Identifier"), device.deviceId},
            {QStringLiteral("X-Plex-Device-Name"), device.deviceName}};
}

Json plexContainerOf(const Json& body)
{
    if (!body.is_object())
        return Json::object();
    const auto it = body.find("MediaContainer");
    if (it == body.end() || it->is_null())
        return Json::object();
    if (!it->is_object())
        throw ResponseTypeError("Plex \"MediaContainer\" is not a map");
    return *it;
}

QCoro::Task<Json> plexContainer(HttpClient& http, QString path, QueryPairs query)
{
    const HttpResponse r = co_await http.get(path, std::move(query));
    co_return plexContainerOf(r.data);
}

std::optional<QString> plexVersion(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>()).section(QLatin1Char('-'), 0, 0);
}

HttpInterceptor plexIdentityInterceptor(HttpClient& http, QueryPairs identity, std::function<std::optional<QString>()> token)
{
    HttpClient* client = &http;
    HttpInterceptor own;
    own.onRequest = [client, identity, token](HttpRequestOptions& request) {
        if (!request.header("Accept"))
            request.setHeader("Accept", "application/json");
        for (const auto& [key, value] : identity) {
            bool replaced = false;
            for (auto& [k, v] : request.query)
                if (k == key) {
                    v = value;
                    replaced = true;
                }
            if (!replaced)
                request.query.append({key, value});
        }
        if (token) {
            request.removeHeader("X-Plex-Token");
            // Only the server's own origin gets the token: never another host's absolute address,
            // nor a follow-up of a redirect to another origin (or from https to http).
            if (mayCarryCredentials(*client, request))
                if (const auto t = token())
                    request.setHeader("X-Plex-Token", t->toUtf8());
        }
        request.resolvedUrl = client->resolveUrl(request);
        logServerRequest(request);
    };
    own.onResponse = [](const HttpResponse& response) { logServerResponse(response); };
    own.onError = [](std::shared_ptr<HttpClientException> failure) -> QCoro::Task<ErrorOutcome> {
        const QString message = failure->message().isEmpty() ? QString::fromUtf8(failure->what()) : failure->message();
        logServerFailure(*failure, message);
        co_return ErrorOutcome::next(failure);
    };
    return own;
}

PlexMediaServerClient::PlexMediaServerClient(const QString& baseUrl, DeviceInfo device, PlexServiceAddresses services,
                                             Clock* clock)
    : HttpServerClient(baseUrl, std::move(device))
    , services_(std::move(services))
{
    HttpBaseOptions base;
    base.baseUrl = baseUrl;
    base.connectTimeout = std::chrono::seconds(8);
    base.receiveTimeout = std::chrono::seconds(30);
    base.followRedirects = true;
    http_ = std::make_unique<HttpClient>(base);
    if (clock)
        http_->setClock(*clock);
    configureServerHttpClient(*http_);
    // Redirects are followed here (at most five hops) so that the token can be kept from
    // another origin: the follow-up request passes the identity interceptor again.
    http_->addInterceptor(redirectInterceptor(*http_));
    http_->addInterceptor(plexIdentityInterceptor(*http_, plexIdentity(device_), tokenProvider()));
}

PlexMediaServerClient::~PlexMediaServerClient() = default;

ItemsApi& PlexMediaServerClient::itemsApi()
{
    return plexItemsApi();
}

PlexItemsApi& PlexMediaServerClient::plexItemsApi()
{
    if (!items_)
        items_ = std::make_unique<PlexItemsApi>(*http_, [this] { return canDelete_; });
    return *items_;
}

PlaybackApi& PlexMediaServerClient::playbackApi()
{
    return plexPlaybackApi();
}

PlexPlaybackApi& PlexMediaServerClient::plexPlaybackApi()
{
    if (!playback_)
        playback_ = std::make_unique<PlexPlaybackApi>(*http_, plexIdentity(device_), [this] { return services_.freeGuide; });
    return *playback_;
}

ImageApi& PlexMediaServerClient::imageApi()
{
    return plexImageApi();
}

PlexImageApi& PlexMediaServerClient::plexImageApi()
{
    if (!images_)
        images_ = std::make_unique<PlexImageApi>(baseUrlProvider(), tokenProvider(), services_.account);
    return *images_;
}

TrickplayApi* PlexMediaServerClient::trickplayApi()
{
    if (!trickplay_)
        trickplay_ = std::make_unique<PlexTrickplayApi>(*http_, baseUrlProvider(), tokenProvider());
    return trickplay_.get();
}

PlexAuthApi& PlexMediaServerClient::authApi()
{
    if (!auth_)
        auth_ = std::make_unique<PlexAuthApi>(QUrl(services_.account).host());
    return *auth_;
}

PlexSessionApi& PlexMediaServerClient::sessionApi()
{
    if (!sessions_)
        sessions_ = std::make_unique<PlexSessionApi>();
    return *sessions_;
}

PlexSystemApi& PlexMediaServerClient::systemApi()
{
    return lazyApi(system_);
}

PlexUserLibraryApi& PlexMediaServerClient::userLibraryApi()
{
    if (!userLibrary_)
        userLibrary_ = std::make_unique<PlexUserLibraryApi>(*http_, plexItemsApi());
    return *userLibrary_;
}

PlexUserViewsApi& PlexMediaServerClient::userViewsApi()
{
    return lazyApi(userViews_);
}

PlexLiveTvApi& PlexMediaServerClient::liveTvApi()
{
    if (!liveTv_)
        liveTv_ = std::make_unique<PlexLiveTvApi>(*http_, [this] { return services_.freeGuide; });
    return *liveTv_;
}

LiveTvApi& PlexMediaServerClient::liveTvArea()
{
    return liveTvApi();
}

PlexInstantMixApi& PlexMediaServerClient::instantMixApi()
{
    return lazyApi(instantMix_);
}

PlexDisplayPreferencesApi& PlexMediaServerClient::displayPreferencesApi()
{
    if (!displayPreferences_)
        displayPreferences_ = std::make_unique<PlexDisplayPreferencesApi>();
    return *displayPreferences_;
}

PlexUsersApi& PlexMediaServerClient::usersApi()
{
    if (!users_)
        users_ = std::make_unique<PlexUsersApi>(*http_, userIdProvider(),
                                                [this](bool canDelete) { canDelete_ = canDelete; });
    return *users_;
}

PlexAdminItemsApi& PlexMediaServerClient::adminItemsApi()
{
    if (!adminItems_)
        adminItems_ = std::make_unique<PlexAdminItemsApi>(*http_, plexImageApi());
    return *adminItems_;
}

AdminItemsApi& PlexMediaServerClient::adminItemsArea()
{
    return adminItemsApi();
}

} // namespace orvane
