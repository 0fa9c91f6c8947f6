#pragma once
// Jellyfin's live-TV area: the shared "/LiveTv" requests.
#include "server_core/client/media_browser_live_tv_api.h"

namespace orvane {

using JellyfinLiveTvApi = MediaBrowserLiveTvApi;

} // namespace orvane
