// PlexLiveTvApi: timers, series timers and recording through media subscriptions.
#include "server_plex/api/plex_live_ids.h"
#include "server_plex/api/plex_live_tv_api.h"
#include "server_plex/plex_item_mapper.h"
#include "server_plex/plex_json.h"
#include "server_plex/plex_media_server_client.h"

namespace orvane {

using namespace plexjson;

namespace {

QueryPairs seriesPrefs(const std::optional<Json>& settings)
{
    if (!settings)
        return {};
    const Json* flag = jsonField(*settings, "RecordNewOnly");
    if (!flag || !flag->is_boolean())
        return {};
    return {{QStringLiteral("prefs[onlyNewAirings]"), flag->get<bool>() ? QStringLiteral("1") : QStringLiteral("0")}};
}

std::optional<QString> seriesOf(const Json& op)
{
    const Json* metadata = jsonObject(op, "Metadata");
    if (!metadata || !has(*metadata, "grandparentSubscriptionID"))
        return std::nullopt;
    return textForm(*metadata, "grandparentSubscriptionID");
}

void setValue(QueryPairs& query, const QString& key, const QString& value)
{
    for (auto& [k, v] : query)
        if (k == key) {
            v = value;
            return;
        }
    query.append({key, value});
}

QCoro::Task<void> send(HttpClient& http, QByteArray method, QString path, QueryPairs query = {})
{
    HttpRequestOptions o;
    o.method = std::move(method);
    o.path = std::move(path);
    o.query = std::move(query);
    co_await http.fetch(std::move(o));
}

} // namespace

QCoro::Task<Json> PlexLiveTvApi::getTimers()
{
    std::vector<Json> timers;
    for (const Grab& g : co_await grabs()) {
        Json t = Json::object();
        t["Id"] = raw(g.op, "id");
        t["Type"] = "Timer";
        t["ProgramId"] = g.program["Id"];
        for (const char* key : {"ChannelId", "ChannelName", "Name", "StartDate", "EndDate"})
            if (g.program.contains(key))
                t[key] = g.program[key];
        if (const auto series = seriesOf(g.op))
            t["SeriesTimerId"] = s(*series);
        const QString status = textForm(g.op, "status");
        t["Status"] = status == QLatin1String("scheduled") ? "New" : status == QLatin1String("error") ? "Error" : "InProgress";
        t["ProgramInfo"] = g.program;
        timers.push_back(std::move(t));
    }
    co_return plexItemsResult(timers);
}

QCoro::Task<void> PlexLiveTvApi::record(QString programId, QueryPairs prefs, bool series)
{
    const auto airing = plexAiringOf(programId);
    if (!airing || airing->source == QLatin1String("plex"))
        throw UnsupportedOperationError("Plex's free channels can't be recorded");
    const QDateTime at = QDateTime::fromSecsSinceEpoch(airing->start, Qt::UTC);
    const std::vector<GridEntry> grid = co_await dvrGrid(at, at);
    const auto entry = std::find_if(grid.begin(), grid.end(), [&](const GridEntry& e) {
        return e.dvr.key == airing->source && jsonInt(e.media, "beginsAt") == airing->start
            && textForm(e.media, "channelIdentifier") == airing->channel;
    });
    if (entry == grid.end())
        throw StateError(s(QStringLiteral("No program ") + programId));
    const QueryPairs params = {{QStringLiteral("guid"), textForm(entry->item, "guid")}};
    const Json c = co_await plexContainer(http_, QStringLiteral("/media/subscriptions/template"), params);
    std::optional<Json> candidate;
    for (const Json& t : maps(c, "SubscriptionTemplate", false)) {
        for (const Json& sub : maps(t, "MediaSubscription", false))
            if (numberEquals(sub, "type", 2) == series) {
                candidate = sub;
                break;
            }
        if (candidate)
            break;
    }
    if (!candidate)
        throw UnsupportedOperationError(s(QStringLiteral("Plex can't record ") + programId + QStringLiteral(" that way")));

    QueryPairs query{{QStringLiteral("targetLibrarySectionID"), textForm(*candidate, "targetLibrarySectionID")},
                     {QStringLiteral("targetSectionLocationID"), textForm(*candidate, "targetSectionLocationID")},
                     {QStringLiteral("includeGrabs"), QStringLiteral("1")},
                     {QStringLiteral("type"), textForm(*candidate, "type")}};
    for (const Json& setting : maps(*candidate, "Setting", false))
        query.append({QStringLiteral("prefs[") + textForm(setting, "id") + QLatin1Char(']'), textForm(setting, "value")});
    for (const auto& [key, value] : prefs)
        setValue(query, key, value);
    if (!series) {
        query.append({QStringLiteral("prefs[lineupChannel]"), airing->channel});
        query.append({QStringLiteral("prefs[startTimeslot]"), QString::number(airing->start)});
    }
    // The template's own parameter text leads the query as it came.
    const QString parameters = jsonText(*candidate, "parameters").value_or(QString());
    const QString path = parameters.isEmpty() ? QStringLiteral("/media/subscriptions")
                                              : QStringLiteral("/media/subscriptions?") + parameters;
    co_await send(http_, "POST", path, query);
}

QCoro::Task<void> PlexLiveTvApi::createTimer(QString programId)
{
    co_await record(programId, {}, false);
}

QCoro::Task<void> PlexLiveTvApi::createSeriesTimer(QString programId, std::optional<Json> settings)
{
    co_await record(programId, seriesPrefs(settings), true);
}

QCoro::Task<void> PlexLiveTvApi::cancelTimer(QString timerId)
{
    const std::vector<Grab> all = co_await grabs();
    const auto grab = std::find_if(all.begin(), all.end(), [&](const Grab& g) {
        return textForm(g.op, "id") == timerId || g.program["Id"] == s(timerId);
    });
    if (grab != all.end() && !seriesOf(grab->op) && has(grab->op, "mediaSubscriptionID")) {
        co_await send(http_, "DELETE", QStringLiteral("/media/subscriptions/") + pathSegment(textForm(grab->op, "mediaSubscriptionID")));
        co_return;
    }
    const QString operation = grab != all.end() ? textForm(grab->op, "id") : timerId;
    co_await send(http_, "DELETE", QStringLiteral("/media/grabbers/operations/") + pathSegment(operation));
}

QCoro::Task<Json> PlexLiveTvApi::getSeriesTimers()
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/media/subscriptions"));
    std::vector<Json> out;
    for (const Json& sub : maps(c, "MediaSubscription", false)) {
        if (!numberEquals(sub, "type", 2))
            continue;
        Json t = Json::object();
        t["Id"] = s(textForm(sub, "key"));
        t["Type"] = "SeriesTimer";
        const Json* directory = jsonObject(sub, "Directory");
        t["Name"] = directory ? raw(*directory, "title") : Json();
        bool anyChannel = true;
        for (const Json& setting : maps(sub, "Setting", false))
            if (jsonText(setting, "id") == QStringLiteral("lineupChannel") && has(setting, "value")
                && textForm(setting, "value") != QString())
                anyChannel = false;
        t["RecordAnyChannel"] = anyChannel;
        out.push_back(std::move(t));
    }
    co_return plexItemsResult(out);
}

QCoro::Task<Json> PlexLiveTvApi::getSeriesTimer(QString seriesTimerId)
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/media/subscriptions/") + pathSegment(seriesTimerId));
    const auto sub = first(c, "MediaSubscription");
    if (!sub)
        throw StateError(s(QStringLiteral("No Plex series rule ") + seriesTimerId));
    bool newOnly = false;
    for (const Json& setting : maps(*sub, "Setting", false))
        if (jsonText(setting, "id") == QStringLiteral("onlyNewAirings") && textForm(setting, "value") == QLatin1String("1"))
            newOnly = true;
    co_return Json{{"RecordNewOnly", newOnly}, {"SkipEpisodesInLibrary", true}};
}

QCoro::Task<void> PlexLiveTvApi::updateSeriesTimer(QString seriesTimerId, Json settings)
{
    co_await send(http_, "PUT", QStringLiteral("/media/subscriptions/") + pathSegment(seriesTimerId), seriesPrefs(settings));
}

QCoro::Task<void> PlexLiveTvApi::cancelSeriesTimer(QString seriesTimerId)
{
    co_await send(http_, "DELETE", QStringLiteral("/media/subscriptions/") + pathSegment(seriesTimerId));
}

} // namespace orvane
