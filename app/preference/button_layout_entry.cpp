#include "button_layout_entry.h"

namespace orvane {

QString detailButtonIcon(DetailButton button)
{
    using B = DetailButton;
    switch (button) {
    case B::seerrRequest:
    case B::seerrRequest4k: return QStringLiteral("add");
    case B::shuffle: return QStringLiteral("shuffle");
    case B::restart: return QStringLiteral("restart_alt");
    case B::audio: return QStringLiteral("audiotrack");
    case B::subtitles: return QStringLiteral("subtitles");
    case B::version: return QStringLiteral("video_file");
    case B::cast: return QStringLiteral("cast");
    case B::trailer: return QStringLiteral("movie");
    case B::watchWithGroup: return QStringLiteral("group");
    case B::watched: return QStringLiteral("check_circle");
    case B::favorite: return QStringLiteral("favorite_border");
    case B::personalRating: return QStringLiteral("star_border");
    case B::playlist: return QStringLiteral("playlist_add");
    case B::tarselReport:
    case B::seerrReportIssue: return QStringLiteral("report_problem");
    case B::download: return QStringLiteral("download_for_offline");
    case B::deleteFiles: return QStringLiteral("delete_outline");
    case B::goToSeries: return QStringLiteral("tv");
    case B::seerrWatchlist: return QStringLiteral("bookmark_border");
    case B::seerrManage: return QStringLiteral("rule");
    case B::keepAsComplete: return QStringLiteral("task_alt");
    case B::admin: return QStringLiteral("settings");
    }
    return {};
}

QString osdButtonIcon(OsdButton button)
{
    using B = OsdButton;
    switch (button) {
    case B::syncPlay: return QStringLiteral("groups");
    case B::favorite: return QStringLiteral("favorite_border");
    case B::speed: return QStringLiteral("speed");
    case B::chapters: return QStringLiteral("bookmarks");
    case B::episodes: return QStringLiteral("video_library");
    case B::subtitles: return QStringLiteral("subtitles");
    case B::audio: return QStringLiteral("audiotrack");
    case B::castAndCrew: return QStringLiteral("people");
    case B::cast: return QStringLiteral("cast");
    case B::castControls: return QStringLiteral("cast_connected");
    case B::volume: return QStringLiteral("volume_up");
    case B::quality: return QStringLiteral("high_quality");
    case B::zoom: return QStringLiteral("aspect_ratio");
    case B::orientation: return QStringLiteral("screen_rotation");
    case B::info: return QStringLiteral("info_outline");
    case B::fullscreen: return QStringLiteral("fullscreen");
    case B::floatOnTop: return QStringLiteral("picture_in_picture");
    }
    return {};
}

QString detailMetadataItemIcon(DetailMetadataItem item)
{
    using M = DetailMetadataItem;
    switch (item) {
    case M::year: return QStringLiteral("calendar_today");
    case M::parentalRating: return QStringLiteral("family_restroom");
    case M::runtimeAndSeasons: return QStringLiteral("schedule");
    case M::status: return QStringLiteral("live_tv");
    case M::genres: return QStringLiteral("category");
    case M::seerrAvailability: return QStringLiteral("cloud_done");
    case M::upcomingEpisodeDate: return QStringLiteral("event");
    }
    return {};
}

QString detailSectionIcon(DetailSection section)
{
    using S = DetailSection;
    switch (section) {
    case S::logo: return QStringLiteral("title");
    case S::tagline: return QStringLiteral("format_quote");
    case S::poster: return QStringLiteral("image");
    case S::versionBadge: return QStringLiteral("layers");
    case S::upNext: return QStringLiteral("skip_next");
    case S::lyrics: return QStringLiteral("lyrics");
    case S::cast: return QStringLiteral("people");
    case S::crew: return QStringLiteral("engineering");
    case S::studios: return QStringLiteral("business");
    case S::chapters: return QStringLiteral("bookmarks");
    case S::extras: return QStringLiteral("video_library");
    case S::collections: return QStringLiteral("collections");
    case S::moreLikeThis: return QStringLiteral("recommend");
    case S::reviews: return QStringLiteral("rate_review");
    case S::moreEpisodes: return QStringLiteral("playlist_play");
    case S::mediaInfo: return QStringLiteral("info_outline");
    case S::seerrGenresTags: return QStringLiteral("label");
    case S::seerrStats: return QStringLiteral("bar_chart");
    case S::seerrStreaming: return QStringLiteral("stream");
    case S::seerrRecommendations: return QStringLiteral("thumb_up");
    case S::seerrSimilar: return QStringLiteral("compare");
    case S::seerrCollection: return QStringLiteral("collections_bookmark");
    case S::seerrPersonAppearances: return QStringLiteral("theaters");
    case S::seerrPersonCrew: return QStringLiteral("construction");
    case S::biography: return QStringLiteral("person");
    case S::birthplace: return QStringLiteral("place");
    case S::personLinks: return QStringLiteral("link");
    case S::guestAppearances: return QStringLiteral("tv");
    case S::musicVideos: return QStringLiteral("music_video");
    case S::playlistOrder: return QStringLiteral("format_list_numbered");
    case S::bookGenres: return QStringLiteral("menu_book");
    case S::photoExif: return QStringLiteral("photo_camera");
    }
    return {};
}

namespace {

QString textOf(const LayoutLabel& label, const LayoutLabelText& text)
{
    return text ? text(label) : label.english;
}

std::optional<QString> textOf(const std::optional<LayoutLabel>& label, const LayoutLabelText& text)
{
    if (!label)
        return std::nullopt;
    return textOf(*label, text);
}

template <typename Item, typename Describe>
std::vector<ButtonLayoutEntry> entriesOf(const std::vector<Item>& items, Describe describe)
{
    std::vector<ButtonLayoutEntry> out;
    out.reserve(items.size());
    for (const Item& item : items)
        out.push_back(describe(item));
    return out;
}

} // namespace

std::vector<ButtonLayoutEntry> detailButtonEntries(const std::vector<DetailButton>& buttons, const LayoutLabelText& text)
{
    return entriesOf(buttons, [&](DetailButton b) {
        return ButtonLayoutEntry{detailButtonId(b), textOf(detailButtonLabel(b), text),
                                 textOf(detailButtonSubtitle(b), text), detailButtonIcon(b), detailButtonHideable(b)};
    });
}

std::vector<ButtonLayoutEntry> osdButtonEntries(const std::vector<OsdButton>& buttons, const LayoutLabelText& text)
{
    return entriesOf(buttons, [&](OsdButton b) {
        return ButtonLayoutEntry{osdButtonId(b), textOf(osdButtonLabel(b), text), std::nullopt, osdButtonIcon(b), true};
    });
}

std::vector<ButtonLayoutEntry> detailMetadataEntries(const std::vector<DetailMetadataItem>& items, const LayoutLabelText& text)
{
    return entriesOf(items, [&](DetailMetadataItem m) {
        return ButtonLayoutEntry{detailMetadataItemId(m), textOf(detailMetadataItemLabel(m), text),
                                 textOf(detailMetadataItemSubtitle(m), text), detailMetadataItemIcon(m), true};
    });
}

std::vector<ButtonLayoutEntry> detailSectionEntries(const std::vector<DetailSection>& sections, const LayoutLabelText& text)
{
    return entriesOf(sections, [&](DetailSection s) {
        return ButtonLayoutEntry{detailSectionId(s), textOf(detailSectionLabel(s), text),
                                 textOf(detailSectionSubtitle(s), text), detailSectionIcon(s), true};
    });
}

} // namespace orvane
