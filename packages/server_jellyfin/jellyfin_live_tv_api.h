#pragma once
// Jellyfin's live-TV area: the shared "/LiveTv" requests.
#include "packages/server_core/client/media_browser_live_tv_api.h"

namespace orvane {

class JellyfinLiveTvApi : public MediaBrowserLiveTvApi {
public:
    explicit JellyfinLiveTvApi(HttpClient& http) : MediaBrowserLiveTvApi(http) {}
};

} // namespace orvane
