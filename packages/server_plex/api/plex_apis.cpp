#include "server_plex/api/plex_apis.h"

#include <QUrl>

#include "server_plex/api/plex_items_api.h"
#include "server_plex/plex_item_mapper.h"
#include "server_plex/plex_json.h"
#include "server_plex/plex_media_server_client.h"

namespace orvane {

using namespace plexjson;

// ---- images ----

PlexImageApi::PlexImageApi(std::function<QString()> baseUrl, std::function<std::optional<QString>()> token,
                           QString accountService)
    : baseUrl_(std::move(baseUrl))
    , token_(std::move(token))
    , accountService_(std::move(accountService))
{
}

QString PlexImageApi::image(const std::optional<QString>& tag, const QString& defaultPath, std::optional<int> width,
                            std::optional<int> height) const
{
    // An absolute address is another host's (or the server's own, already complete): it is
    // handed out as it is and never gets the token.
    if (tag && tag->startsWith(QLatin1String("http")))
        return *tag;
    QString path = tag && tag->startsWith(QLatin1Char('/')) ? *tag : defaultPath;
    // A tag's fragment would swallow whatever follows it (the token included): it is dropped.
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        path.truncate(hash);
    const auto token = token_();
    const QString tokenPart = token ? QStringLiteral("X-Plex-Token=") + *token : QString();
    if (!width && !height) {
        const QChar joiner = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        return baseUrl_() + path + (token ? joiner + tokenPart : QString());
    }
    const int w = width.value_or(height.value_or(0) * 4);
    const int h = height.value_or(width.value_or(0) * 4);
    return baseUrl_() + QStringLiteral("/photo/:/transcode?width=") + QString::number(w) + QStringLiteral("&height=")
        + QString::number(h) + QStringLiteral("&url=") + QString::fromLatin1(QUrl::toPercentEncoding(path))
        + (token ? QLatin1Char('&') + tokenPart : QString());
}

namespace {
QString metadataPath(const QString& itemId, const char* kind)
{
    return QStringLiteral("/library/metadata/") + pathSegment(itemId) + QLatin1Char('/') + QLatin1String(kind);
}
} // namespace

QString PlexImageApi::getPrimaryImageUrl(const QString& itemId, std::optional<int> maxWidth, std::optional<int> maxHeight,
                                         const std::optional<QString>& tag)
{
    return image(tag, metadataPath(itemId, "thumb"), maxWidth, maxHeight);
}

QString PlexImageApi::getBackdropImageUrl(const QString& itemId, int maxWidth, int, const std::optional<QString>& tag)
{
    return image(tag, metadataPath(itemId, "art"), maxWidth);
}

QString PlexImageApi::getThumbImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag)
{
    return image(tag, metadataPath(itemId, "art"), maxWidth);
}

QString PlexImageApi::getBannerImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag)
{
    return image(tag, metadataPath(itemId, "banner"), maxWidth);
}

QString PlexImageApi::getLogoImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag)
{
    return image(tag, metadataPath(itemId, "clearLogo"), maxWidth);
}

QString PlexImageApi::getChapterImageUrl(const QString& itemId, int, int maxWidth, const std::optional<QString>& tag)
{
    return image(tag, metadataPath(itemId, "thumb"), maxWidth);
}

QString PlexImageApi::getUserImageUrl(const QString& userId)
{
    return accountService_ + QStringLiteral("/users/") + pathSegment(userId) + QStringLiteral("/avatar");
}

QString PlexImageApi::getTrickplayTileImageUrl(const QString&, int, const std::optional<QString>&, int)
{
    return {};
}

// ---- user state ----

namespace {
QString ratingKeyOf(const QString& itemId)
{
    const auto part = plexPartOf(itemId);
    return part ? part->ratingKey : itemId;
}
} // namespace

PlexUserLibraryApi::PlexUserLibraryApi(HttpClient& http, PlexItemsApi& items)
    : http_(http)
    , items_(items)
{
}

