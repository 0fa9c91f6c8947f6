#pragma once
// What the session repository asks of the services around a session that other subsystems own:
// the server companion (sync, Seerr, achievements, server messages, user-data sync), the
// playback side, the router and the media browse tree. The wiring fills in what is registered;
// an absent hook means the service is not registered, and the step is skipped.
#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace orvane {

class MediaServerClient;
class UserConfiguration;

struct SessionCompanion {
    // Companion services.
    std::function<void()> resetCompanion;        // PluginSyncService.resetState
    std::function<void()> resetAchievements;
    std::function<void()> clearServerMessages;
    std::function<QCoro::Task<bool>(std::shared_ptr<MediaServerClient>, QString)> isSyncInitializedForServer;
    std::function<QCoro::Task<void>(std::shared_ptr<MediaServerClient>, QString)> syncOnLogin;
    std::function<QCoro::Task<bool>(std::shared_ptr<MediaServerClient>, QString password, QString name)> configureSeerr;
    std::function<void(std::shared_ptr<MediaServerClient>, QVariantMap)> handleServerEvent;
    std::function<QCoro::Task<bool>(std::shared_ptr<MediaServerClient>)> refreshAchievements;
    std::function<void(std::shared_ptr<MediaServerClient>)> startAchievementsPolling;
    std::function<void(QString userId)> bindUserDataSync;
    std::function<void()> resetUserDataSync;
    std::function<void()> requestHomeRefresh;    // new sections only, now or after navigating
    std::function<void()> flushCrashReports;
    std::function<void(const UserConfiguration&)> initLanguagePreferences;

    // Application wiring.
    std::function<void(std::shared_ptr<MediaServerClient>)> setActiveServerClient;
    std::function<void()> resetUserScopedSingletons;
    std::function<void(std::shared_ptr<MediaServerClient>)> setActiveStreamResolver;
    std::function<void()> clearActiveServerForSignOut;
    std::function<void(bool signedIn)> refreshBrowseTree;
    std::function<void(QString location)> navigate;
};

} // namespace orvane
