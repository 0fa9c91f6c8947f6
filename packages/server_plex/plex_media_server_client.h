#pragma once
// PlexMediaServerClient: the Plex implementation of MediaServerClient. One HTTP client carries
// the Plex identity parameters on every request and the token in the "X-Plex-Token" header
// only; each area's API object is created on first use and kept.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <orvane_core/clock.h>

#include "server_core/client/http_server_client.h"
#include "server_plex/api/plex_apis.h"
#include "server_plex/plex_service_addresses.h"

namespace orvane {

class PlexAuthApi;
class PlexItemsApi;
class PlexPlaybackApi;
class PlexTrickplayApi;
class PlexImageApi;
class PlexSessionApi;
class PlexSystemApi;
class PlexUserLibraryApi;
class PlexUserViewsApi;
class PlexLiveTvApi;
class PlexInstantMixApi;
class PlexDisplayPreferencesApi;
class PlexUsersApi;
class PlexAdminItemsApi;

// The four identity parameters, in order: product, version, client identifier, device name.
QueryPairs plexIdentity(const DeviceInfo& device);
// GET `path` and answer its "MediaContainer" map (an empty map when the body or key is
// missing). Throws ResponseTypeError when "MediaContainer" is not a map.
QCoro::Task<Json> plexContainer(HttpClient& http, QString path, QueryPairs query = {});
// The container of an already decoded body.
Json plexContainerOf(const Json& body);
// The version without its build suffix; none for a value that is not text.
std::optional<QString> plexVersion(const Json& value);

class PlexMediaServerClient : public HttpServerClient {
public:
    PlexMediaServerClient(const QString& baseUrl, DeviceInfo device, PlexServiceAddresses services = {},
                          Clock* clock = nullptr);
    ~PlexMediaServerClient() override;

    ServerType serverType() const override { return ServerType::plex; }

    ItemsApi& itemsApi() override;
    PlaybackApi& playbackApi() override;
    ImageApi& imageApi() override;
    TrickplayApi* trickplayApi() override;
    // Client logs are not uploaded to Plex servers.
    ClientLogApi* clientLogApi() override { return nullptr; }

    // Typed getters. liveTvApi() and adminItemsApi() answer the same objects that the common
    // interface reaches through liveTvArea() and adminItemsArea().
    PlexItemsApi& plexItemsApi();
    PlexPlaybackApi& plexPlaybackApi();
    PlexImageApi& plexImageApi();
    PlexAuthApi& authApi() override;
    PlexSessionApi& sessionApi() override;
    PlexSystemApi& systemApi() override;
    PlexUserLibraryApi& userLibraryApi() override;
    PlexUserViewsApi& userViewsApi() override;
    PlexLiveTvApi& liveTvApi();
    PlexInstantMixApi& instantMixApi() override;
    PlexDisplayPreferencesApi& displayPreferencesApi() override;
    PlexUsersApi& usersApi() override;
    PlexAdminItemsApi& adminItemsApi();
    // Every other administration getter keeps the common default: it throws
    // UnsupportedOperationError "Admin isn't supported on Plex". SyncPlay and the Emby extras
    // are absent.

    const PlexServiceAddresses& services() const { return services_; }
    bool canDeleteContent() const { return canDelete_; }

protected:
    LiveTvApi& liveTvArea() override;
    AdminItemsApi& adminItemsArea() override;

private:
    PlexServiceAddresses services_;
    bool canDelete_ = false;

    std::unique_ptr<PlexAuthApi> auth_;
    std::unique_ptr<PlexItemsApi> items_;
    std::unique_ptr<PlexPlaybackApi> playback_;
    std::unique_ptr<PlexTrickplayApi> trickplay_;
    std::unique_ptr<PlexImageApi> images_;
    std::unique_ptr<PlexSessionApi> sessions_;
    std::unique_ptr<PlexSystemApi> system_;
    std::unique_ptr<PlexUserLibraryApi> userLibrary_;
    std::unique_ptr<PlexUserViewsApi> userViews_;
    std::unique_ptr<PlexLiveTvApi> liveTv_;
    std::unique_ptr<PlexInstantMixApi> instantMix_;
    std::unique_ptr<PlexDisplayPreferencesApi> displayPreferences_;
    std::unique_ptr<PlexUsersApi> users_;
    std::unique_ptr<PlexAdminItemsApi> adminItems_;
};

// Request, response and failure log lines, "Accept: application/json" (unless the request has
// its own) and the identity and token of every request.
// `token` (when set) is read at each request; a request marked as crossing to another origin
// by the redirect follower gets no token. Without `token` the request's own header stands
// (the redirect follower has already removed it from a cross-origin follow-up).
HttpInterceptor plexIdentityInterceptor(HttpClient& http, QueryPairs identity,
                                        std::function<std::optional<QString>()> token);

} // namespace orvane