QCoro::Task<void> PlexUserLibraryApi::send(QByteArray method, QString path, QueryPairs query)
{
    HttpRequestOptions o;
    o.method = std::move(method);
    o.path = std::move(path);
    o.query = std::move(query);
    o.responseType = ResponseType::bytes;
    co_await http_.fetch(std::move(o));
}

QCoro::Task<void> PlexUserLibraryApi::markPlayed(QString itemId)
{
    const QueryPairs params = {{QStringLiteral("key"), ratingKeyOf(itemId)}, {QStringLiteral("identifier"), kPlexLibraryProvider}};
    co_await send("GET", QStringLiteral("/:/scrobble"), params);
}

QCoro::Task<void> PlexUserLibraryApi::unmarkPlayed(QString itemId)
{
    const QueryPairs params = {{QStringLiteral("key"), ratingKeyOf(itemId)}, {QStringLiteral("identifier"), kPlexLibraryProvider}};
    co_await send("GET", QStringLiteral("/:/unscrobble"), params);
}

QCoro::Task<void> PlexUserLibraryApi::updatePlayedPosition(QString itemId, std::int64_t positionTicks)
{
    const QueryPairs params = {{QStringLiteral("key"), itemId},
                               {QStringLiteral("identifier"), kPlexLibraryProvider},
                               {QStringLiteral("time"), QString::number(positionTicks / 10000)},
                               {QStringLiteral("state"), QStringLiteral("stopped")}};
    co_await send("PUT", QStringLiteral("/:/progress"), params);
}

QCoro::Task<void> PlexUserLibraryApi::markFavorite(QString itemId)
{
    const QueryPairs params = {{QStringLiteral("key"), ratingKeyOf(itemId)},
                               {QStringLiteral("identifier"), kPlexLibraryProvider},
                               {QStringLiteral("rating"), QStringLiteral("10")}};
    co_await send("PUT", QStringLiteral("/:/rate"), params);
}

QCoro::Task<void> PlexUserLibraryApi::unmarkFavorite(QString itemId)
{
    const QueryPairs params = {{QStringLiteral("key"), ratingKeyOf(itemId)},
                               {QStringLiteral("identifier"), kPlexLibraryProvider},
                               {QStringLiteral("rating"), QStringLiteral("-1")}};
    co_await send("PUT", QStringLiteral("/:/rate"), params);
}

QCoro::Task<void> PlexUserLibraryApi::setHiddenFromResume(QString itemId)
{
    const QueryPairs params = {{QStringLiteral("ratingKey"), ratingKeyOf(itemId)}};
    co_await send("PUT", QStringLiteral("/actions/removeFromContinueWatching"), params);
}

namespace {
const char* kNoRatings = "Plex has no likes, and its rating stands in for favorites";
}

QCoro::Task<void> PlexUserLibraryApi::updateUserRating(QString, bool)
{
    throw UnsupportedOperationError(kNoRatings);
    co_return;
}

QCoro::Task<void> PlexUserLibraryApi::updateNumericUserRating(QString, double)
{
    throw UnsupportedOperationError(kNoRatings);
    co_return;
}

QCoro::Task<void> PlexUserLibraryApi::deleteUserRating(QString)
{
    throw UnsupportedOperationError(kNoRatings);
    co_return;
}

QCoro::Task<Json> PlexUserLibraryApi::getItem(QString itemId)
{
    co_return co_await items_.getItem(itemId);
}

// ---- sign-in ----

void PlexAuthApi::plexTvOnly() const
{
    throw UnsupportedOperationError(s(QStringLiteral("Plex servers sign in through ") + host_));
}

QCoro::Task<Json> PlexAuthApi::authenticateByName(QString, QString)
{
    plexTvOnly();
    co_return Json{};
}

QCoro::Task<Json> PlexAuthApi::initiateQuickConnect()
{
    plexTvOnly();
    co_return Json{};
}

QCoro::Task<Json> PlexAuthApi::checkQuickConnect(QString)
{
    plexTvOnly();
    co_return Json{};
}

QCoro::Task<bool> PlexAuthApi::authorizeQuickConnect(QString, std::optional<QString>)
{
    plexTvOnly();
    co_return false;
}

