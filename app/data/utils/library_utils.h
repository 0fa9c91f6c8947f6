#pragma once
// Small library functions browse screens share: genre tile artwork, letter buckets of
// alphabetical lists, media-type badges on rows and the playlist-entry test.
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include "app/data/models/aggregated_item.h"
#include "app/preference_constants/preference_constants.h"

namespace orvane {

class ImageApi;

struct GenreArtwork {
    std::optional<QString> image;
    std::optional<QString> backdrop;
    bool hasOwnArtwork = false;          // own artwork: whether the genre has usable artwork
    std::optional<QString> sourceItemId; // fallback artwork: the item whose artwork was chosen
};

GenreArtwork resolveGenreOwnArtwork(const Json& genre, ImageApi& images, int maxWidth);
GenreArtwork resolveGenreFallbackArtwork(const QSet<QString>& usedIds, ImageApi& images,
                                         const std::vector<Json>& items, int maxWidth);

QString alphabetSortKey(const AggregatedItem& item);
QString alphabetBucketOf(const AggregatedItem& item);
bool matchesAlphabetBucket(const AggregatedItem& item, const QString& bucket);

bool showsMediaTypeBadges(MediaTypeBadgeBehavior behavior, const std::vector<AggregatedItem>& items);
bool hasPlaylistEntryId(const AggregatedItem& item);

} // namespace orvane
