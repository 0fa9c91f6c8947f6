#include "button_layout.h"

#include "detail_metadata_layout.h"
#include "detail_section_layout.h"
#include "user_preferences.h"

#include <algorithm>
#include <map>

namespace orvane {

bool callOfferHook(const std::function<bool()>& hook)
{
    if (!hook)
        return false;
    try {
        return hook();
    } catch (...) {
        return false;
    }
}

// ---- ButtonLayout ----

ButtonLayout::ButtonLayout(const Preference<QString>& hiddenTv, const Preference<QString>& hiddenMobile,
                           const Preference<QString>& hiddenDesktop, const Preference<QString>* orderTv,
                           const Preference<QString>* orderMobile, const Preference<QString>* orderDesktop)
    : hiddenTv_(hiddenTv), hiddenMobile_(hiddenMobile), hiddenDesktop_(hiddenDesktop), orderTv_(orderTv),
      orderMobile_(orderMobile), orderDesktop_(orderDesktop)
{
}

const ButtonLayout& ButtonLayout::detailButtonLayout()
{
    using U = UserPreferences;
    static const ButtonLayout l(U::hiddenDetailButtonsTv(), U::hiddenDetailButtonsMobile(), U::hiddenDetailButtonsDesktop(),
                                &U::detailButtonOrderTv(), &U::detailButtonOrderMobile(), &U::detailButtonOrderDesktop());
    return l;
}

const ButtonLayout& ButtonLayout::osdButtonLayout()
{
    using U = UserPreferences;
    static const ButtonLayout l(U::hiddenOsdButtonsTv(), U::hiddenOsdButtonsMobile(), U::hiddenOsdButtonsDesktop(),
                                &U::osdButtonOrderTv(), &U::osdButtonOrderMobile(), &U::osdButtonOrderDesktop());
    return l;
}

const ButtonLayout& ButtonLayout::detailMetadataLayout()
{
    using U = UserPreferences;
    static const ButtonLayout l(U::hiddenDetailMetadataTv(), U::hiddenDetailMetadataMobile(),
                                U::hiddenDetailMetadataDesktop(), &U::detailMetadataOrderTv(),
                                &U::detailMetadataOrderMobile(), &U::detailMetadataOrderDesktop());
    return l;
}

const ButtonLayout& ButtonLayout::detailSectionLayout()
{
    using U = UserPreferences;
    static const ButtonLayout l(U::hiddenDetailSectionsTv(), U::hiddenDetailSectionsMobile(),
                                U::hiddenDetailSectionsDesktop());
    return l;
}

const Preference<QString>& ButtonLayout::hiddenPreference() const
{
    const FormFactor f = processFormFactor();
    return f.tv ? hiddenTv_ : f.phone ? hiddenMobile_ : hiddenDesktop_;
}

const Preference<QString>& ButtonLayout::orderPreference() const
{
    const FormFactor f = processFormFactor();
    return f.tv ? *orderTv_ : f.phone ? *orderMobile_ : *orderDesktop_;
}

QStringList ButtonLayout::splitIds(const QString& text) { return text.split(QLatin1Char(','), Qt::SkipEmptyParts); }

QSet<QString> ButtonLayout::hidden(const UserPreferences& preferences) const
{
    const QStringList ids = splitIds(preferences.get(hiddenPreference()));
    return QSet<QString>(ids.begin(), ids.end());
}

std::vector<int> ButtonLayout::orderedPositions(const UserPreferences& preferences, const QStringList& ids) const
{
    std::vector<int> perm(static_cast<std::size_t>(ids.size()));
    for (int i = 0; i < ids.size(); ++i)
        perm[static_cast<std::size_t>(i)] = i;
    if (!hasOrder())
        return perm;
    const QStringList stored = splitIds(preferences.get(orderPreference()));
    if (stored.isEmpty())
        return perm;
    std::map<QString, int> position;
    for (int i = 0; i < stored.size(); ++i)
        position[stored[i]] = i; // the last occurrence counts
    std::vector<int> rank(perm.size());
    int carried = -1;
    for (int i = 0; i < ids.size(); ++i) {
        if (auto it = position.find(ids[i]); it != position.end())
            carried = it->second;
        rank[static_cast<std::size_t>(i)] = carried;
    }
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        return rank[static_cast<std::size_t>(a)] < rank[static_cast<std::size_t>(b)];
    });
    return perm;
}

// ---- detail buttons ----

