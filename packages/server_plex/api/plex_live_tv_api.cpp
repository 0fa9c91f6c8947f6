#include "server_plex/api/plex_live_tv_api.h"

#include <algorithm>
#include <set>

#include "server_plex/api/plex_live_ids.h"
#include "server_plex/plex_item_mapper.h"
#include "server_plex/plex_json.h"
#include "server_plex/plex_media_server_client.h"

namespace orvane {

using namespace plexjson;

namespace {

std::int64_t seconds(const QDateTime& time)
{
    return time.toMSecsSinceEpoch() / 1000 - (time.toMSecsSinceEpoch() % 1000 < 0 ? 1 : 0);
}

QString dayOf(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
}

// Starts `fetch` and keeps its result in `field`; a failure clears the field before the
// waiters see it, so the next call fetches again.
template <typename T, typename Fetch>
QCoro::Task<T> cached(std::shared_ptr<SharedResult<T>>& field, std::shared_ptr<bool> alive, Fetch fetch)
{
    if (!field) {
        auto shared = std::make_shared<SharedResult<T>>();
        field = shared;
        auto* slot = &field;
        [](std::shared_ptr<SharedResult<T>> shared, auto* slot, std::shared_ptr<bool> alive, QCoro::Task<T> task) -> QCoro::Task<void> {
            try {
                T value = co_await std::move(task);
                shared->set(std::move(value));
            } catch (...) {
                if (*alive && *slot == shared)
                    slot->reset();
                shared->fail(std::current_exception());
            }
        }(shared, slot, alive, fetch());
    }
    const auto held = field;
    co_return co_await held;
}

} // namespace

PlexLiveTvApi::PlexLiveTvApi(HttpClient& http, std::function<QString()> freeGuideBase)
    : http_(http)
    , freeGuideBase_(std::move(freeGuideBase))
{
}

HttpRequestOptions PlexLiveTvApi::cloudRequest(const QString& path) const
{
    HttpRequestOptions o;
    o.method = "GET";
    o.path = freeGuideBase_() + path;
    o.setHeader("X-Plex-Provider-Version", "7.2");
    return o;
}

// ---- items ----

Json PlexLiveTvApi::channelItem(const QString& source, const Json& channel, const std::optional<QString>& number)
{
    Json c = Json::object();
    c["Id"] = s(plexChannelId(source, textForm(channel, "id")));
    c["Name"] = has(channel, "title") ? raw(channel, "title") : raw(channel, "callSign");
    c["Type"] = "TvChannel";
    if (number && !number->isEmpty())
        c["ChannelNumber"] = s(*number);
    Json images = Json::object();
    if (const auto thumb = jsonText(channel, "thumb"))
        images["Primary"] = s(*thumb);
    c["ImageTags"] = std::move(images);
    c["UserData"] = Json{{"IsFavorite", false}};
    return c;
}

std::optional<Json> PlexLiveTvApi::programItem(const QString& source, const std::optional<QString>& channelId,
                                               const Json& metadata, const Json& media,
                                               const std::optional<QString>& channelName)
{
    const auto begins = jsonInt(media, "beginsAt");
    const auto ends = jsonInt(media, "endsAt");
    if (!begins || !ends || !channelId)
        return std::nullopt;
    const bool episode = jsonText(metadata, "type") == QStringLiteral("episode");
    Json p = Json::object();
    p["Id"] = s(plexAiringId(source, *begins, *channelId));
    p["Type"] = "Program";
    p["ChannelId"] = s(plexChannelId(source, *channelId));
    if (channelName)
        p["ChannelName"] = s(*channelName);
    p["Name"] = episode ? raw(metadata, "grandparentTitle") : raw(metadata, "title");
    if (episode)
        p["EpisodeTitle"] = raw(metadata, "title");
    if (has(metadata, "summary"))
        p["Overview"] = raw(metadata, "summary");
    p["StartDate"] = s(epochText(*begins));
    p["EndDate"] = s(epochText(*ends));
    p["RunTimeTicks"] = (*ends - *begins) * 10000000;
    p["IsMovie"] = jsonText(metadata, "type") == QStringLiteral("movie");
    p["IsSeries"] = episode;
    const Json premiere = raw(media, "premiere");
    p["IsPremiere"] = (premiere.is_string() && premiere.get<std::string>() == "1") || (premiere.is_boolean() && premiere.get<bool>());
    if (episode && has(metadata, "parentIndex"))
        p["ParentIndexNumber"] = raw(metadata, "parentIndex");
    if (episode && has(metadata, "index"))
        p["IndexNumber"] = raw(metadata, "index");
    Json images = Json::object();
    if (const auto thumb = jsonText(metadata, "thumb"))
        images["Primary"] = s(*thumb);
    p["ImageTags"] = std::move(images);
    return p;
}

std::optional<Json> PlexLiveTvApi::dvrProgram(const Dvr& dvr, const Json& metadata, const Json& media)
{
    const std::optional<QString> channel = has(media, "channelIdentifier") ? std::optional(textForm(media, "channelIdentifier"))
                                                                           : std::nullopt;
    const std::optional<QString> name = has(media, "channelTitle") ? std::optional(textForm(media, "channelTitle")) : std::nullopt;
    auto p = programItem(dvr.key, channel, metadata, media, name);
    if (p && dvr.epg.startsWith(QLatin1String("tv.plex.providers.epg.xmltv")))
        (*p)["IsMovie"] = false;
    return p;
}

// ---- lists ----

QCoro::Task<std::vector<PlexLiveTvApi::Dvr>> PlexLiveTvApi::dvrList()
{
    co_return co_await cached(dvrs_, alive_, [this]() -> QCoro::Task<std::vector<Dvr>> {
        const Json c = co_await plexContainer(http_, QStringLiteral("/livetv/dvrs"));
        std::vector<Dvr> out;
        for (const Json& d : maps(c, "Dvr", false))
            if (const auto epg = jsonText(d, "epgIdentifier"))
                out.push_back(Dvr{*epg, textForm(d, "key")});
        co_return out;
    });
}

QCoro::Task<std::vector<Json>> PlexLiveTvApi::dvrChannels()
{
    std::vector<Json> out;
    for (const Dvr& dvr : co_await dvrList()) {
        const Json c = co_await plexContainer(http_, QLatin1Char('/') + dvr.epg + QStringLiteral("/lineups/dvr/channels"));
        for (const Json& ch : maps(c, "Channel", false))
            out.push_back(channelItem(dvr.key, ch, has(ch, "vcn") ? textForm(ch, "vcn") : QString()));
    }
    co_return out;
}

QCoro::Task<std::vector<Json>> PlexLiveTvApi::freeChannels()
{
    co_return co_await cached(free_, alive_, [this]() -> QCoro::Task<std::vector<Json>> {
        const HttpResponse r = co_await http_.fetch(cloudRequest(QStringLiteral("/lineups/plex/channels")));
        const Json c = plexContainerOf(r.data);
        std::vector<Json> out;
        for (const Json& ch : maps(c, "Channel", false))
            if (!jsonFlag(ch, "drm"))
                out.push_back(channelItem(QStringLiteral("plex"), ch, std::nullopt));
        co_return out;
    });
}

QCoro::Task<std::vector<Json>> PlexLiveTvApi::allChannels()
{
    auto orEmpty = [](QCoro::Task<std::vector<Json>> task) -> QCoro::Task<std::vector<Json>> {
        try {
            co_return co_await std::move(task);
        } catch (const std::exception&) {
            co_return std::vector<Json>{};
        }
    };
    auto dvr = orEmpty(dvrChannels());
    auto free = orEmpty(freeChannels());
    std::vector<Json> out = co_await std::move(dvr);
    std::vector<Json> more = co_await std::move(free);
    out.insert(out.end(), more.begin(), more.end());
    co_return out;
}

QCoro::Task<Json> PlexLiveTvApi::getChannels(LiveTvChannelsQuery query)
{
    const std::optional<int> limit = query.limit;
    const std::vector<Json> all = co_await allChannels();
    const int count = limit ? std::clamp(*limit, 0, int(all.size())) : int(all.size());
    co_return plexItemsResult(std::vector<Json>(all.begin(), all.begin() + count), 0, std::int64_t(all.size()));
}

// ---- guide ----

QCoro::Task<std::vector<PlexLiveTvApi::GridEntry>> PlexLiveTvApi::dvrGrid(QDateTime start, QDateTime end)
{
    std::vector<GridEntry> out;
    const QueryPairs params = {{QStringLiteral("type"), QStringLiteral("1,4")},
                               {QStringLiteral("beginsAt<"), QString::number(seconds(end))},
                               {QStringLiteral("endsAt>"), QString::number(seconds(start))}};
    for (const Dvr& dvr : co_await dvrList()) {
        const Json c = co_await plexContainer(http_, QLatin1Char('/') + dvr.epg + QStringLiteral("/grid"), params);
        for (const Json& item : maps(c, "Metadata", false))
            for (const Json& media : maps(item, "Media", false))
                out.push_back(GridEntry{dvr, item, media});
    }
    co_return out;
}

QCoro::Task<std::vector<PlexLiveTvApi::Grab>> PlexLiveTvApi::grabs()
{
    const std::vector<Dvr> dvrs = co_await dvrList();
    const Json c = co_await plexContainer(http_, QStringLiteral("/media/subscriptions/scheduled"));
    std::vector<Grab> out;
    for (const Json& op : maps(c, "MediaGrabOperation", false)) {
        const QString provider = textForm(op, "provider");
        const auto dvr = std::find_if(dvrs.begin(), dvrs.end(), [&](const Dvr& d) { return d.epg == provider; });
        const Json* metadata = jsonObject(op, "Metadata");
        if (dvr == dvrs.end() || !metadata)
            continue;
        const Json* mediaList = jsonField(*metadata, "Media");
        const auto index = jsonInt(op, "mediaIndex").value_or(0);
        if (!mediaList || !mediaList->is_array() || index < 0 || index >= std::int64_t(mediaList->size())
            || !(*mediaList)[std::size_t(index)].is_object())
            continue;
        const auto program = dvrProgram(*dvr, *metadata, (*mediaList)[std::size_t(index)]);
        if (!program)
            continue;
        out.push_back(Grab{op, *program});
    }
    co_return out;
}

QCoro::Task<std::vector<Json>> PlexLiveTvApi::dvrAirings(QDateTime start, QDateTime end, std::optional<QStringList> channels)
{
    auto optionalGrabs = [this]() -> QCoro::Task<std::optional<std::vector<Grab>>> {
        try {
            co_return co_await grabs();
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
    };
    auto grabTask = optionalGrabs();
    auto gridTask = dvrGrid(start, end);
    std::optional<std::vector<Grab>> scheduled;
    std::vector<GridEntry> grid;
    std::exception_ptr gridFailure;
    try {
        grid = co_await std::move(gridTask);
    } catch (...) {
        gridFailure = std::current_exception();
    }
    scheduled = co_await std::move(grabTask);
    if (gridFailure)
        std::rethrow_exception(gridFailure);

    std::map<std::string, Json> marks;
    if (scheduled)
        for (const Grab& g : *scheduled)
            if (jsonText(g.op, "status") != QStringLiteral("error"))
                marks[g.program["Id"].get<std::string>()] = g.op;
    std::vector<Json> out;
    for (const GridEntry& e : grid) {
        auto program = dvrProgram(e.dvr, e.item, e.media);
        if (!program)
            continue;
        if (channels && !channels->contains(q((*program)["ChannelId"].get<std::string>())))
            continue;
        if (const auto it = marks.find((*program)["Id"].get<std::string>()); it != marks.end()) {
            (*program)["TimerId"] = raw(it->second, "id");
            if (const Json* m = jsonObject(it->second, "Metadata"); m && has(*m, "grandparentSubscriptionID"))
                (*program)["SeriesTimerId"] = s(textForm(*m, "grandparentSubscriptionID"));
        }
        out.push_back(std::move(*program));
    }
    co_return out;
}

QCoro::Task<std::optional<Json>> PlexLiveTvApi::fetchFreeGrid(QString channel, QString day)
{
    const int dash = channel.lastIndexOf(QLatin1Char('-'));
    const QString gridKey = dash >= 0 ? channel.mid(dash + 1) : channel;
    Clock& clock = http_.clock();
    const std::chrono::milliseconds waits[] = {std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4)};
    for (int attempt = 0;; ++attempt) {
        HttpRequestOptions o = cloudRequest(QStringLiteral("/grid"));
        o.query = {{QStringLiteral("channelGridKey"), gridKey}, {QStringLiteral("date"), day}};
        bool tooMany = false;
        try {
            const HttpResponse r = co_await http_.fetch(std::move(o));
            const Json c = plexContainerOf(r.data);
            const Json* list = jsonField(c, "Metadata");
            if (!list)
                co_return std::nullopt;
            co_return *list;
        } catch (const HttpClientException& e) {
            tooMany = e.response() && e.response()->status == 429;
        }
        if (!tooMany || attempt >= 3)
            co_return std::nullopt;
        // Waits on the injected clock: the event loop keeps running meanwhile.
        co_await sleep(clock, waits[attempt]);
    }
}

QCoro::Task<std::optional<Json>> PlexLiveTvApi::freeGrid(QString channel, QString day)
{
    const Clock::TimePoint now = http_.clock().now();
    std::erase_if(gridCache_, [&](const auto& entry) { return now - entry.second.at >= std::chrono::minutes(10); });
    const QString key = channel + QLatin1Char('/') + day;
    if (const auto it = gridCache_.find(key); it != gridCache_.end()) {
        const auto held = it->second.items;
        co_return co_await held;
    }
    auto shared = std::make_shared<SharedResult<std::optional<Json>>>();
    gridCache_[key] = GridCacheEntry{now, shared};
    [](PlexLiveTvApi* self, std::shared_ptr<bool> alive, QString key, std::shared_ptr<SharedResult<std::optional<Json>>> shared,
       QCoro::Task<std::optional<Json>> task) -> QCoro::Task<void> {
        try {
            std::optional<Json> items = co_await std::move(task);
            if (!items && *alive) {
                const auto it = self->gridCache_.find(key);
                if (it != self->gridCache_.end() && it->second.items == shared)
                    self->gridCache_.erase(it);
            }
            shared->set(std::move(items));
        } catch (...) {
            if (*alive) {
                const auto it = self->gridCache_.find(key);
                if (it != self->gridCache_.end() && it->second.items == shared)
                    self->gridCache_.erase(it);
            }
            shared->fail(std::current_exception());
        }
    }(this, alive_, key, shared, fetchFreeGrid(channel, day));
    co_return co_await shared;
}

QCoro::Task<std::vector<Json>> PlexLiveTvApi::freeAirings(QDateTime start, QDateTime end, QStringList channels)
{
    const QDateTime firstMidnight(start.toUTC().date(), QTime(0, 0), Qt::UTC);
    QStringList days;
    for (QDateTime day = firstMidnight; day <= end; day = day.addSecs(86400))
        days << dayOf(day);
    std::vector<std::pair<QString, QString>> pairs;
    for (const QString& channel : channels)
        for (const QString& day : days)
            pairs.emplace_back(channel, day);

    const std::int64_t startSec = seconds(start);
    const std::int64_t endSec = seconds(end);
    std::vector<Json> out;
    for (std::size_t batch = 0; batch < pairs.size(); batch += 3) {
        std::vector<QCoro::Task<std::optional<Json>>> running;
        const std::size_t last = std::min(pairs.size(), batch + 3);
        for (std::size_t i = batch; i < last; ++i)
            running.push_back(freeGrid(pairs[i].first, pairs[i].second));
        std::vector<std::optional<Json>> lists;
        std::exception_ptr failure;
        for (auto& task : running) {
            try {
                lists.push_back(co_await std::move(task));
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
                lists.push_back(std::nullopt);
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        for (std::size_t i = batch; i < last; ++i) {
            const auto& list = lists[i - batch];
            if (!list || !list->is_array())
                continue;
            for (const Json& metadata : *list) {
                if (!metadata.is_object())
                    continue;
                for (const Json& media : maps(metadata, "Media", false)) {
                    const auto begins = jsonInt(media, "beginsAt");
                    const auto ends = jsonInt(media, "endsAt");
                    if (!begins || !ends || *ends <= startSec || *begins >= endSec)
                        continue;
                    if (auto p = programItem(QStringLiteral("plex"), pairs[i].first, metadata, media, std::nullopt))
                        out.push_back(std::move(*p));
                }
            }
        }
    }
    co_return out;
}

QCoro::Task<std::vector<Json>> PlexLiveTvApi::airings(QDateTime start, QDateTime end, QStringList channelIds)
{
    QStringList freeIds;
    for (const QString& id : channelIds)
        if (const auto ref = plexChannelOf(id); ref && ref->source == QLatin1String("plex"))
            freeIds << ref->channel;
    std::optional<QCoro::Task<std::vector<Json>>> dvrTask;
    std::optional<QCoro::Task<std::vector<Json>>> freeTask;
    if (freeIds.size() < channelIds.size())
        dvrTask = [](PlexLiveTvApi* self, QDateTime a, QDateTime b, QStringList set) -> QCoro::Task<std::vector<Json>> {
            try {
                co_return co_await self->dvrAirings(a, b, set);
            } catch (const std::exception&) {
                co_return std::vector<Json>{};
            }
        }(this, start, end, channelIds);
    if (!freeIds.isEmpty())
        freeTask = freeAirings(start, end, freeIds);
    std::vector<Json> out;
    std::exception_ptr failure;
    if (freeTask) {
        try {
            out = co_await std::move(*freeTask);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (dvrTask) {
        std::vector<Json> dvr = co_await std::move(*dvrTask);
        out.insert(out.begin(), dvr.begin(), dvr.end());
    }
    if (failure)
        std::rethrow_exception(failure);
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        return a["StartDate"].get<std::string>() < b["StartDate"].get<std::string>();
    });
    co_return out;
}

QCoro::Task<Json> PlexLiveTvApi::getGuide(QStringList channelIds, QDateTime windowEnd, QString, QDateTime windowStart,
                                          std::optional<QString>, LiveTvGuideFlags)
{
    if (channelIds.isEmpty())
        co_return plexItemsResult(Json::array());
    co_return plexItemsResult(co_await airings(windowStart, windowEnd, channelIds));
}

QCoro::Task<Json> PlexLiveTvApi::getProgram(QString programId, std::optional<QString>)
{
    const auto airing = plexAiringOf(programId);
    if (!airing)
        throw std::invalid_argument(s(QStringLiteral("Invalid argument (programId): ") + programId));
    const QDateTime start = QDateTime::fromSecsSinceEpoch(airing->start, Qt::UTC);
    const QStringList channel{plexChannelId(airing->source, airing->channel)};
    const std::vector<Json> programs = co_await airings(start, start.addSecs(1), channel);
    for (const Json& p : programs)
        if (p["Id"] == s(programId))
            co_return p;
    throw StateError(s(QStringLiteral("No program ") + programId));
}

QCoro::Task<Json> PlexLiveTvApi::getRecommendedPrograms(int limit)
{
    const QDateTime now = http_.clock().wallNow();
    std::vector<Json> programs = co_await dvrAirings(now, now, std::nullopt);
    if (int(programs.size()) > std::max(limit, 0))
        programs.resize(std::size_t(std::max(limit, 0)));
    co_return plexItemsResult(programs);
}

QCoro::Task<Json> PlexLiveTvApi::getRecordings(int, LiveTvRecordingsQuery)
{
    co_return plexItemsResult(Json::array());
}

} // namespace orvane
