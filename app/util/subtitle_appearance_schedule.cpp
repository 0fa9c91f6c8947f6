#include "app/util/subtitle_appearance_schedule.h"
#include <nlohmann/json.hpp>

namespace orvane {

const std::vector<std::chrono::milliseconds>& subtitleAppearanceDelays()
{
    using namespace std::chrono_literals;
    static const std::vector<std::chrono::milliseconds> delays = {300ms, 300ms, 500ms, 700ms, 1000ms, 1000ms,
                                                                  1500ms, 2000ms, 2000ms, 3000ms, 3000ms, 4000ms};
    return delays;
}

QCoro::Task<std::optional<Json>> pollForSubtitleAppearance(SubtitleProbe probe, std::function<bool()> stillActive, Sleeper sleep)
{
    if (!sleep)
        sleep = [](std::chrono::milliseconds d) -> QCoro::Task<void> { co_await QCoro::sleepFor(d); };
    const auto& delays = subtitleAppearanceDelays();
    for (std::size_t attempt = 0; stillActive(); ++attempt) {
        std::optional<Json> result = co_await probe();
        if (!stillActive())
            co_return std::nullopt;
        if (result)
            co_return result;
        if (attempt >= delays.size())
            co_return std::nullopt;
        co_await sleep(delays[attempt]);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> awaitNewSubtitleStream(ItemFetch getItem, QSet<std::int64_t> knownIndices, QString itemId,
                                                        std::function<bool()> stillActive,
                                                        std::function<std::vector<Json>(const Json&)> streamsOf, Sleeper sleep)
{
    SubtitleProbe probe = [getItem, knownIndices, itemId, streamsOf]() -> QCoro::Task<std::optional<Json>> {
        Json item;
        try {
            item = co_await getItem(itemId, QStringLiteral("MediaSources,MediaStreams"));
        } catch (...) {
            co_return std::nullopt;
        }
        const std::vector<Json> streams = streamsOf ? streamsOf(item) : jsonMaps(item, "MediaStreams");
        for (const auto& s : streams) {
            const auto index = jsonInt(s, "Index");
            if (jsonText(s, "Type") == QStringLiteral("Subtitle") && index && !knownIndices.contains(*index))
                co_return s;
        }
        co_return std::nullopt;
    };
    co_return co_await pollForSubtitleAppearance(probe, stillActive, sleep);
}

} // namespace orvane
