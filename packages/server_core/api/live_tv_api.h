#pragma once
// The live-TV area of a server client: channels, the programme guide, programmes, recordings,
// one-off timers and series timers. Results are the servers' JSON objects as they came.
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "orvane_net/json_fields.h"
#include <nlohmann/json.hpp>

namespace orvane {

struct LiveTvChannelsQuery {
    std::optional<int> limit{};
    std::optional<QString> sortBy{};
    std::optional<QString> sortOrder{};
    std::optional<QString> fields{};
    std::optional<bool> enableTotalRecordCount{};
    std::optional<QString> userId{};
};

struct LiveTvGuideFlags {
    std::optional<bool> isMovie{};
    std::optional<bool> isSeries{};
    std::optional<bool> isSports{};
    std::optional<bool> isNews{};
    std::optional<bool> isKids{};
    std::optional<bool> enableTotalRecordCount{};
    std::optional<bool> enableImages{};
    std::optional<bool> enableUserData{};
};

struct LiveTvRecordingsQuery {
    std::optional<QString> fields{};
    std::optional<bool> enableImages{};
    std::optional<bool> isSeries{};
    std::optional<bool> isMovie{};
    std::optional<bool> isSports{};
    std::optional<bool> isKids{};
};

class LiveTvApi {
public:
    virtual ~LiveTvApi() = default;

    virtual QCoro::Task<Json> getChannels(LiveTvChannelsQuery query = {}) = 0;
    virtual QCoro::Task<Json> getGuide(QStringList channelIds, QDateTime windowEnd, QString fields,
                                       QDateTime windowStart, std::optional<QString> userId,
                                       LiveTvGuideFlags flags = {}) = 0;
    virtual QCoro::Task<Json> getProgram(QString programId, std::optional<QString> userId = {}) = 0;
    virtual QCoro::Task<Json> getRecommendedPrograms(int limit) = 0;
    virtual QCoro::Task<Json> getRecordings(int limit, LiveTvRecordingsQuery query = {}) = 0;
    virtual QCoro::Task<Json> getTimers() = 0;
    virtual QCoro::Task<Json> getSeriesTimers() = 0;
    virtual QCoro::Task<Json> getSeriesTimer(QString seriesTimerId) = 0;
    virtual QCoro::Task<void> createTimer(QString programId) = 0;
    virtual QCoro::Task<void> cancelTimer(QString timerId) = 0;
    virtual QCoro::Task<void> createSeriesTimer(QString programId, std::optional<Json> settings = {}) = 0;
    virtual QCoro::Task<void> updateSeriesTimer(QString seriesTimerId, Json seriesTimer) = 0;
    virtual QCoro::Task<void> cancelSeriesTimer(QString seriesTimerId) = 0;
};

// Joined channel identifiers longer than this go in a POST body instead of the query.
inline constexpr int kGuideChannelIdsGetLimit = 1800;

} // namespace orvane
