#pragma once
// PlexLiveTvApi: channels from the server's DVRs and the free-guide service, the programme
// guide with the scheduled recordings marked in it, and recording through media
// subscriptions (timers are scheduled grabs, series timers are series subscriptions).
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <orvane_core/clock.h>

#include "server_core/api/live_tv_api.h"
#include "server_core/network/http_client.h"
#include "server_plex/api/plex_shared_result.h"

namespace orvane {

class PlexLiveTvApi : public LiveTvApi {
public:
    PlexLiveTvApi(HttpClient& http, std::function<QString()> freeGuideBase);

    // Only the limit is used.
    QCoro::Task<Json> getChannels(LiveTvChannelsQuery query = {}) override;
    // Fields, user and flags are not used.
    QCoro::Task<Json> getGuide(QStringList channelIds, QDateTime windowEnd, QString fields, QDateTime windowStart,
                               std::optional<QString> userId, LiveTvGuideFlags flags = {}) override;
    QCoro::Task<Json> getProgram(QString programId, std::optional<QString> userId = {}) override;
    QCoro::Task<Json> getRecommendedPrograms(int limit) override;
    // Recordings are not listed on Plex: always empty, without a request.
    QCoro::Task<Json> getRecordings(int limit, LiveTvRecordingsQuery query = {}) override;

    QCoro::Task<Json> getTimers() override;
    QCoro::Task<void> createTimer(QString programId) override;
    QCoro::Task<void> cancelTimer(QString timerId) override;
    QCoro::Task<Json> getSeriesTimers() override;
    QCoro::Task<Json> getSeriesTimer(QString seriesTimerId) override;
    QCoro::Task<void> createSeriesTimer(QString programId, std::optional<Json> settings = {}) override;
    QCoro::Task<void> updateSeriesTimer(QString seriesTimerId, Json settings) override;
    QCoro::Task<void> cancelSeriesTimer(QString seriesTimerId) override;

    struct Dvr {
        QString epg;
        QString key;
    };
    struct Grab {
        Json op;
        Json program;
    };
    struct GridEntry {
        Dvr dvr;
        Json item;
        Json media;
    };

    // The channel and programme items.
    static Json channelItem(const QString& source, const Json& channel, const std::optional<QString>& number);
    static std::optional<Json> programItem(const QString& source, const std::optional<QString>& channelId, const Json& metadata,
                                           const Json& media, const std::optional<QString>& channelName);
    static std::optional<Json> dvrProgram(const Dvr& dvr, const Json& metadata, const Json& media);

private:
    QCoro::Task<std::vector<Dvr>> dvrList();
    QCoro::Task<std::vector<Json>> freeChannels();
    QCoro::Task<std::vector<Json>> dvrChannels();
    QCoro::Task<std::vector<Json>> allChannels();
    QCoro::Task<std::vector<GridEntry>> dvrGrid(QDateTime start, QDateTime end);
    QCoro::Task<std::vector<Grab>> grabs();
    QCoro::Task<std::vector<Json>> dvrAirings(QDateTime start, QDateTime end, std::optional<QStringList> channels);
    QCoro::Task<std::vector<Json>> freeAirings(QDateTime start, QDateTime end, QStringList channels);
    QCoro::Task<std::optional<Json>> freeGrid(QString channel, QString day);
    QCoro::Task<std::optional<Json>> fetchFreeGrid(QString channel, QString day);
    QCoro::Task<std::vector<Json>> airings(QDateTime start, QDateTime end, QStringList channelIds);
    QCoro::Task<void> record(QString programId, QueryPairs prefs, bool series);
    HttpRequestOptions cloudRequest(const QString& path) const;

    HttpClient& http_;
    std::function<QString()> freeGuideBase_;
    std::shared_ptr<SharedResult<std::vector<Dvr>>> dvrs_;
    std::shared_ptr<SharedResult<std::vector<Json>>> free_;
    struct GridCacheEntry {
        Clock::TimePoint at;
        std::shared_ptr<SharedResult<std::optional<Json>>> items;
    };
    std::map<QString, GridCacheEntry> gridCache_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~PlexLiveTvApi() override { *alive_ = false; }
};

} // namespace orvane
