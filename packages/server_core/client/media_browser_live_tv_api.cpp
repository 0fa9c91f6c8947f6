#include "server_core/client/media_browser_live_tv_api.h"

#include "server_core/client/request_helpers.h"
#include <nlohmann/json.hpp>

namespace orvane {

using request::Query;

MediaBrowserLiveTvApi::MediaBrowserLiveTvApi(HttpClient& http)
    : http_(http)
{
}

QCoro::Task<Json> MediaBrowserLiveTvApi::getObject(QString path, QueryPairs query)
{
    const HttpResponse r = co_await http_.get(path, std::move(query));
    co_return request::requireObject(r.data, "a live TV request");
}

QCoro::Task<Json> MediaBrowserLiveTvApi::getChannels(LiveTvChannelsQuery p)
{
    Query q;
    q.num(QStringLiteral("Limit"), p.limit)
        .text(QStringLiteral("SortBy"), p.sortBy)
        .text(QStringLiteral("SortOrder"), p.sortOrder)
        .text(QStringLiteral("Fields"), p.fields)
        .flag(QStringLiteral("EnableTotalRecordCount"), p.enableTotalRecordCount)
        .text(QStringLiteral("UserId"), p.userId);
    co_return co_await getObject(QStringLiteral("/LiveTv/Channels"), q);
}

QCoro::Task<Json> MediaBrowserLiveTvApi::getGuide(QStringList channelIds, QDateTime windowEnd, QString fields,
                                                  QDateTime windowStart, std::optional<QString> userId,
                                                  LiveTvGuideFlags f)
{
    // The parameters once, typed: the query takes their text form, a POST body the JSON values.
    Json params = Json::object();
    auto flag = [&params](const char* key, const std::optional<bool>& v) {
        if (v)
            params[key] = *v;
    };
    params["MinEndDate"] = Query::isoUtc(windowStart).toStdString();
    params["MaxStartDate"] = Query::isoUtc(windowEnd).toStdString();
    flag("IsMovie", f.isMovie);
    flag("IsSeries", f.isSeries);
    flag("IsSports", f.isSports);
    flag("IsNews", f.isNews);
    flag("IsKids", f.isKids);
    params["Fields"] = fields.toStdString();
    flag("EnableTotalRecordCount", f.enableTotalRecordCount);
    flag("EnableImages", f.enableImages);
    flag("EnableUserData", f.enableUserData);
    if (userId)
        params["UserId"] = userId->toStdString();

    const QString joined = channelIds.join(QLatin1Char(','));
    if (!channelIds.isEmpty() && joined.size() > kGuideChannelIdsGetLimit) {
        // Too long for an address: the parameters go in a JSON body with the identifiers last.
        Json ids = Json::array();
        for (const QString& id : channelIds)
            ids.push_back(id.toStdString());
        params["ChannelIds"] = std::move(ids);
        const HttpResponse r = co_await http_.post(QStringLiteral("/LiveTv/Programs"), {}, params);
        co_return request::requireObject(r.data, "the guide request");
    }
    QueryPairs q;
    for (const auto& [key, value] : params.items())
        q.append({QString::fromStdString(key),
                  value.is_boolean() ? request::boolText(value.get<bool>()) : QString::fromStdString(value.get<std::string>())});
    if (!channelIds.isEmpty())
        q.append({QStringLiteral("ChannelIds"), joined});
    co_return co_await getObject(QStringLiteral("/LiveTv/Programs"), q);
}

QCoro::Task<Json> MediaBrowserLiveTvApi::getProgram(QString programId, std::optional<QString> userId)
{
    co_return co_await getObject(QStringLiteral("/LiveTv/Programs/") + pathSegment(programId),
                                 Query().text(QStringLiteral("UserId"), userId));
}

QCoro::Task<Json> MediaBrowserLiveTvApi::getRecommendedPrograms(int limit)
{
    co_return co_await getObject(QStringLiteral("/LiveTv/Programs/Recommended"),
                                 Query().num(QStringLiteral("Limit"), limit).flag(QStringLiteral("IsAiring"), true));
}

QCoro::Task<Json> MediaBrowserLiveTvApi::getRecordings(int limit, LiveTvRecordingsQuery p)
{
    Query q;
    q.num(QStringLiteral("Limit"), limit)
        .text(QStringLiteral("Fields"), p.fields)
        .flag(QStringLiteral("EnableImages"), p.enableImages)
        .flag(QStringLiteral("IsSeries"), p.isSeries)
        .flag(QStringLiteral("IsMovie"), p.isMovie)
        .flag(QStringLiteral("IsSports"), p.isSports)
        .flag(QStringLiteral("IsKids"), p.isKids);
    co_return co_await getObject(QStringLiteral("/LiveTv/Recordings"), q);
}

QCoro::Task<Json> MediaBrowserLiveTvApi::getTimers()
{
    co_return co_await getObject(QStringLiteral("/LiveTv/Timers"), {});
}

QCoro::Task<Json> MediaBrowserLiveTvApi::getSeriesTimers()
{
    co_return co_await getObject(QStringLiteral("/LiveTv/SeriesTimers"), {});
}

QCoro::Task<Json> MediaBrowserLiveTvApi::getSeriesTimer(QString seriesTimerId)
{
    co_return co_await getObject(QStringLiteral("/LiveTv/SeriesTimers/") + pathSegment(seriesTimerId), {});
}

QCoro::Task<Json> MediaBrowserLiveTvApi::timerDefaults(QString programId)
{
    const std::string id = programId.toStdString();
    try {
        const HttpResponse r = co_await http_.get(QStringLiteral("/LiveTv/Timers/Defaults"),
                                                  Query().text(QStringLiteral("ProgramId"), programId));
        Json defaults = request::requireObject(r.data, "the timer defaults", true);
        if (!defaults.contains("ProgramId"))
            defaults["ProgramId"] = id;
        co_return defaults;
    } catch (...) {
    }
    co_return Json{{"ProgramId", id}};
}

QCoro::Task<void> MediaBrowserLiveTvApi::createTimer(QString programId)
{
    const Json body = co_await timerDefaults(programId);
    co_await http_.post(QStringLiteral("/LiveTv/Timers"), {}, body);
}

QCoro::Task<void> MediaBrowserLiveTvApi::cancelTimer(QString timerId)
{
    co_await http_.del(QStringLiteral("/LiveTv/Timers/") + pathSegment(timerId));
}

QCoro::Task<void> MediaBrowserLiveTvApi::createSeriesTimer(QString programId, std::optional<Json> settings)
{
    Json body = co_await timerDefaults(programId);
    if (settings && settings->is_object())
        for (const auto& [key, value] : settings->items())
            body[key] = value;
    co_await http_.post(QStringLiteral("/LiveTv/SeriesTimers"), {}, body);
}

QCoro::Task<void> MediaBrowserLiveTvApi::updateSeriesTimer(QString seriesTimerId, Json seriesTimer)
{
    co_await http_.post(QStringLiteral("/LiveTv/SeriesTimers/") + pathSegment(seriesTimerId), {}, seriesTimer);
}

QCoro::Task<void> MediaBrowserLiveTvApi::cancelSeriesTimer(QString seriesTimerId)
{
    co_await http_.del(QStringLiteral("/LiveTv/SeriesTimers/") + pathSegment(seriesTimerId));
}

} // namespace orvane
