#include "server_core/models/server_user.h"

#include <cmath>

#include "server_core/network/http_types.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

const Json* present(const Json& json, const char* key)
{
    if (!json.is_object() || !json.contains(key) || json[key].is_null())
        return nullptr;
    return &json[key];
}

bool readBool(const Json& json, const char* key, bool fallback)
{
    const Json* v = present(json, key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        throw ResponseTypeError(std::string("\"") + key + "\" is not a boolean");
    return v->get<bool>();
}

std::optional<std::int64_t> readInt(const Json& json, const char* key)
{
    const Json* v = present(json, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        throw ResponseTypeError(std::string("\"") + key + "\" is not an integer");
    return v->get<std::int64_t>();
}

QStringList readList(const Json* v)
{
    QStringList out;
    if (!v || !v->is_array())
        return out;
    for (const auto& e : *v) {
        if (!e.is_string())
            throw ResponseTypeError("A list entry is not a text");
        out << QString::fromStdString(e.get<std::string>());
    }
    return out;
}

QString readText(const Json& json, const char* key, const QString& fallback)
{
    const Json* v = present(json, key);
    if (!v)
        return fallback;
    if (!v->is_string())
        throw ResponseTypeError(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(v->get<std::string>());
}

std::optional<QString> optText(const Json& json, const char* key)
{
    const Json* v = present(json, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

Json listJson(const QStringList& list)
{
    Json out = Json::array();
    for (const auto& s : list)
        out.push_back(s.toStdString());
    return out;
}

std::string camelOf(const char* key)
{
    std::string k(key);
    k[0] = char(std::tolower(static_cast<unsigned char>(k[0])));
    return k;
}

// The Pascal-case key's value, or the lower-camel-case one when that is absent or null.
const Json* configValue(const Json& json, const char* key)
{
    if (const Json* v = present(json, key))
        return v;
    const std::string camel = camelOf(key);
    return present(json, camel.c_str());
}

std::optional<QString> nonEmptyString(const Json* v)
{
    if (!v || !v->is_string())
        return std::nullopt;
    const QString t = QString::fromStdString(v->get<std::string>()).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QString> subtitleModeString(const Json* v)
{
    if (!v)
        return std::nullopt;
    if (v->is_string()) {
        const QString t = QString::fromStdString(v->get<std::string>()).trimmed();
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t.toLower());
    }
    if (v->is_number_integer()) {
        static const char* names[] = {"default", "always", "onlyforced", "none", "smart"};
        const auto n = v->get<std::int64_t>();
        if (n >= 0 && n <= 4)
            return QString::fromLatin1(names[n]);
    }
    return std::nullopt;
}

bool configBool(const Json& json, const char* key)
{
    const Json* v = configValue(json, key);
    if (!v)
        return true;
    if (!v->is_boolean())
        throw ResponseTypeError(std::string("\"") + key + "\" is not a boolean");
    return v->get<bool>();
}

const char* const kConfigKeys[] = {"OrderedViews", "LatestItemsExcludes", "MyMediaExcludes", "GroupedFolders",
                                   "HidePlayedInLatest", "EnableNextEpisodeAutoPlay", "PlayDefaultAudioTrack",
                                   "RememberAudioSelections", "RememberSubtitleSelections", "AudioLanguagePreference",
                                   "SubtitleLanguagePreference", "SubtitleMode"};

} // namespace

// ---- AccessSchedule ----

AccessSchedule AccessSchedule::fromJson(const Json& json)
{
    AccessSchedule s;
    s.dayOfWeek = optText(json, "DayOfWeek").value_or(QString());
    if (const Json* v = present(json, "StartHour"); v && v->is_number())
        s.startHour = v->get<double>();
    if (const Json* v = present(json, "EndHour"); v && v->is_number())
        s.endHour = v->get<double>();
    return s;
}

bool AccessSchedule::coversWeekday(int weekday) const
{
    if (dayOfWeek == QLatin1String("Everyday"))
        return true;
    if (dayOfWeek == QLatin1String("Weekday"))
        return weekday >= 1 && weekday <= 5;
    if (dayOfWeek == QLatin1String("Weekend"))
        return weekday >= 6;
    static const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return weekday >= 1 && weekday <= 7 && dayOfWeek == QLatin1String(names[weekday - 1]);
}

QDateTime AccessSchedule::at(const QDate& day, double hour) const
{
    const auto minutes = static_cast<qint64>(std::round(hour * 60.0));
    return QDateTime(day, QTime(0, 0), Qt::LocalTime).addSecs(minutes * 60);
}

// ---- UserPolicy ----

UserPolicy UserPolicy::fromJson(const Json& j)
{
    UserPolicy p;
    p.isAdministrator = readBool(j, "IsAdministrator", false);
    p.isHidden = readBool(j, "IsHidden", false);
    p.isDisabled = readBool(j, "IsDisabled", false);
    p.enableRemoteAccess = readBool(j, "EnableRemoteAccess", true);
    p.enableLiveTvAccess = readBool(j, "EnableLiveTvAccess", false);
    p.enableLiveTvManagement = readBool(j, "EnableLiveTvManagement", false);
    p.enableMediaPlayback = readBool(j, "EnableMediaPlayback", true);
    p.enableAudioPlaybackTranscoding = readBool(j, "EnableAudioPlaybackTranscoding", true);
    p.enableVideoPlaybackTranscoding = readBool(j, "EnableVideoPlaybackTranscoding", true);
    p.enablePlaybackRemuxing = readBool(j, "EnablePlaybackRemuxing", true);
    p.enableContentDeletion = readBool(j, "EnableContentDeletion", false);
    p.enableContentDownloading = readBool(j, "EnableContentDownloading", false);
    p.enableSyncTranscoding = readBool(j, "EnableSyncTranscoding", false);
    p.enableMediaConversion = readBool(j, "EnableMediaConversion", false);
    p.enableAllDevices = readBool(j, "EnableAllDevices", true);
    p.enableAllChannels = readBool(j, "EnableAllChannels", true);
    p.enableAllFolders = readBool(j, "EnableAllFolders", true);
    p.enablePublicSharing = readBool(j, "EnablePublicSharing", false);
    p.enableRemoteControlOfOtherUsers = readBool(j, "EnableRemoteControlOfOtherUsers", false);
    p.enableSharedDeviceControl = readBool(j, "EnableSharedDeviceControl", false);
    p.enableCollectionManagement = readBool(j, "EnableCollectionManagement", false);
    p.enableSubtitleManagement = readBool(j, "EnableSubtitleManagement", false);
    p.enableSubtitleDownloading = readBool(j, "EnableSubtitleDownloading", false);
    p.enableLyricManagement = readBool(j, "EnableLyricManagement", false);
    p.forceRemoteSourceTranscoding = readBool(j, "ForceRemoteSourceTranscoding", false);
    p.remoteClientBitrateLimit = readInt(j, "RemoteClientBitrateLimit");
    p.enabledFolders = readList(present(j, "EnabledFolders"));
    p.enabledChannels = readList(present(j, "EnabledChannels"));
    p.enabledDevices = readList(present(j, "EnabledDevices"));
    p.blockedChannels = readList(present(j, "BlockedChannels"));
    p.blockedMediaFolders = readList(present(j, "BlockedMediaFolders"));
    p.maxParentalRating = readInt(j, "MaxParentalRating");
    p.blockedTags = readList(present(j, "BlockedTags"));
    p.loginAttemptsBeforeLockout = readInt(j, "LoginAttemptsBeforeLockout");
    p.maxActiveSessions = readInt(j, "MaxActiveSessions");
    p.authenticationProviderId = readText(j, "AuthenticationProviderId", p.authenticationProviderId);
    p.passwordResetProviderId = readText(j, "PasswordResetProviderId", p.passwordResetProviderId);
    p.raw = j.is_object() ? j : Json::object();
    return p;
}

Json UserPolicy::toJson() const
{
    if (raw.is_object() && !raw.empty())
        return raw;
    Json j = Json::object();
    j["IsAdministrator"] = isAdministrator;
    j["IsHidden"] = isHidden;
    j["IsDisabled"] = isDisabled;
    j["EnableRemoteAccess"] = enableRemoteAccess;
    j["EnableLiveTvAccess"] = enableLiveTvAccess;
    j["EnableLiveTvManagement"] = enableLiveTvManagement;
    j["EnableMediaPlayback"] = enableMediaPlayback;
    j["EnableAudioPlaybackTranscoding"] = enableAudioPlaybackTranscoding;
    j["EnableVideoPlaybackTranscoding"] = enableVideoPlaybackTranscoding;
    j["EnablePlaybackRemuxing"] = enablePlaybackRemuxing;
    j["EnableContentDeletion"] = enableContentDeletion;
    j["EnableContentDownloading"] = enableContentDownloading;
    j["EnableSyncTranscoding"] = enableSyncTranscoding;
    j["EnableMediaConversion"] = enableMediaConversion;
    j["EnableAllDevices"] = enableAllDevices;
    j["EnableAllChannels"] = enableAllChannels;
    j["EnableAllFolders"] = enableAllFolders;
    j["EnablePublicSharing"] = enablePublicSharing;
    j["EnableRemoteControlOfOtherUsers"] = enableRemoteControlOfOtherUsers;
    j["EnableSharedDeviceControl"] = enableSharedDeviceControl;
    j["EnableCollectionManagement"] = enableCollectionManagement;
    j["EnableSubtitleManagement"] = enableSubtitleManagement;
    j["EnableSubtitleDownloading"] = enableSubtitleDownloading;
    j["EnableLyricManagement"] = enableLyricManagement;
    j["ForceRemoteSourceTranscoding"] = forceRemoteSourceTranscoding;
    if (remoteClientBitrateLimit)
        j["RemoteClientBitrateLimit"] = *remoteClientBitrateLimit;
    j["EnabledFolders"] = listJson(enabledFolders);
    j["EnabledChannels"] = listJson(enabledChannels);
    j["EnabledDevices"] = listJson(enabledDevices);
    j["BlockedChannels"] = listJson(blockedChannels);
    j["BlockedMediaFolders"] = listJson(blockedMediaFolders);
    if (maxParentalRating)
        j["MaxParentalRating"] = *maxParentalRating;
    j["BlockedTags"] = listJson(blockedTags);
    if (loginAttemptsBeforeLockout)
        j["LoginAttemptsBeforeLockout"] = *loginAttemptsBeforeLockout;
    if (maxActiveSessions)
        j["MaxActiveSessions"] = *maxActiveSessions;
    j["AuthenticationProviderId"] = authenticationProviderId.toStdString();
    j["PasswordResetProviderId"] = passwordResetProviderId.toStdString();
    return j;
}

std::vector<AccessSchedule> UserPolicy::accessSchedules() const
{
    std::vector<AccessSchedule> out;
    const Json* v = present(raw, "AccessSchedules");
    if (!v || !v->is_array())
        return out;
    for (const auto& e : *v)
        if (e.is_object())
            out.push_back(AccessSchedule::fromJson(e));
    return out;
}

// ---- UserConfiguration ----

UserConfiguration UserConfiguration::fromJson(const Json& j)
{
    UserConfiguration c;
    c.orderedViews = readList(configValue(j, "OrderedViews"));
    c.latestItemsExcludes = readList(configValue(j, "LatestItemsExcludes"));
    c.myMediaExcludes = readList(configValue(j, "MyMediaExcludes"));
    c.groupedFolders = readList(configValue(j, "GroupedFolders"));
    c.hidePlayedInLatest = configBool(j, "HidePlayedInLatest");
    c.enableNextEpisodeAutoPlay = configBool(j, "EnableNextEpisodeAutoPlay");
    c.playDefaultAudioTrack = configBool(j, "PlayDefaultAudioTrack");
    c.rememberAudioSelections = configBool(j, "RememberAudioSelections");
    c.rememberSubtitleSelections = configBool(j, "RememberSubtitleSelections");
    c.audioLanguagePreference = nonEmptyString(configValue(j, "AudioLanguagePreference"));
    c.subtitleLanguagePreference = nonEmptyString(configValue(j, "SubtitleLanguagePreference"));
    c.subtitleMode = subtitleModeString(configValue(j, "SubtitleMode"));
    c.raw = j.is_object() ? j : Json::object();
    return c;
}

Json UserConfiguration::toJson() const
{
    Json j = raw.is_object() ? raw : Json::object();
    for (const char* key : kConfigKeys)
        j.erase(camelOf(key));
    j["OrderedViews"] = listJson(orderedViews);
    j["LatestItemsExcludes"] = listJson(latestItemsExcludes);
    j["MyMediaExcludes"] = listJson(myMediaExcludes);
    j["GroupedFolders"] = listJson(groupedFolders);
    j["HidePlayedInLatest"] = hidePlayedInLatest;
    j["EnableNextEpisodeAutoPlay"] = enableNextEpisodeAutoPlay;
    j["PlayDefaultAudioTrack"] = playDefaultAudioTrack;
    j["RememberAudioSelections"] = rememberAudioSelections;
    j["RememberSubtitleSelections"] = rememberSubtitleSelections;
    if (audioLanguagePreference)
        j["AudioLanguagePreference"] = audioLanguagePreference->toStdString();
    if (subtitleLanguagePreference)
        j["SubtitleLanguagePreference"] = subtitleLanguagePreference->toStdString();
    if (subtitleMode)
        j["SubtitleMode"] = subtitleMode->toStdString();
    return j;
}

UserConfiguration UserConfiguration::copyWith(std::optional<QStringList> ordered, std::optional<QStringList> latest,
                                              std::optional<QStringList> myMedia) const
{
    UserConfiguration c = *this;
    if (ordered)
        c.orderedViews = *ordered;
    if (latest)
        c.latestItemsExcludes = *latest;
    if (myMedia)
        c.myMediaExcludes = *myMedia;
    return c;
}

// ---- ServerUser ----

ServerUser ServerUser::fromJson(const Json& j)
{
    ServerUser u;
    u.id = optText(j, "Id").value_or(QString());
    u.name = optText(j, "Name");
    u.serverId = optText(j, "ServerId");
    u.primaryImageTag = optText(j, "PrimaryImageTag");
    if (const Json* p = present(j, "Policy"); p && p->is_object())
        u.policy = UserPolicy::fromJson(*p);
    if (const Json* c = present(j, "Configuration"); c && c->is_object())
        u.configuration = UserConfiguration::fromJson(*c);
    u.raw = j.is_object() ? j : Json::object();
    return u;
}

// ---- AccessScheduleStatus / Evaluator ----

bool AccessScheduleStatus::operator==(const AccessScheduleStatus& o) const
{
    if (allowed != o.allowed || nextAllowedAt.has_value() != o.nextAllowedAt.has_value())
        return false;
    if (!nextAllowedAt)
        return true;
    return nextAllowedAt->timeSpec() == o.nextAllowedAt->timeSpec() && *nextAllowedAt == *o.nextAllowedAt;
}

bool AccessScheduleEvaluator::isAllowed(const std::vector<AccessSchedule>& schedules, const QDateTime& time)
{
    if (schedules.empty())
        return true;
    const QDateTime local = time.toLocalTime();
    const QTime t = local.time();
    const double hour = t.hour() + t.minute() / 60.0 + t.second() / 3600.0;
    const int weekday = local.date().dayOfWeek();
    for (const auto& s : schedules)
        if (s.coversWeekday(weekday) && s.startHour <= hour && hour <= s.endHour)
            return true;
    return false;
}

namespace {
template <typename Visit>
void forEachBoundary(const std::vector<AccessSchedule>& schedules, const QDateTime& time, Visit visit)
{
    const QDate first = time.toLocalTime().date();
    for (int d = 0; d < 8; ++d) {
        const QDate day = first.addDays(d);
        for (const auto& s : schedules) {
            if (!s.coversWeekday(day.dayOfWeek()))
                continue;
            visit(s.at(day, s.startHour), true);
            visit(s.at(day, s.endHour).addSecs(1), false);
        }
    }
}
} // namespace

std::optional<QDateTime> AccessScheduleEvaluator::nextBoundary(const std::vector<AccessSchedule>& schedules,
                                                               const QDateTime& time)
{
    std::optional<QDateTime> best;
    forEachBoundary(schedules, time, [&](const QDateTime& boundary, bool) {
        if (boundary > time && (!best || boundary < *best))
            best = boundary;
    });
    return best;
}

std::optional<QDateTime> AccessScheduleEvaluator::nextAccessStart(const std::vector<AccessSchedule>& schedules,
                                                                  const QDateTime& time)
{
    if (isAllowed(schedules, time))
        return std::nullopt;
    std::optional<QDateTime> best;
    forEachBoundary(schedules, time, [&](const QDateTime& boundary, bool isStart) {
        if (isStart && boundary > time && (!best || boundary < *best))
            best = boundary;
    });
    return best;
}

} // namespace orvane
