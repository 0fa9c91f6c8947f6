#pragma once
// The sections of the detail screens (hide only), their groups and the detail layouts they
// exist in, and the snapshot of hidden sections a detail screen consults.
#include "button_layout.h"

#include <optional>

namespace orvane {

enum class DetailSectionGroup { header, sections, seerr, person, collection, other };

enum class DetailSection {
    logo, tagline, poster, versionBadge, upNext, lyrics, cast, crew, studios, chapters, extras, collections,
    moreLikeThis, reviews, moreEpisodes, mediaInfo, seerrGenresTags, seerrStats, seerrStreaming,
    seerrRecommendations, seerrSimilar, seerrCollection, seerrPersonAppearances, seerrPersonCrew, biography,
    birthplace, personLinks, guestAppearances, musicVideos, playlistOrder, bookGenres, photoExif,
};
std::vector<DetailSection> allDetailSections();
QString detailSectionId(DetailSection section);
DetailSectionGroup detailSectionGroup(DetailSection section);
LayoutLabel detailSectionLabel(DetailSection section);
std::optional<LayoutLabel> detailSectionSubtitle(DetailSection section);
bool detailSectionIsOffered(DetailSection section, const LayoutOfferContext& context);
// True when the section exists in the style; the minimalist style also shows spotlight's sections.
bool detailSectionIsAvailableIn(DetailSection section, DetailScreenStyle style);

class DetailSectionVisibility {
public:
    explicit DetailSectionVisibility(QSet<QString> hidden = {}) : hidden_(std::move(hidden)) {}
    static DetailSectionVisibility of(const UserPreferences& preferences);
    bool shows(DetailSection section) const { return !hidden_.contains(detailSectionId(section)); }
    const QSet<QString>& hidden() const { return hidden_; }
    bool operator==(const DetailSectionVisibility& other) const { return hidden_ == other.hidden_; }

private:
    QSet<QString> hidden_;
};
size_t qHash(const DetailSectionVisibility& visibility, size_t seed = 0);

} // namespace orvane
