#pragma once
// The metadata items of the detail screen's header line.
#include "button_layout.h"

#include <optional>

namespace orvane {

enum class DetailMetadataItem { year, parentalRating, runtimeAndSeasons, status, genres, seerrAvailability, upcomingEpisodeDate };
std::vector<DetailMetadataItem> allDetailMetadataItems();
QString detailMetadataItemId(DetailMetadataItem item);
LayoutLabel detailMetadataItemLabel(DetailMetadataItem item);
std::optional<LayoutLabel> detailMetadataItemSubtitle(DetailMetadataItem item);
bool detailMetadataItemIsOffered(DetailMetadataItem item, const LayoutOfferContext& context);

} // namespace orvane
