#pragma once
// Media sources and streams of a Plex item in the common item shape: one source per media
// entry and file part, its streams, the HDR video range and the Dolby Vision classification.
#include <QString>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

// The media source map of one media entry and one of its parts (none: no part).
Json plexMediaSource(const QString& sourceId, const QString& itemId, const Json& media, const std::optional<Json>& part);
// The stream maps of a part (empty without one).
Json plexStreams(const std::optional<Json>& part);
// {"VideoRange", "VideoRangeType"} of a Plex video stream.
Json plexVideoRange(const Json& stream);
// The map entries of a media entry's "Part" list.
std::vector<Json> plexParts(const std::optional<Json>& media);

} // namespace orvane
