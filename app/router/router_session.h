#pragma once
// RouterSession: what the router reads of the rest of the application, read at the moment it is
// needed and never cached. The start-up wiring fills it from the session, user, connectivity,
// playback and companion services; every member has a harmless default so that the router
// works (signed out, online, desktop) before those services exist.
#include <QString>

#include <functional>
#include <optional>

namespace orvane {

struct RouterSession {
    // The session repository's current user id; none while signed out.
    std::function<std::optional<QString>()> currentUserId = [] { return std::optional<QString>(); };
    // The current user record's administrator flag; none when there is no user record.
    std::function<std::optional<bool>()> isAdministrator = [] { return std::optional<bool>(); };
    std::function<bool()> kidsMode = [] { return false; };
    std::function<bool()> networkAvailable = [] { return true; };
    std::function<bool()> serverReachable = [] { return true; };
    std::function<bool()> tvLayout = [] { return false; };
    // Whether the connected server offers the administration interface.
    std::function<bool()> adminServerSupported = [] { return false; };
    // Reads and clears the playback manager's one-shot "skip external routing" flag.
    std::function<bool()> consumeSkipExternalRoutingOnce = [] { return false; };
    // Whether the external-player policy covers the play queue's current item.
    std::function<bool()> externalPlayerCoversCurrentItem = [] { return false; };
    // The tenant panel's address (a setting, empty by default: no tenant).
    std::function<QString()> tenantPanelAddress = [] { return QString(); };
    // The type ("jellyfin", "emby", "plex") of a stored server, none when unknown.
    std::function<std::optional<QString>(const QString& serverId)> storedServerType =
        [](const QString&) { return std::optional<QString>(); };
    // Whether the detail screens use the classic style.
    std::function<bool()> classicDetailStyle = [] { return false; };
    // The companion's game lookup: a game-detail path for a server item, or none. Answers
    // through `done`, possibly later; failures answer none.
    std::function<void(const QString& itemId, std::function<void(std::optional<QString>)> done)> gameRouteForItem =
        [](const QString&, std::function<void(std::optional<QString>)> done) { done(std::nullopt); };
    // Whether the native game back end serves a core.
    std::function<bool(const QString& core)> usesNativeGameBackendFor = [](const QString&) { return false; };
};

} // namespace orvane
