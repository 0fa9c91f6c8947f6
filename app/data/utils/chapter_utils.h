#pragma once
// Chapters of an item for the player: the chapter list ("title", "startMs") and the marks on
// the seek bar.
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/data/models/aggregated_item.h"

namespace orvane {

class MediaServerClient;

// The item's chapters, or without an item the "Chapters" of the offline metadata; each as
// {"title": name or "Chapter n", "startMs": ticks / 10,000}.
std::vector<Json> chaptersForItem(const AggregatedItem* item, const Json* offlineMetadata);
// The item's raw chapter maps from the server; empty on any failure.
QCoro::Task<std::vector<Json>> fetchChapters(std::shared_ptr<MediaServerClient> client, QString itemId);
// Distinct non-negative starts, ascending.
std::vector<std::int64_t> chapterStartsMs(const std::vector<Json>& chapters);
// The starts inside (0, duration); none for a duration below 1.
std::vector<std::int64_t> chapterMarkerPositions(const std::vector<Json>& chapters, std::int64_t durationMs);

} // namespace orvane
