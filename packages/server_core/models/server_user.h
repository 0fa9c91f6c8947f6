#pragma once
// A server's user as the application sees it: who (ServerUser), what they may do (UserPolicy),
// their server-side preferences (UserConfiguration) and when they may use the server
// (AccessSchedule, AccessScheduleEvaluator, AccessScheduleStatus).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include <nlohmann/json.hpp>

namespace orvane {

struct AccessSchedule {
    QString dayOfWeek;
    double startHour = 0;
    double endHour = 0;

    static AccessSchedule fromJson(const Json& json);
    // Monday 1 ... Sunday 7.
    bool coversWeekday(int weekday) const;
    // The hour value on a local day, rounded to the minute; 24 is the next midnight.
    QDateTime at(const QDate& day, double hour) const;
    bool operator==(const AccessSchedule&) const = default;
};

class UserPolicy {
public:
    UserPolicy() = default;
    // Throws ResponseTypeError for a boolean or integer key of the wrong kind.
    static UserPolicy fromJson(const Json& json);
    // A copy of the object it was read from; the typed form for a policy made without one.
    Json toJson() const;
    std::vector<AccessSchedule> accessSchedules() const;

    bool isAdministrator = false;
    bool isHidden = false;
    bool isDisabled = false;
    bool enableRemoteAccess = true;
    bool enableLiveTvAccess = false;
    bool enableLiveTvManagement = false;
    bool enableMediaPlayback = true;
    bool enableAudioPlaybackTranscoding = true;
    bool enableVideoPlaybackTranscoding = true;
    bool enablePlaybackRemuxing = true;
    bool enableContentDeletion = false;
    bool enableContentDownloading = false;
    bool enableSyncTranscoding = false;
    bool enableMediaConversion = false;
    bool enableAllDevices = true;
    bool enableAllChannels = true;
    bool enableAllFolders = true;
    bool enablePublicSharing = false;
    bool enableRemoteControlOfOtherUsers = false;
    bool enableSharedDeviceControl = false;
    bool enableCollectionManagement = false;
    bool enableSubtitleManagement = false;
    bool enableSubtitleDownloading = false;
    bool enableLyricManagement = false;
    bool forceRemoteSourceTranscoding = false;
    std::optional<std::int64_t> remoteClientBitrateLimit;
    QStringList enabledFolders;
    QStringList enabledChannels;
    QStringList enabledDevices;
    QStringList blockedChannels;
    QStringList blockedMediaFolders;
    std::optional<std::int64_t> maxParentalRating;
    QStringList blockedTags;
    std::optional<std::int64_t> loginAttemptsBeforeLockout;
    std::optional<std::int64_t> maxActiveSessions;
    QString authenticationProviderId = QStringLiteral("Jellyfin.Server.Implementations.Users.DefaultAuthenticationProvider");
    QString passwordResetProviderId = QStringLiteral("Jellyfin.Server.Implementations.Users.DefaultPasswordResetProvider");
    Json raw = Json::object();
};

class UserConfiguration {
public:
    static UserConfiguration fromJson(const Json& json);
    Json toJson() const;
    UserConfiguration copyWith(std::optional<QStringList> orderedViews, std::optional<QStringList> latestItemsExcludes,
                               std::optional<QStringList> myMediaExcludes) const;

    QStringList orderedViews;
    QStringList latestItemsExcludes;
    QStringList myMediaExcludes;
    QStringList groupedFolders;
    bool hidePlayedInLatest = true;
    bool enableNextEpisodeAutoPlay = true;
    bool playDefaultAudioTrack = true;
    bool rememberAudioSelections = true;
    bool rememberSubtitleSelections = true;
    std::optional<QString> audioLanguagePreference;
    std::optional<QString> subtitleLanguagePreference;
    std::optional<QString> subtitleMode;
    Json raw = Json::object();
};

struct ServerUser {
    QString id;
    std::optional<QString> name;
    std::optional<QString> serverId;
    std::optional<QString> primaryImageTag;
    std::optional<UserPolicy> policy;
    std::optional<UserConfiguration> configuration;
    Json raw = Json::object();

    static ServerUser fromJson(const Json& json);
};

struct AccessScheduleStatus {
    bool allowed = true;
    std::optional<QDateTime> nextAllowedAt;
    static AccessScheduleStatus allowedStatus() { return {}; }
    bool operator==(const AccessScheduleStatus& other) const;
};

class AccessScheduleEvaluator {
public:
    static bool isAllowed(const std::vector<AccessSchedule>& schedules, const QDateTime& time);
    static std::optional<QDateTime> nextBoundary(const std::vector<AccessSchedule>& schedules, const QDateTime& time);
    static std::optional<QDateTime> nextAccessStart(const std::vector<AccessSchedule>& schedules, const QDateTime& time);
};

} // namespace orvane