namespace {
struct ButtonInfo {
    const char* id;
    const char* key;
    const char* english;
    bool hideable;
    bool seerrOnly;
};
const ButtonInfo kDetailButtons[] = {
    {"seerrRequest", "request", "Request", true, true},
    {"seerrRequest4k", "request4k", "Request 4K", true, false},
    {"shuffle", "shuffle", "Shuffle", true, false},
    {"restart", "restart", "Restart", false, false},
    {"audio", "audio", "Audio", true, false},
    {"subtitles", "subtitles", "Subtitles", true, false},
    {"version", "version", "Version", true, false},
    {"cast", "cast", "Cast", true, false},
    {"trailer", "trailer", "Trailer", true, true},
    {"watchWithGroup", "watchWithGroup", "Watch with group", true, false},
    {"watched", "watched", "Watched", true, false},
    {"favorite", "favorite", "Favorite", true, false},
    {"personalRating", "rate", "Rate", true, false},
    {"playlist", "addToPlaylist", "Add to Playlist", true, false},
    {"tarselReport", "tarselReportProblem", "Report a problem", true, false},
    {"download", "download", "Download", true, false},
    {"deleteFiles", "deleteDownloadedFiles", "Delete Downloaded Files", true, false},
    {"goToSeries", "goToSeries", "Go to Series", true, false},
    {"seerrWatchlist", "watchlist", "Watchlist", true, true},
    {"seerrReportIssue", "reportIssue", "Report Issue", true, true},
    {"seerrManage", "manageRequests", "Manage Requests", true, true},
    {"keepAsComplete", "keepAsComplete", "Keep as Complete", true, false},
    {"admin", "admin", "Admin", true, false},
};

struct OsdInfo {
    const char* id;
    const char* key;
    const char* english;
};
const OsdInfo kOsdButtons[] = {
    {"syncPlay", "syncPlay", "SyncPlay"},
    {"favorite", "favorite", "Favorite"},
    {"speed", "playerTooltipPlaybackSpeed", "Playback speed"},
    {"chapters", "chapters", "Chapters"},
    {"episodes", "episodes", "Episodes"},
    {"subtitles", "subtitles", "Subtitles"},
    {"audio", "audio", "Audio"},
    {"castAndCrew", "castAndCrew", "Cast & Crew"},
    {"cast", "cast", "Cast"},
    {"castControls", "playerTooltipCastControls", "Cast controls"},
    {"volume", "volume", "Volume"},
    {"quality", "playerTooltipPlaybackQuality", "Bitrate"},
    {"zoom", "playerZoomMode", "Player Zoom Mode"},
    {"orientation", "orientationLock", "Orientation Lock"},
    {"info", "playbackInformation", "Playback Information"},
    {"fullscreen", "fullscreen", "Fullscreen"},
    {"floatOnTop", "playerTooltipFloatOnTop", "Float on top"},
};

LayoutLabel label(const char* key, const char* english)
{
    return LayoutLabel{QString::fromLatin1(key), QString::fromUtf8(english)};
}
const LayoutLabel kSyncPlaySubtitle{QStringLiteral("buttonShownInSyncPlayGroup"),
                                    QStringLiteral("Only shows while you're in a SyncPlay group")};
} // namespace

std::vector<DetailButton> allDetailButtons()
{
    std::vector<DetailButton> out;
    for (int i = 0; i < 23; ++i)
        out.push_back(static_cast<DetailButton>(i));
    return out;
}
QString detailButtonId(DetailButton b) { return QString::fromLatin1(kDetailButtons[static_cast<int>(b)].id); }
LayoutLabel detailButtonLabel(DetailButton b)
{
    const auto& i = kDetailButtons[static_cast<int>(b)];
    return label(i.key, i.english);
}
std::optional<LayoutLabel> detailButtonSubtitle(DetailButton b)
{
    return b == DetailButton::watchWithGroup ? std::optional<LayoutLabel>(kSyncPlaySubtitle) : std::nullopt;
}
bool detailButtonHideable(DetailButton b) { return kDetailButtons[static_cast<int>(b)].hideable; }
bool detailButtonAvailableInSeerrOnly(DetailButton b) { return kDetailButtons[static_cast<int>(b)].seerrOnly; }

const std::vector<DetailButton>& detailButtonKidsModeOrder()
{
    static const std::vector<DetailButton> order = {DetailButton::restart, DetailButton::shuffle, DetailButton::favorite};
    return order;
}

bool detailButtonIsOffered(DetailButton b, const LayoutOfferContext& context)
{
    using B = DetailButton;
    if (callOfferHook(context.kidsModeEnabled))
        return b == B::restart || b == B::shuffle || b == B::favorite;
    const bool tv = processFormFactor().tv;
    switch (b) {
    case B::cast:
    case B::download:
    case B::deleteFiles:
        return !tv;
    case B::seerrRequest:
    case B::seerrRequest4k:
    case B::seerrWatchlist:
    case B::seerrReportIssue:
    case B::seerrManage:
        return callOfferHook(context.seerrAvailable);
    case B::watchWithGroup:
        return callOfferHook(context.syncPlayAvailable);
    case B::keepAsComplete:
        return callOfferHook(context.incompleteRecordingsSupported) && callOfferHook(context.canManageLiveTv);
    default:
        return true;
    }
}

