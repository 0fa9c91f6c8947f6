#include "app/data/utils/chapter_utils.h"

#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace orvane {

namespace {

std::vector<Json> mapsOf(const Json& list)
{
    std::vector<Json> out;
    if (!list.is_array())
        return out;
    for (const auto& entry : list)
        if (entry.is_object())
            out.push_back(entry);
    return out;
}

} // namespace

std::vector<Json> chaptersForItem(const AggregatedItem* item, const Json* offlineMetadata)
{
    std::vector<Json> raw;
    if (item) {
        try {
            raw = item->chapters();
        } catch (...) {
            raw.clear();
        }
    } else if (offlineMetadata && offlineMetadata->is_object() && offlineMetadata->contains("Chapters")) {
        raw = mapsOf((*offlineMetadata)["Chapters"]);
    }
    std::vector<Json> out;
    int n = 0;
    for (const auto& chapter : raw) {
        ++n;
        QString title;
        if (chapter.contains("Name") && chapter["Name"].is_string())
            title = QString::fromStdString(chapter["Name"].get<std::string>()).trimmed();
        if (title.isEmpty())
            title = QStringLiteral("Chapter ") + QString::number(n);
        std::int64_t ticks = 0;
        if (chapter.contains("StartPositionTicks") && chapter["StartPositionTicks"].is_number_integer())
            ticks = chapter["StartPositionTicks"].get<std::int64_t>();
        out.push_back(Json{{"title", title.toStdString()}, {"startMs", ticks / 10000}});
    }
    return out;
}

QCoro::Task<std::vector<Json>> fetchChapters(std::shared_ptr<MediaServerClient> client, QString itemId)
{
    try {
        Json item = co_await client->itemsApi().getItem(itemId);
        if (item.is_object() && item.contains("Chapters"))
            co_return mapsOf(item["Chapters"]);
    } catch (...) {
    }
    co_return std::vector<Json>{};
}

std::vector<std::int64_t> chapterStartsMs(const std::vector<Json>& chapters)
{
    std::vector<std::int64_t> out;
    for (const auto& chapter : chapters) {
        if (!chapter.is_object() || !chapter.contains("startMs") || !chapter["startMs"].is_number_integer())
            continue;
        const auto start = chapter["startMs"].get<std::int64_t>();
        if (start >= 0)
            out.push_back(start);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<std::int64_t> chapterMarkerPositions(const std::vector<Json>& chapters, std::int64_t durationMs)
{
    std::vector<std::int64_t> out;
    if (durationMs < 1)
        return out;
    for (auto start : chapterStartsMs(chapters))
        if (start > 0 && start < durationMs)
            out.push_back(start);
    return out;
}

} // namespace orvane
