#pragma once
// Emby's administration areas: the shared implementations, made with
// MediaBrowserFlavour::emby.
#include "server_core/client/media_browser_admin_environment_api.h"
#include "server_core/client/media_browser_admin_items_api.h"
#include "server_core/client/media_browser_admin_library_api.h"
#include "server_core/client/media_browser_admin_live_tv_api.h"
#include "server_core/client/media_browser_admin_plugins_api.h"
#include "server_core/client/media_browser_admin_system_api.h"
#include "server_core/client/media_browser_admin_users_api.h"
#include "server_emby/emby_admin_extras_api.h"

namespace orvane {

using EmbyAdminLiveTvApi = MediaBrowserAdminLiveTvApi;
using EmbyAdminEnvironmentApi = MediaBrowserAdminEnvironmentApi;
using EmbyAdminDevicesApi = MediaBrowserAdminDevicesApi;
using EmbyAdminSystemApi = MediaBrowserAdminSystemApi;
using EmbyAdminUsersApi = MediaBrowserAdminUsersApi;
using EmbyAdminApiKeysApi = MediaBrowserAdminApiKeysApi;
using EmbyAdminTasksApi = MediaBrowserAdminTasksApi;
using EmbyAdminLibraryApi = MediaBrowserAdminLibraryApi;
using EmbyAdminItemsApi = MediaBrowserAdminItemsApi;
using EmbyAdminPluginsApi = MediaBrowserAdminPluginsApi;

} // namespace orvane
