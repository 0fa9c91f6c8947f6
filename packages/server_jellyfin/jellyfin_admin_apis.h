#pragma once
// Jellyfin's administration areas: the shared implementations in their Jellyfin flavour.
#include "packages/server_core/client/media_browser_admin_environment_api.h"
#include "packages/server_core/client/media_browser_admin_items_api.h"
#include "packages/server_core/client/media_browser_admin_library_api.h"
#include "packages/server_core/client/media_browser_admin_live_tv_api.h"
#include "packages/server_core/client/media_browser_admin_plugins_api.h"
#include "packages/server_core/client/media_browser_admin_system_api.h"
#include "packages/server_core/client/media_browser_admin_users_api.h"

namespace orvane {

class JellyfinAdminLiveTvApi : public MediaBrowserAdminLiveTvApi {
public:
    explicit JellyfinAdminLiveTvApi(HttpClient& http) : MediaBrowserAdminLiveTvApi(false, http) {}
};
class JellyfinAdminEnvironmentApi : public MediaBrowserAdminEnvironmentApi {
public:
    explicit JellyfinAdminEnvironmentApi(HttpClient& http) : MediaBrowserAdminEnvironmentApi(false, http) {}
};
class JellyfinAdminDevicesApi : public MediaBrowserAdminDevicesApi {
public:
    explicit JellyfinAdminDevicesApi(HttpClient& http) : MediaBrowserAdminDevicesApi(false, http) {}
};
class JellyfinAdminSystemApi : public MediaBrowserAdminSystemApi {
public:
    explicit JellyfinAdminSystemApi(HttpClient& http) : MediaBrowserAdminSystemApi(false, http) {}
};
class JellyfinAdminUsersApi : public MediaBrowserAdminUsersApi {
public:
    explicit JellyfinAdminUsersApi(HttpClient& http) : MediaBrowserAdminUsersApi(false, http) {}
};
class JellyfinAdminApiKeysApi : public MediaBrowserAdminApiKeysApi {
public:
    explicit JellyfinAdminApiKeysApi(HttpClient& http) : MediaBrowserAdminApiKeysApi(false, http) {}
};
class JellyfinAdminTasksApi : public MediaBrowserAdminTasksApi {
public:
    explicit JellyfinAdminTasksApi(HttpClient& http) : MediaBrowserAdminTasksApi(false, http) {}
};
class JellyfinAdminLibraryApi : public MediaBrowserAdminLibraryApi {
public:
    explicit JellyfinAdminLibraryApi(HttpClient& http) : MediaBrowserAdminLibraryApi(false, http) {}
};
class JellyfinAdminItemsApi : public MediaBrowserAdminItemsApi {
public:
    explicit JellyfinAdminItemsApi(HttpClient& http) : MediaBrowserAdminItemsApi(false, http) {}
};
class JellyfinAdminPluginsApi : public MediaBrowserAdminPluginsApi {
public:
    explicit JellyfinAdminPluginsApi(HttpClient& http) : MediaBrowserAdminPluginsApi(false, http) {}
};

} // namespace orvane