QCoro::Task<Json> PlexAuthApi::authenticateWithQuickConnect(QString)
{
    plexTvOnly();
    co_return Json{};
}

QCoro::Task<void> PlexAuthApi::logout()
{
    co_return;
}

// ---- sessions ----

namespace {
const char* kNoRemote = "Remote control isn't supported on Plex";
}

QCoro::Task<Json> PlexSessionApi::getSessions(std::optional<int>, std::optional<QString>)
{
    co_return Json::array();
}

QCoro::Task<void> PlexSessionApi::reportCapabilities(Json)
{
    co_return;
}

QCoro::Task<void> PlexSessionApi::sendMessage(QString, QString)
{
    throw UnsupportedOperationError(kNoRemote);
    co_return;
}

QCoro::Task<void> PlexSessionApi::sendPlayCommand(QString, QStringList, std::optional<std::int64_t>, std::optional<QString>,
                                                  std::optional<int>, std::optional<int>)
{
    throw UnsupportedOperationError(kNoRemote);
    co_return;
}

QCoro::Task<void> PlexSessionApi::sendGeneralCommand(QString, QString, std::optional<Json>)
{
    throw UnsupportedOperationError(kNoRemote);
    co_return;
}

QCoro::Task<void> PlexSessionApi::sendPlayStateCommand(QString, QString, std::optional<std::int64_t>)
{
    throw UnsupportedOperationError(kNoRemote);
    co_return;
}

// ---- system ----

QCoro::Task<Json> PlexSystemApi::getSystemInfo()
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/"));
    Json info = Json::object();
    info["Id"] = raw(c, "machineIdentifier");
    info["ServerName"] = raw(c, "friendlyName");
    const auto version = plexVersion(raw(c, "version"));
    info["Version"] = version ? Json(s(*version)) : Json();
    info["OperatingSystem"] = raw(c, "platform");
    info["ProductName"] = "Plex Media Server";
    co_return info;
}

QCoro::Task<Json> PlexSystemApi::getPublicSystemInfo()
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/identity"));
    Json info = Json::object();
    info["Id"] = raw(c, "machineIdentifier");
    const auto version = plexVersion(raw(c, "version"));
    info["Version"] = version ? Json(s(*version)) : Json();
    info["ProductName"] = "Plex Media Server";
    co_return info;
}

// ---- users ----

PlexUsersApi::PlexUsersApi(HttpClient& http, std::function<QString()> requireUserId, std::function<void(bool)> onDeletionRight)
    : http_(http)
    , requireUserId_(std::move(requireUserId))
    , onDeletionRight_(std::move(onDeletionRight))
{
}

QCoro::Task<ServerUser> PlexUsersApi::getCurrentUser()
{
    const Json root = co_await plexContainer(http_, QStringLiteral("/"));
    bool owner = false;
    try {
        co_await http_.get(QStringLiteral("/myplex/account"));
        owner = true;
    } catch (const HttpClientException& e) {
        if (!e.response() || e.response()->status != 403)
            throw;
    }
    UserPolicy policy;
    policy.isAdministrator = owner;
    policy.isHidden = false;
    policy.isDisabled = false;
    policy.enableRemoteAccess = true;
    policy.enableLiveTvAccess = false;
    policy.enableLiveTvManagement = false;
    policy.enableMediaPlayback = true;
    policy.enableAudioPlaybackTranscoding = true;
    policy.enableVideoPlaybackTranscoding = true;
    policy.enablePlaybackRemuxing = true;
    policy.enableContentDeletion = owner && jsonFlag(root, "allowMediaDeletion");
    policy.enableContentDownloading = jsonFlag(root, "allowSync");
    policy.enableSyncTranscoding = false;
    policy.enableMediaConversion = false;
    policy.enableAllDevices = true;
    policy.enableAllChannels = true;
    policy.enableAllFolders = true;
    policy.enablePublicSharing = false;
    policy.enableRemoteControlOfOtherUsers = false;
    policy.enableSharedDeviceControl = false;
    policy.enableCollectionManagement = false;
    policy.enableSubtitleManagement = false;
    policy.enableLyricManagement = false;
    policy.enableSubtitleDownloading = true;
    policy.forceRemoteSourceTranscoding = false;
    policy.raw = Json::object();
    onDeletionRight_(policy.enableContentDeletion);
    ServerUser user;
    user.id = requireUserId_();
    user.policy = policy;
    user.raw = Json::object();
    co_return user;
}

