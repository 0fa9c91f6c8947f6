#pragma once
// Which playlists are worth offering: a playlist's category from its own entries (up to 200),
// and the filter rows of playlists apply.
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "app/data/models/aggregated_item.h"

namespace orvane {

class MediaServerClient;

// "MusicVideo", "Video", "AudioBook", "Audio", "Book", "Photo" or "Unknown".
QString resolveItemMediaType(const Json& rawItem);
bool isPlaylistNonEmpty(const AggregatedItem& item, bool assumeNonEmptyWhenUnknown);
QCoro::Task<QString> resolvePlaylistCategory(std::shared_ptr<MediaServerClient> client, AggregatedItem item,
                                             bool assumeNonEmptyWhenUnknown);
QCoro::Task<bool> playlistHasBrowsableItems(std::shared_ptr<MediaServerClient> client, AggregatedItem item,
                                            bool assumeNonEmptyWhenUnknown);
QCoro::Task<bool> playlistContainsOnlyMediaType(std::shared_ptr<MediaServerClient> client, AggregatedItem item,
                                                QString mediaType, bool assumeNonEmptyWhenUnknown);
// Non-playlists pass; a playlist stays when it has browsable content (of `mediaType` when given).
QCoro::Task<std::vector<AggregatedItem>> filterBrowsablePlaylists(std::shared_ptr<MediaServerClient> client,
                                                                  std::vector<AggregatedItem> items,
                                                                  std::optional<QString> mediaType = std::nullopt,
                                                                  bool assumeNonEmptyWhenUnknown = false);

} // namespace orvane
