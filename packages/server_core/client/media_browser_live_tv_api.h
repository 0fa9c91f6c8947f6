#pragma once
// The live-TV area over the Jellyfin and Emby "/LiveTv" endpoints (the same requests on both).
#include "server_core/api/live_tv_api.h"
#include "server_core/network/http_client.h"

namespace orvane {

class MediaBrowserLiveTvApi : public LiveTvApi {
public:
    explicit MediaBrowserLiveTvApi(HttpClient& http);

    QCoro::Task<Json> getChannels(LiveTvChannelsQuery query = {}) override;
    QCoro::Task<Json> getGuide(QStringList channelIds, QDateTime windowEnd, QString fields, QDateTime windowStart,
                               std::optional<QString> userId, LiveTvGuideFlags flags = {}) override;
    QCoro::Task<Json> getProgram(QString programId, std::optional<QString> userId = {}) override;
    QCoro::Task<Json> getRecommendedPrograms(int limit) override;
    QCoro::Task<Json> getRecordings(int limit, LiveTvRecordingsQuery query = {}) override;
    QCoro::Task<Json> getTimers() override;
    QCoro::Task<Json> getSeriesTimers() override;
    QCoro::Task<Json> getSeriesTimer(QString seriesTimerId) override;
    QCoro::Task<void> createTimer(QString programId) override;
    QCoro::Task<void> cancelTimer(QString timerId) override;
    QCoro::Task<void> createSeriesTimer(QString programId, std::optional<Json> settings = {}) override;
    QCoro::Task<void> updateSeriesTimer(QString seriesTimerId, Json seriesTimer) override;
    QCoro::Task<void> cancelSeriesTimer(QString seriesTimerId) override;

    // The server's recording defaults for a programme, with "ProgramId"; never fails (a
    // failed read gives {"ProgramId": id}).
    QCoro::Task<Json> timerDefaults(QString programId);

protected:
    HttpClient& http() { return http_; }
    QCoro::Task<Json> getObject(QString path, QueryPairs query);

private:
    HttpClient& http_;
};

} // namespace orvane
