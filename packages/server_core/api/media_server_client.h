#pragma once
// MediaServerClient: one per server; hides the kind of server behind one API object per area.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "orvane_net/server_type.h"
#include "server_core/api/admin_environment_api.h"
#include "server_core/api/admin_items_api.h"
#include "server_core/api/admin_library_api.h"
#include "server_core/api/admin_live_tv_api.h"
#include "server_core/api/admin_plugins_api.h"
#include "server_core/api/admin_system_api.h"
#include "server_core/api/admin_users_api.h"
#include "server_core/api/emby_admin_api.h"
#include "server_core/api/games_api.h"
#include "server_core/api/image_api.h"
#include "server_core/api/items_api.h"
#include "server_core/api/live_tv_api.h"
#include "server_core/api/playback_api.h"
#include "server_core/api/sync_play_api.h"
#include "server_core/api/user_apis.h"
#include "server_core/models/device_info.h"
#include "server_core/network/http_types.h"

namespace orvane {

class MediaServerClient {
public:
    virtual ~MediaServerClient() = default;

    virtual QString baseUrl() const = 0;
    virtual void setBaseUrl(const QString& url) = 0;
    virtual std::optional<QString> accessToken() const = 0;
    virtual void setAccessToken(std::optional<QString> token) = 0;
    virtual std::optional<QString> userId() const = 0;
    virtual void setUserId(std::optional<QString> id) = 0;
    virtual const DeviceInfo& deviceInfo() const = 0;
    virtual ServerType serverType() const = 0;
    // Closes the HTTP client; requests in flight finish. The client is not used afterwards.
    virtual void dispose() = 0;

    // Each API object is created on first use and kept for the life of the client.
    virtual ItemsApi& itemsApi() = 0;
    virtual PlaybackApi& playbackApi() = 0;
    virtual ImageApi& imageApi() = 0;
    virtual AuthApi& authApi() = 0;
    virtual SessionApi& sessionApi() = 0;
    virtual SystemApi& systemApi() = 0;
    virtual UserLibraryApi& userLibraryApi() = 0;
    virtual UserViewsApi& userViewsApi() = 0;
    virtual DisplayPreferencesApi& displayPreferencesApi() = 0;
    virtual InstantMixApi& instantMixApi() = 0;
    virtual UsersApi& usersApi() = 0;
    // Absent (nullptr) where the server kind has no such area.
    virtual TrickplayApi* trickplayApi() = 0;
    virtual ClientLogApi* clientLogApi() = 0;
    // Group watching: only Jellyfin servers have it.
    virtual SyncPlayApi* syncPlayApi() { return nullptr; }
    // The administration functions only Emby servers have.
    virtual EmbyAdminApi* embyAdminApi() { return nullptr; }
    // The server companion's games library: Jellyfin and Emby only (see setGamesApiMaker).
    virtual GamesApi* gamesApi() { return nullptr; }

    // Artwork credentials. The headers our own image loader adds to a request for `url`: the
    // session's authorization where the address is the server's own, nothing elsewhere.
    virtual std::vector<std::pair<QString, QString>> artworkRequestHeaders(const QString& url) const
    {
        (void)url;
        return {};
    }
    // An artwork or tile address handed to something outside the process (an external player,
    // a cast receiver): the server's own addresses get the access token in their query; an
    // address on another origin comes back unchanged.
    virtual QString addressForOutsideUse(const QString& url) const { return url; }

    // Live TV and metadata administration go through the protected liveTvArea() and
    // adminItemsArea(), so a back-end may keep a getter of the same name that answers its own
    // type.
    LiveTvApi& liveTvApi() { return liveTvArea(); }
    AdminItemsApi& adminItemsApi() { return adminItemsArea(); }

    // Server administration. Only the Plex client lacks these areas: by default they fail with
    // UnsupportedOperationError "Admin isn't supported on Plex".
    virtual AdminSystemApi& adminSystemApi() { failAdminUnsupported(); }
    virtual AdminUsersApi& adminUsersApi() { failAdminUnsupported(); }
    virtual AdminApiKeysApi& adminApiKeysApi() { failAdminUnsupported(); }
    virtual AdminTasksApi& adminTasksApi() { failAdminUnsupported(); }
    virtual AdminBackupApi& adminBackupApi() { failAdminUnsupported(); }
    virtual AdminLibraryApi& adminLibraryApi() { failAdminUnsupported(); }
    virtual AdminPluginsApi& adminPluginsApi() { failAdminUnsupported(); }
    virtual AdminLiveTvApi& adminLiveTvApi() { failAdminUnsupported(); }
    virtual AdminEnvironmentApi& adminEnvironmentApi() { failAdminUnsupported(); }
    virtual AdminDevicesApi& adminDevicesApi() { failAdminUnsupported(); }

protected:
    // Every back-end supplies these two; a client without them fails with UnsupportedOperationError.
    virtual LiveTvApi& liveTvArea() { throw UnsupportedOperationError("Live TV isn't supported by this client"); }
    virtual AdminItemsApi& adminItemsArea()
    {
        throw UnsupportedOperationError("Metadata administration isn't supported by this client");
    }

    [[noreturn]] static void failAdminUnsupported() { throw UnsupportedOperationError("Admin isn't supported on Plex"); }
};

// The text form of a server kind: "ServerType.jellyfin", ...
QString serverTypeText(ServerType type);

} // namespace orvane