std::vector<OsdButton> allOsdButtons()
{
    std::vector<OsdButton> out;
    for (int i = 0; i < 17; ++i)
        out.push_back(static_cast<OsdButton>(i));
    return out;
}
QString osdButtonId(OsdButton b) { return QString::fromLatin1(kOsdButtons[static_cast<int>(b)].id); }
LayoutLabel osdButtonLabel(OsdButton b)
{
    const auto& i = kOsdButtons[static_cast<int>(b)];
    return label(i.key, i.english);
}

bool osdButtonIsOffered(OsdButton b)
{
    const FormFactor f = processFormFactor();
    const bool desktop = !f.tv && !f.phone;
    switch (b) {
    case OsdButton::cast: return !f.tv;
    case OsdButton::castControls:
    case OsdButton::orientation: return false;
    case OsdButton::volume:
    case OsdButton::fullscreen:
    case OsdButton::floatOnTop: return desktop;
    default: return true;
    }
}

// ---- metadata items ----

namespace {
struct MetaInfo {
    const char* id;
    const char* key;
    const char* english;
    const char* subtitle;
};
const MetaInfo kMeta[] = {
    {"year", "detailMetadataYear", "Release Year", nullptr},
    {"parentalRating", "detailMetadataParentalRating", "Parental Rating", nullptr},
    {"runtimeAndSeasons", "detailMetadataRuntimeAndSeasons", "Runtime & Seasons", nullptr},
    {"status", "detailMetadataStatus", "Series Status", "Shows whether the series is continuing, ended, or returning"},
    {"genres", "detailMetadataGenres", "Genres", nullptr},
    {"seerrAvailability", "detailMetadataSeerrAvailability", "Seerr Availability",
     "Shows request and media availability status from Seerr"},
    {"upcomingEpisodeDate", "detailMetadataUpcomingEpisodeDate", "Upcoming Episodes",
     "Uses Sonarr and TMDB to show upcoming release dates"},
};
} // namespace

std::vector<DetailMetadataItem> allDetailMetadataItems()
{
    std::vector<DetailMetadataItem> out;
    for (int i = 0; i < 7; ++i)
        out.push_back(static_cast<DetailMetadataItem>(i));
    return out;
}
QString detailMetadataItemId(DetailMetadataItem item) { return QString::fromLatin1(kMeta[static_cast<int>(item)].id); }
LayoutLabel detailMetadataItemLabel(DetailMetadataItem item)
{
    const auto& i = kMeta[static_cast<int>(item)];
    return label(i.key, i.english);
}
std::optional<LayoutLabel> detailMetadataItemSubtitle(DetailMetadataItem item)
{
    const auto& i = kMeta[static_cast<int>(item)];
    if (!i.subtitle)
        return std::nullopt;
    return LayoutLabel{QString::fromLatin1(i.key) + QStringLiteral("Subtitle"), QString::fromUtf8(i.subtitle)};
}
bool detailMetadataItemIsOffered(DetailMetadataItem item, const LayoutOfferContext& context)
{
    return item != DetailMetadataItem::seerrAvailability || callOfferHook(context.seerrAvailable);
}

// ---- detail sections ----