QCoro::Task<UserConfiguration> PlexUsersApi::getUserConfiguration()
{
    co_return UserConfiguration{};
}

QCoro::Task<void> PlexUsersApi::updateUserConfiguration(UserConfiguration)
{
    co_return;
}

QCoro::Task<std::optional<std::vector<AccessSchedule>>> PlexUsersApi::getAccessSchedules(QString)
{
    co_return std::vector<AccessSchedule>{};
}

// ---- display preferences ----

QCoro::Task<DisplayPreferences> PlexDisplayPreferencesApi::getDisplayPreferences(QString id)
{
    if (const auto it = stored_.find(id); it != stored_.end())
        co_return it->second;
    DisplayPreferences fresh;
    fresh.id = id;
    co_return fresh;
}

QCoro::Task<void> PlexDisplayPreferencesApi::saveDisplayPreferences(QString id, DisplayPreferences preferences)
{
    stored_[id] = std::move(preferences);
    co_return;
}

// ---- user views ----

QCoro::Task<Json> PlexUserViewsApi::getUserViews(bool includeHidden)
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/sections"));
    std::vector<Json> views;
    for (const Json& d : maps(c, "Directory", false)) {
        if (!includeHidden) {
            const Json* hidden = jsonField(d, "hidden");
            if (hidden && !(hidden->is_number() && hidden->get<double>() == 0))
                continue;
        }
        views.push_back(plexSectionToView(d));
    }
    Json live = Json::object();
    live["Id"] = "livetv";
    live["Name"] = "Live TV";
    live["Type"] = "CollectionFolder";
    live["CollectionType"] = "livetv";
    live["IsFolder"] = true;
    live["ImageTags"] = Json::object();
    views.push_back(std::move(live));
    co_return plexItemsResult(views);
}

// ---- instant mix ----

QCoro::Task<Json> PlexInstantMixApi::getInstantMix(QString itemId)
{
    try {
        const QueryPairs params = {{QStringLiteral("limit"), QStringLiteral("25")}};
        const Json nearest = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(itemId) + QStringLiteral("/nearest"),
                                                    params);
        const std::vector<Json> tracks = PlexItemsApi::items(raw(nearest, "Metadata"));
        if (!tracks.empty())
            co_return plexItemsResult(tracks);
    } catch (const HttpClientException&) {
        // No nearest tracks: fall back to random tracks of the section.
    }
    const Json own = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(itemId));
    const Json record = first(own, "Metadata").value_or(Json::object());
    if (!has(record, "librarySectionID"))
        co_return plexItemsResult(Json::array());
    auto genresOf = [](const Json& r) {
        QStringList ids;
        for (const Json& g : maps(r, "Genre", false))
            if (has(g, "id"))
                ids << textForm(g, "id");
        return ids;
    };
    QStringList genres = genresOf(record);
    if (genres.isEmpty() && has(record, "parentRatingKey")) {
        const Json parent = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(textForm(record, "parentRatingKey")));
        genres = genresOf(first(parent, "Metadata").value_or(Json::object()));
    }
    QueryPairs query{{QStringLiteral("type"), QStringLiteral("10")}, {QStringLiteral("sort"), QStringLiteral("random")}};
    if (!genres.isEmpty())
        query.append({QStringLiteral("album.genre"), genres.join(QLatin1Char(','))});
    query.append({QStringLiteral("X-Plex-Container-Start"), QStringLiteral("0")});
    query.append({QStringLiteral("X-Plex-Container-Size"), QStringLiteral("25")});
    const Json c = co_await plexContainer(
        http_, QStringLiteral("/library/sections/") + pathSegment(textForm(record, "librarySectionID")) + QStringLiteral("/all"), query);
    co_return plexItemsResult(PlexItemsApi::items(raw(c, "Metadata")));
}

} // namespace orvane
