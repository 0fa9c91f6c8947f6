#pragma once
// Emby's administration areas: the shared implementations in their Emby flavour.
#include "packages/server_core/client/media_browser_admin_environment_api.h"
#include "packages/server_core/client/media_browser_admin_items_api.h"
#include "packages/server_core/client/media_browser_admin_library_api.h"
#include "packages/server_core/client/media_browser_admin_live_tv_api.h"
#include "packages/server_core/client/media_browser_admin_plugins_api.h"
#include "packages/server_core/client/media_browser_admin_system_api.h"
#include "packages/server_core/client/media_browser_admin_users_api.h"
#include "packages/server_emby/emby_admin_extras_api.h"

namespace orvane {

class EmbyAdminLiveTvApi : public MediaBrowserAdminLiveTvApi {
public:
    explicit EmbyAdminLiveTvApi(HttpClient& http) : MediaBrowserAdminLiveTvApi(true, http) {}
};
class EmbyAdminEnvironmentApi : public MediaBrowserAdminEnvironmentApi {
public:
    explicit EmbyAdminEnvironmentApi(HttpClient& http) : MediaBrowserAdminEnvironmentApi(true, http) {}
};
class EmbyAdminDevicesApi : public MediaBrowserAdminDevicesApi {
public:
    explicit EmbyAdminDevicesApi(HttpClient& http) : MediaBrowserAdminDevicesApi(true, http) {}
};
class EmbyAdminSystemApi : public MediaBrowserAdminSystemApi {
public:
    explicit EmbyAdminSystemApi(HttpClient& http) : MediaBrowserAdminSystemApi(true, http) {}
};
class EmbyAdminUsersApi : public MediaBrowserAdminUsersApi {
public:
    explicit EmbyAdminUsersApi(HttpClient& http) : MediaBrowserAdminUsersApi(true, http) {}
};
class EmbyAdminApiKeysApi : public MediaBrowserAdminApiKeysApi {
public:
    explicit EmbyAdminApiKeysApi(HttpClient& http) : MediaBrowserAdminApiKeysApi(true, http) {}
};
class EmbyAdminTasksApi : public MediaBrowserAdminTasksApi {
public:
    explicit EmbyAdminTasksApi(HttpClient& http) : MediaBrowserAdminTasksApi(true, http) {}
};
class EmbyAdminLibraryApi : public MediaBrowserAdminLibraryApi {
public:
    explicit EmbyAdminLibraryApi(HttpClient& http) : MediaBrowserAdminLibraryApi(true, http) {}
};
class EmbyAdminItemsApi : public MediaBrowserAdminItemsApi {
public:
    explicit EmbyAdminItemsApi(HttpClient& http) : MediaBrowserAdminItemsApi(true, http) {}
};
class EmbyAdminPluginsApi : public MediaBrowserAdminPluginsApi {
public:
    explicit EmbyAdminPluginsApi(HttpClient& http) : MediaBrowserAdminPluginsApi(true, http) {}
};

} // namespace orvane