namespace {
using St = DetailScreenStyle;
using G = DetailSectionGroup;
constexpr unsigned bit(St s) { return 1u << static_cast<unsigned>(s); }
constexpr unsigned kAll = 0x1F;
constexpr unsigned kCMSN = bit(St::classic) | bit(St::modern) | bit(St::spotlight) | bit(St::nouveau);
constexpr unsigned kCMS = bit(St::classic) | bit(St::modern) | bit(St::spotlight);
struct SectionInfo {
    const char* id;
    G group;
    const char* english;
    const char* subtitle;
    unsigned layouts;
};
const SectionInfo kSections[] = {
    {"logo", G::header, "Logo", "Shows the title as text when off", kAll},
    {"tagline", G::header, "Tagline", nullptr, kCMS},
    {"poster", G::header, "Poster", nullptr, bit(St::classic)},
    {"versionBadge", G::header, "Version badge", nullptr, bit(St::modern) | bit(St::spotlight)},
    {"upNext", G::header, "Next Up", nullptr, bit(St::classic) | bit(St::modern)},
    {"lyrics", G::header, "Lyrics", nullptr, bit(St::classic)},
    {"cast", G::sections, "Cast", "Also on collection pages", kCMSN},
    {"crew", G::sections, "Directors & writers", nullptr, kCMSN},
    {"studios", G::sections, "Studios", nullptr, kCMSN},
    {"chapters", G::sections, "Chapters", nullptr, kCMSN},
    {"extras", G::sections, "Extras", nullptr, kAll},
    {"collections", G::sections, "Collections", nullptr, kCMSN},
    {"moreLikeThis", G::sections, "More Like This", "Also similar albums and artists", kCMSN},
    {"reviews", G::sections, "Reviews", nullptr, kCMSN},
    {"moreEpisodes", G::sections, "More episodes", "On episode pages", kCMS},
    {"mediaInfo", G::sections, "Media info", "File, streams and Direct Play check",
     bit(St::modern) | bit(St::nouveau) | bit(St::spotlight)},
    {"seerrGenresTags", G::seerr, "Genres & tags", nullptr, kCMSN},
    {"seerrStats", G::seerr, "Stats", nullptr, kCMSN},
    {"seerrStreaming", G::seerr, "Streaming services", nullptr, kCMSN},
    {"seerrRecommendations", G::seerr, "Recommendations", nullptr, kCMSN},
    {"seerrSimilar", G::seerr, "Similar titles", nullptr, kCMSN},
    {"seerrCollection", G::seerr, "Collection banner", nullptr, kCMS},
    {"seerrPersonAppearances", G::seerr, "Appearances", "On person pages", kCMSN},
    {"seerrPersonCrew", G::seerr, "Crew credits", "On person pages", kCMSN},
    {"biography", G::person, "Biography", nullptr, kCMSN},
    {"birthplace", G::person, "Birthplace", nullptr, bit(St::classic) | bit(St::modern) | bit(St::nouveau)},
    {"personLinks", G::person, "Links", "IMDb, TMDB and social media", kCMSN},
    {"guestAppearances", G::person, "Guest appearances", nullptr, bit(St::classic) | bit(St::nouveau)},
    {"musicVideos", G::person, "Music videos", nullptr, bit(St::classic) | bit(St::nouveau)},
    {"playlistOrder", G::collection, "Playlist order", nullptr, bit(St::modern) | bit(St::spotlight) | bit(St::nouveau)},
    {"bookGenres", G::other, "Book genres", nullptr, bit(St::classic)},
    {"photoExif", G::other, "Photo details", nullptr, bit(St::classic)},
};
constexpr int kSectionCount = 32;

QString sectionLabelKey(DetailSection s)
{
    if (s == DetailSection::collections)
        return QStringLiteral("collections");
    QString id = QString::fromLatin1(kSections[static_cast<int>(s)].id);
    id[0] = id[0].toUpper();
    return QStringLiteral("detailSection") + id;
}
} // namespace

std::vector<DetailSection> allDetailSections()
{
    std::vector<DetailSection> out;
    for (int i = 0; i < kSectionCount; ++i)
        out.push_back(static_cast<DetailSection>(i));
    return out;
}
QString detailSectionId(DetailSection s) { return QString::fromLatin1(kSections[static_cast<int>(s)].id); }
DetailSectionGroup detailSectionGroup(DetailSection s) { return kSections[static_cast<int>(s)].group; }
LayoutLabel detailSectionLabel(DetailSection s)
{
    return LayoutLabel{sectionLabelKey(s), QString::fromUtf8(kSections[static_cast<int>(s)].english)};
}
std::optional<LayoutLabel> detailSectionSubtitle(DetailSection s)
{
    const auto& i = kSections[static_cast<int>(s)];
    if (!i.subtitle)
        return std::nullopt;
    const bool personPage = s == DetailSection::seerrPersonAppearances || s == DetailSection::seerrPersonCrew;
    return LayoutLabel{personPage ? QStringLiteral("detailSectionPersonPagesSubtitle") : sectionLabelKey(s) + QStringLiteral("Subtitle"),
                       QString::fromUtf8(i.subtitle)};
}
bool detailSectionIsOffered(DetailSection s, const LayoutOfferContext& context)
{
    if (s == DetailSection::personLinks)
        return !processFormFactor().tv;
    if (s == DetailSection::reviews)
        return callOfferHook(context.pluginAvailable) && callOfferHook(context.tmdbReviewsSupported);
    if (detailSectionGroup(s) == DetailSectionGroup::seerr)
        return callOfferHook(context.seerrAvailable);
    return true;
}
bool detailSectionIsAvailableIn(DetailSection s, DetailScreenStyle style)
{
    const unsigned layouts = kSections[static_cast<int>(s)].layouts;
    if (layouts & bit(style))
        return true;
    return style == St::minimalist && (layouts & bit(St::spotlight));
}

DetailSectionVisibility DetailSectionVisibility::of(const UserPreferences& preferences)
{
    return DetailSectionVisibility(ButtonLayout::detailSectionLayout().hidden(preferences));
}

size_t qHash(const DetailSectionVisibility& visibility, size_t seed)
{
    return qHashRangeCommutative(visibility.hidden().begin(), visibility.hidden().end(), seed);
}

} // namespace orvane
