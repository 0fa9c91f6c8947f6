#pragma once
// Jellyfin's administration areas: the shared implementations, made with
// MediaBrowserFlavour::jellyfin.
#include "server_core/client/media_browser_admin_environment_api.h"
#include "server_core/client/media_browser_admin_items_api.h"
#include "server_core/client/media_browser_admin_library_api.h"
#include "server_core/client/media_browser_admin_live_tv_api.h"
#include "server_core/client/media_browser_admin_plugins_api.h"
#include "server_core/client/media_browser_admin_system_api.h"
#include "server_core/client/media_browser_admin_users_api.h"

namespace orvane {

using JellyfinAdminLiveTvApi = MediaBrowserAdminLiveTvApi;
using JellyfinAdminEnvironmentApi = MediaBrowserAdminEnvironmentApi;
using JellyfinAdminDevicesApi = MediaBrowserAdminDevicesApi;
using JellyfinAdminSystemApi = MediaBrowserAdminSystemApi;
using JellyfinAdminUsersApi = MediaBrowserAdminUsersApi;
using JellyfinAdminApiKeysApi = MediaBrowserAdminApiKeysApi;
using JellyfinAdminTasksApi = MediaBrowserAdminTasksApi;
using JellyfinAdminLibraryApi = MediaBrowserAdminLibraryApi;
using JellyfinAdminItemsApi = MediaBrowserAdminItemsApi;
using JellyfinAdminPluginsApi = MediaBrowserAdminPluginsApi;

} // namespace orvane
