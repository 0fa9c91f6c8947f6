#include "server_core/client/media_browser_user_apis.h"

#include "orvane_net/session_secrets.h"

#include <algorithm>
#include <set>
#include <utility>

#include "server_core/client/media_browser_items_api.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

QString seg(const QString& v) { return pathSegment(v); }
constexpr auto kCacheLife = std::chrono::seconds(300);

Json itemsOf(const Json& answer)
{
    if (answer.is_object() && answer.contains("Items") && answer["Items"].is_array())
        return answer["Items"];
    return Json::array();
}

} // namespace

QString decimalText(double value)
{
    QString text = QString::number(value, 'g', 17);
    // The shortest form that reads back as the same value.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(value, 'g', precision);
        if (candidate.toDouble() == value) {
            text = candidate;
            break;
        }
    }
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// ---- DisplayPreferences ----

DisplayPreferences DisplayPreferences::fromJson(const Json& json)
{
    DisplayPreferences p;
    p.id = jsonText(json, "Id").value_or(QString());
    p.sortBy = jsonText(json, "SortBy");
    p.sortOrder = jsonText(json, "SortOrder");
    p.viewType = jsonText(json, "ViewType");
    if (json.contains("CustomPrefs") && json["CustomPrefs"].is_object()) {
        for (const auto& [key, value] : json["CustomPrefs"].items()) {
            if (value.is_null())
                continue; // the server sends null for a preference no client has saved yet
            if (!value.is_string())
                throw ResponseTypeError("A custom display preference is not a text");
            p.customPrefs.emplace_back(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
        }
    }
    return p;
}

Json DisplayPreferences::toJson() const
{
    Json j = Json::object();
    j["Id"] = id.toStdString();
    if (sortBy)
        j["SortBy"] = sortBy->toStdString();
    if (sortOrder)
        j["SortOrder"] = sortOrder->toStdString();
    if (viewType)
        j["ViewType"] = viewType->toStdString();
    Json custom = Json::object();
    for (const auto& [k, v] : customPrefs)
        custom[k.toStdString()] = v.toStdString();
    j["CustomPrefs"] = custom;
    return j;
}

// ---- UserLibraryApi ----

MediaBrowserUserLibraryApi::MediaBrowserUserLibraryApi(MediaBrowserFlavour flavour, HttpClient& http, std::function<QString()> requireUserId)
    : flavour_(flavour)
    , http_(http)
    , requireUserId_(std::move(requireUserId))
{
}

QString MediaBrowserUserLibraryApi::userPath(const QString& rest) const
{
    return QStringLiteral("/Users/") + seg(requireUserId_()) + rest;
}

QCoro::Task<Json> MediaBrowserUserLibraryApi::getItem(QString itemId)
{
    HttpResponse r;
    if (flavour_.isEmby()) {
        const QString path = userPath(QStringLiteral("/Items/") + seg(itemId));
        r = co_await http_.get(path);
    } else {
        const QueryPairs q{{QStringLiteral("Fields"),
                            QStringLiteral("Chapters,MediaSources,MediaStreams,People,Overview,Genres,UserData,"
                                           "RecursiveItemCount,ChildCount,ParentLogoItemId,ParentLogoImageTag,DateCreated")}};
        r = co_await http_.get(QStringLiteral("/Items/") + seg(itemId), q);
    }
    co_return requireJsonObject(r.data, "the item");
}

QString MediaBrowserUserLibraryApi::userItemPath(const QString& kind, const QString& itemId) const
{
    const QString rest = kind + QStringLiteral("Items/") + seg(itemId);
    return flavour_.isEmby() ? userPath(QLatin1Char('/') + rest) : QStringLiteral("/User") + rest;
}

QCoro::Task<void> MediaBrowserUserLibraryApi::markFavorite(QString itemId)
{
    co_await http_.post(userItemPath(QStringLiteral("Favorite"), itemId));
}

QCoro::Task<void> MediaBrowserUserLibraryApi::unmarkFavorite(QString itemId)
{
    co_await http_.del(userItemPath(QStringLiteral("Favorite"), itemId));
}

QCoro::Task<void> MediaBrowserUserLibraryApi::markPlayed(QString itemId)
{
    co_await http_.post(userItemPath(QStringLiteral("Played"), itemId));
}

QCoro::Task<void> MediaBrowserUserLibraryApi::unmarkPlayed(QString itemId)
{
    co_await http_.del(userItemPath(QStringLiteral("Played"), itemId));
}

QCoro::Task<void> MediaBrowserUserLibraryApi::updatePlayedPosition(QString itemId, std::int64_t positionTicks)
{
    const QString path = flavour_.isEmby() ? userPath(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/UserData"))
                               : QStringLiteral("/UserItems/") + seg(itemId) + QStringLiteral("/UserData");
    Json body = Json::object();
    body["PlaybackPositionTicks"] = positionTicks;
    body["LastPlayedDate"] = MediaBrowserItemsApi::utcDateText(http_.clock().wallNow()).toStdString();
    co_await http_.post(path, {}, body);
}

QCoro::Task<void> MediaBrowserUserLibraryApi::rate(HttpRequestOptions request)
{
    try {
        co_await http_.fetch(std::move(request));
    } catch (const HttpClientException& e) {
        // The ratings plug-in of the companion service is not installed.
        if (!flavour_.isEmby() || e.status() != 404)
            throw;
    }
}

QCoro::Task<void> MediaBrowserUserLibraryApi::updateUserRating(QString itemId, bool likes)
{
    HttpRequestOptions o;
    o.method = "POST";
    o.path = flavour_.isEmby() ? QStringLiteral("/Orvane/UserRatings/") + seg(itemId)
                   : QStringLiteral("/UserItems/") + seg(itemId) + QStringLiteral("/Rating");
    o.addQuery(QStringLiteral("Likes"), likes ? QStringLiteral("true") : QStringLiteral("false"));
    co_await rate(std::move(o));
}

QCoro::Task<void> MediaBrowserUserLibraryApi::updateNumericUserRating(QString itemId, double rating)
{
    HttpRequestOptions o;
    o.method = "POST";
    if (flavour_.isEmby()) {
        o.path = QStringLiteral("/Orvane/UserRatings/") + seg(itemId);
        o.addQuery(QStringLiteral("Rating"), decimalText(rating));
    } else {
        o.path = QStringLiteral("/UserItems/") + seg(itemId) + QStringLiteral("/UserData");
        Json body = Json::object();
        body["Rating"] = rating;
        o.setJsonBody(body);
    }
    co_await rate(std::move(o));
}

QCoro::Task<void> MediaBrowserUserLibraryApi::deleteUserRating(QString itemId)
{
    HttpRequestOptions o;
    o.method = "DELETE";
    o.path = flavour_.isEmby() ? QStringLiteral("/Orvane/UserRatings/") + seg(itemId)
                   : QStringLiteral("/UserItems/") + seg(itemId) + QStringLiteral("/Rating");
    co_await rate(std::move(o));
}

QCoro::Task<void> MediaBrowserUserLibraryApi::setHiddenFromResume(QString itemId)
{
    const QString path = userPath(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/HideFromResume"));
    const QueryPairs q{{QStringLiteral("Hide"), QStringLiteral("true")}};
    co_await http_.post(path, q);
}

// ---- UserViewsApi ----

MediaBrowserUserViewsApi::MediaBrowserUserViewsApi(MediaBrowserFlavour flavour, HttpClient& http, std::function<QString()> requireUserId,
                                                   std::function<UsersApi&()> usersApi)
    : flavour_(flavour)
    , http_(http)
    , requireUserId_(std::move(requireUserId))
    , usersApi_(std::move(usersApi))
{
}

QCoro::Task<Json> MediaBrowserUserViewsApi::getUserViews(bool includeHidden)
{
    if (!flavour_.isEmby()) {
        QueryPairs q;
        if (includeHidden)
            q.append({QStringLiteral("includeHidden"), QStringLiteral("true")});
        const HttpResponse r = co_await http_.get(QStringLiteral("/UserViews"), q);
        co_return requireJsonObject(r.data, "the user views");
    }
    const auto now = http_.clock().now();
    if (auto it = cache_.find(includeHidden); it != cache_.end() && now - it->second.at < kCacheLife)
        co_return std::as_const(it->second.views); // a copy: the cache keeps its entry
    const QString userId = requireUserId_();
    const HttpResponse r = co_await http_.get(QStringLiteral("/Users/") + seg(userId) + QStringLiteral("/Views"));
    Json answer = requireJsonObject(r.data, "the user views");
    if (includeHidden)
        answer = co_await withExcludedViews(std::move(answer), userId);
    cache_[includeHidden] = Entry{http_.clock().now(), answer};
    co_return answer;
}

QCoro::Task<Json> MediaBrowserUserViewsApi::withExcludedViews(Json answer, QString userId)
{
    const Json present = itemsOf(answer);
    std::set<std::string> ids;
    for (const auto& v : present)
        if (v.is_object() && v.contains("Id") && !v["Id"].is_null())
            ids.insert(jsonValueText(v["Id"]).toStdString());
    std::optional<UserConfiguration> config;
    try {
        config = co_await usersApi_().getUserConfiguration();
    } catch (...) {
    }
    if (!config)
        co_return answer;
    QStringList missing;
    for (const auto& id : config->myMediaExcludes)
        if (!id.isEmpty() && !ids.count(id.toStdString()))
            missing << id;
    if (missing.isEmpty())
        co_return answer;
    Json fetched = Json::array();
    try {
        const QueryPairs q{{QStringLiteral("Ids"), missing.join(QLatin1Char(','))}};
        const HttpResponse r = co_await http_.get(QStringLiteral("/Users/") + seg(userId) + QStringLiteral("/Items"), q);
        for (const auto& v : itemsOf(r.data))
            if (v.is_object() && v.contains("Name") && v["Name"].is_string() && !v["Name"].get<std::string>().empty())
                fetched.push_back(v);
    } catch (...) {
        fetched = Json::array();
    }
    if (fetched.empty())
        co_return answer;
    std::vector<Json> combined(present.begin(), present.end());
    combined.insert(combined.end(), fetched.begin(), fetched.end());
    const QStringList& order = config->orderedViews;
    if (!order.isEmpty()) {
        std::map<std::string, int> rank;
        for (int i = 0; i < order.size(); ++i)
            rank[order[i].toStdString()] = i;
        auto rankOf = [&](const Json& v) {
            if (v.is_object() && v.contains("Id") && !v["Id"].is_null()) {
                auto it = rank.find(jsonValueText(v["Id"]).toStdString());
                if (it != rank.end())
                    return it->second;
            }
            return int(order.size());
        };
        std::stable_sort(combined.begin(), combined.end(), [&](const Json& a, const Json& b) { return rankOf(a) < rankOf(b); });
    }
    Json copy = answer;
    copy["Items"] = Json(combined);
    copy["TotalRecordCount"] = present.size() + fetched.size();
    co_return copy;
}

// ---- DisplayPreferencesApi ----

MediaBrowserDisplayPreferencesApi::MediaBrowserDisplayPreferencesApi(MediaBrowserFlavour flavour, HttpClient& http)
    : flavour_(flavour)
    , http_(http)
{
}

QCoro::Task<DisplayPreferences> MediaBrowserDisplayPreferencesApi::getDisplayPreferences(QString id)
{
    const QString key = id + QStringLiteral(":orvane");
    if (flavour_.isEmby()) {
        if (auto it = cache_.find(key); it != cache_.end() && http_.clock().now() - it->second.at < kCacheLife)
            co_return std::as_const(it->second.preferences);
    }
    const QueryPairs q{{QStringLiteral("client"), QStringLiteral("orvane")}};
    const HttpResponse r = co_await http_.get(QStringLiteral("/DisplayPreferences/") + seg(id), q);
    DisplayPreferences prefs = DisplayPreferences::fromJson(requireJsonObject(r.data, "the display preferences"));
    if (flavour_.isEmby())
        cache_[key] = Entry{prefs, http_.clock().now()};
    co_return prefs;
}

QCoro::Task<void> MediaBrowserDisplayPreferencesApi::saveDisplayPreferences(QString id, DisplayPreferences preferences)
{
    const QueryPairs q{{QStringLiteral("client"), QStringLiteral("orvane")}};
    co_await http_.post(QStringLiteral("/DisplayPreferences/") + seg(id), q, preferences.toJson());
    if (flavour_.isEmby())
        cache_[id + QStringLiteral(":orvane")] = Entry{preferences, http_.clock().now()};
}

// ---- InstantMixApi ----

QCoro::Task<Json> MediaBrowserInstantMixApi::getInstantMix(QString itemId)
{
    const QueryPairs q{{QStringLiteral("Limit"), QStringLiteral("25")}};
    const HttpResponse r = co_await http_.get(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/InstantMix"), q);
    co_return requireJsonObject(r.data, "the instant mix");
}

// ---- AuthApi ----

void MediaBrowserAuthApi::requireQuickConnect() const
{
    if (flavour_.isEmby())
        throw UnsupportedOperationError("QuickConnect is not supported on Emby");
}

QCoro::Task<Json> MediaBrowserAuthApi::authenticateByName(QString userName, QString password)
{
    Json body = Json::object();
    body["Username"] = userName.toStdString();
    body["Pw"] = password.toStdString();
    const HttpResponse r = co_await http_.post(QStringLiteral("/Users/AuthenticateByName"), {}, body);
    co_return requireJsonObject(r.data, "the sign-in");
}

QCoro::Task<Json> MediaBrowserAuthApi::initiateQuickConnect()
{
    requireQuickConnect();
    const HttpResponse r = co_await http_.post(QStringLiteral("/QuickConnect/Initiate"));
    Json answer = requireJsonObject(r.data, "Quick Connect");
    // Whoever reads the secret can complete the sign-in: no log shows it while it is pending.
    if (const auto secret = jsonText(answer, "Secret"))
        SessionSecrets::add(*secret);
    co_return answer;
}

QCoro::Task<Json> MediaBrowserAuthApi::checkQuickConnect(QString secret)
{
    requireQuickConnect();
    const QueryPairs q{{QStringLiteral("Secret"), secret}};
    const HttpResponse r = co_await http_.get(QStringLiteral("/QuickConnect/Connect"), q);
    co_return requireJsonObject(r.data, "Quick Connect");
}

QCoro::Task<bool> MediaBrowserAuthApi::authorizeQuickConnect(QString code, std::optional<QString> userId)
{
    requireQuickConnect();
    QueryPairs q{{QStringLiteral("code"), code}};
    if (userId && !userId->isEmpty())
        q.append({QStringLiteral("userId"), *userId});
    const HttpResponse r = co_await http_.post(QStringLiteral("/QuickConnect/Authorize"), q);
    co_return r.data.is_boolean() && r.data.get<bool>();
}

QCoro::Task<Json> MediaBrowserAuthApi::authenticateWithQuickConnect(QString secret)
{
    requireQuickConnect();
    Json body = Json::object();
    body["Secret"] = secret.toStdString();
    const HttpResponse r = co_await http_.post(QStringLiteral("/Users/AuthenticateWithQuickConnect"), {}, body);
    Json answer = requireJsonObject(r.data, "the sign-in");
    // Used up; the session's token takes over (registered when the client gets it).
    SessionSecrets::remove(secret);
    co_return answer;
}

QCoro::Task<void> MediaBrowserAuthApi::logout()
{
    co_await http_.post(QStringLiteral("/Sessions/Logout"));
}

// ---- SessionApi ----

QCoro::Task<Json> MediaBrowserSessionApi::getSessions(std::optional<int> activeWithinSeconds,
                                                      std::optional<QString> controllableByUserId)
{
    QueryPairs q;
    if (controllableByUserId)
        q.append({flavour_.param("controllableByUserId"), *controllableByUserId});
    if (activeWithinSeconds)
        q.append({flavour_.param("activeWithinSeconds"),
                  QString::number(*activeWithinSeconds)});
    const HttpResponse r = co_await http_.get(QStringLiteral("/Sessions"), q);
    if (!r.data.is_array())
        throw ResponseTypeError("The sessions answer is not a list");
    co_return r.data;
}

QCoro::Task<void> MediaBrowserSessionApi::reportCapabilities(Json capabilities)
{
    co_await http_.post(QStringLiteral("/Sessions/Capabilities/Full"), {}, capabilities);
}

QCoro::Task<void> MediaBrowserSessionApi::sendMessage(QString sessionId, QString text)
{
    Json body = Json::object();
    body["Text"] = text.toStdString();
    body["TimeoutMs"] = 5000;
    co_await http_.post(QStringLiteral("/Sessions/") + seg(sessionId) + QStringLiteral("/Message"), {}, body);
}

QCoro::Task<void> MediaBrowserSessionApi::sendPlayCommand(QString sessionId, QStringList itemIds,
                                                          std::optional<std::int64_t> startPositionTicks,
                                                          std::optional<QString> mediaSourceId,
                                                          std::optional<int> audioStreamIndex,
                                                          std::optional<int> subtitleStreamIndex)
{
    QueryPairs q{{QStringLiteral("playCommand"), QStringLiteral("PlayNow")},
                 {QStringLiteral("itemIds"), itemIds.join(QLatin1Char(','))}};
    if (startPositionTicks)
        q.append({QStringLiteral("startPositionTicks"), QString::number(*startPositionTicks)});
    if (mediaSourceId)
        q.append({QStringLiteral("mediaSourceId"), *mediaSourceId});
    if (audioStreamIndex)
        q.append({QStringLiteral("audioStreamIndex"), QString::number(*audioStreamIndex)});
    if (subtitleStreamIndex)
        q.append({QStringLiteral("subtitleStreamIndex"), QString::number(*subtitleStreamIndex)});
    co_await http_.post(QStringLiteral("/Sessions/") + seg(sessionId) + QStringLiteral("/Playing"), q);
}

QCoro::Task<void> MediaBrowserSessionApi::sendGeneralCommand(QString sessionId, QString name, std::optional<Json> arguments)
{
    Json body = Json::object();
    body["Name"] = name.toStdString();
    if (arguments)
        body["Arguments"] = *arguments;
    co_await http_.post(QStringLiteral("/Sessions/") + seg(sessionId) + QStringLiteral("/Command"), {}, body);
}

QCoro::Task<void> MediaBrowserSessionApi::sendPlayStateCommand(QString sessionId, QString command,
                                                               std::optional<std::int64_t> seekPositionTicks)
{
    QueryPairs q;
    if (seekPositionTicks)
        q.append({QStringLiteral("seekPositionTicks"), QString::number(*seekPositionTicks)});
    co_await http_.post(QStringLiteral("/Sessions/") + seg(sessionId) + QStringLiteral("/Playing/") + seg(command), q);
}

// ---- SystemApi ----

QCoro::Task<Json> MediaBrowserSystemApi::getPublicSystemInfo()
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/System/Info/Public"));
    co_return requireJsonObject(r.data, "the public system information");
}

QCoro::Task<Json> MediaBrowserSystemApi::getSystemInfo()
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/System/Info"));
    co_return requireJsonObject(r.data, "the system information");
}

// ---- UsersApi ----

MediaBrowserUsersApi::MediaBrowserUsersApi(MediaBrowserFlavour flavour, HttpClient& http, std::function<QString()> requireUserId,
                                           std::function<void()> onConfigurationSaved)
    : flavour_(flavour)
    , http_(http)
    , requireUserId_(std::move(requireUserId))
    , onConfigurationSaved_(std::move(onConfigurationSaved))
{
}

QString MediaBrowserUsersApi::currentUserPath() const
{
    return flavour_.isEmby() ? QStringLiteral("/Users/") + seg(requireUserId_()) : QStringLiteral("/Users/Me");
}

QCoro::Task<ServerUser> MediaBrowserUsersApi::getCurrentUser()
{
    const HttpResponse r = co_await http_.get(currentUserPath());
    co_return ServerUser::fromJson(requireJsonObject(r.data, "the user"));
}

QCoro::Task<UserConfiguration> MediaBrowserUsersApi::getUserConfiguration()
{
    const HttpResponse r = co_await http_.get(currentUserPath());
    const Json user = requireJsonObject(r.data, "the user");
    const Json config = user.contains("Configuration") && user["Configuration"].is_object() ? user["Configuration"]
                                                                                              : Json::object();
    co_return UserConfiguration::fromJson(config);
}

QCoro::Task<void> MediaBrowserUsersApi::updateUserConfiguration(UserConfiguration configuration)
{
    const QString path = flavour_.isEmby() ? QStringLiteral("/Users/") + seg(requireUserId_()) + QStringLiteral("/Configuration")
                               : QStringLiteral("/Users/Configuration");
    co_await http_.post(path, {}, configuration.toJson());
    if (flavour_.isEmby() && onConfigurationSaved_)
        onConfigurationSaved_();
}

QCoro::Task<std::optional<std::vector<AccessSchedule>>> MediaBrowserUsersApi::getAccessSchedules(QString userId)
{
    if (flavour_.isEmby())
        co_return std::vector<AccessSchedule>{};
    const HttpResponse r = co_await http_.get(QStringLiteral("/Users/") + seg(userId));
    const ServerUser user = ServerUser::fromJson(requireJsonObject(r.data, "the user"));
    if (!user.policy)
        co_return std::nullopt;
    co_return user.policy->accessSchedules();
}

// ---- ClientLogApi ----

QCoro::Task<std::optional<QString>> MediaBrowserClientLogApi::uploadDocument(QString document)
{
    HttpRequestOptions o;
    o.method = "POST";
    o.path = flavour_.pluginPath(QStringLiteral("/ClientLog/Document"));
    o.body = document.toUtf8();
    o.setHeader("Content-Type", flavour_.pick("text/plain", "text/plain; charset=utf-8"));
    const HttpResponse r = co_await http_.fetch(std::move(o));
    if (r.data.is_object() && r.data.contains("FileName") && !r.data["FileName"].is_null())
        co_return jsonValueText(r.data["FileName"]);
    co_return std::nullopt;
}

} // namespace orvane
