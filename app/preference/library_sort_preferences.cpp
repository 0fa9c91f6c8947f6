#include "library_sort_preferences.h"

namespace orvane {
namespace {
struct SortInfo {
    const char* itemsApi;
    const char* displayName;
    bool clientOnly;
};
const SortInfo kSortInfo[] = {
    {"SortName", "Playlist Order", true},
    {"SortName", "Name", false},
    {"DateCreated,SortName", "Date Added", false},
    {"DateLastContentAdded,SortName", "Date Episode Added", false},
    {"PremiereDate,SortName", "Premiere Date", false},
    {"OfficialRating,SortName", "Rating", false},
    {"Runtime,SortName", "Runtime", false},
    {"Random", "Random", false},
    {"CriticRating,SortName", "Critic Rating", false},
    {"CommunityRating,SortName", "Community Rating", false},
    {"SortName", "My Rating", true},
    {"DatePlayed,SortName", "Last Played", false},
    {"PlayCount,SortName", "Play Count", false},
    {"AlbumArtist,Album,SortName", "Album Artist", false},
    {"Album,SortName", "Album", false},
    {"Artist,Album,SortName", "Artist", false},
    {"IndexNumber,SortName", "Number", false},
    {"Genre,SortName", "Genre", false},
    {"IsFolder,SortName", "Folders First", false},
};

QString key(const char* prefix, const QString& libraryId) { return QString::fromLatin1(prefix) + libraryId; }
} // namespace

QString librarySortByItemsApiValue(LibrarySortBy v) { return QString::fromLatin1(kSortInfo[static_cast<int>(v)].itemsApi); }
QString librarySortByDisplayName(LibrarySortBy v) { return QString::fromLatin1(kSortInfo[static_cast<int>(v)].displayName); }
bool librarySortByIsClientOnly(LibrarySortBy v) { return kSortInfo[static_cast<int>(v)].clientOnly; }

std::vector<LibrarySortBy> librarySortByItemsApiValues()
{
    std::vector<LibrarySortBy> out;
    for (LibrarySortBy v : allEnumValues<LibrarySortBy>()) {
        if (!librarySortByIsClientOnly(v))
            out.push_back(v);
    }
    return out;
}

std::vector<LibrarySortBy> librarySortOptionsFor(const LibrarySortOptionsInput& in)
{
    using S = LibrarySortBy;
    if (in.isFolderView)
        return {S::name, S::dateAdded, S::premiereDate, S::rating, S::datePlayed, S::playCount,
                S::criticRating, S::communityRating, S::runtime, S::random, S::foldersFirst};
    if (in.isSongs)
        return {S::name, S::dateAdded, S::albumArtist, S::album, S::artist, S::trackNumber,
                S::premiereDate, S::datePlayed, S::playCount, S::runtime, S::random};
    std::vector<S> out;
    if (in.serverSupportsMyRating)
        out.push_back(S::myRating);
    out.push_back(S::name);
    out.push_back(S::dateAdded);
    if (in.isSeries)
        out.push_back(S::dateEpisodeAdded);
    out.push_back(S::premiereDate);
    if (!in.isMovieOrSeries && !in.isMusic)
        out.push_back(S::rating);
    out.push_back(S::datePlayed);
    if (!in.isMusic)
        out.push_back(S::playCount);
    if (in.isBooks)
        out.push_back(S::trackNumber);
    if (!in.isMusic) {
        out.push_back(S::criticRating);
        out.push_back(S::communityRating);
    }
    if (in.isMusic) {
        out.push_back(S::albumArtist);
        out.push_back(S::album);
        out.push_back(S::genre);
    }
    out.push_back(S::runtime);
    out.push_back(S::random);
    return out;
}

EnumPreference<LibrarySortBy> LibraryPreferences::librarySortBy(const QString& id)
{
    return {key("library_sort_by_", id), LibrarySortBy::name};
}
EnumPreference<SortDirection> LibraryPreferences::librarySortDirection(const QString& id)
{
    return {key("library_sort_dir_", id), SortDirection::ascending};
}
EnumPreference<ImageType> LibraryPreferences::libraryImageType(const QString& id)
{
    return {key("library_image_type_", id), ImageType::poster};
}
Preference<QStringList> LibraryPreferences::librarySubtitleLanguageFilters(const QString& id)
{
    return {key("library_subtitle_language_filters_", id), {}};
}
Preference<QStringList> LibraryPreferences::libraryAudioLanguageFilters(const QString& id)
{
    return {key("library_audio_language_filters_", id), {}};
}
Preference<QStringList> LibraryPreferences::libraryYearFilters(const QString& id) { return {key("library_year_filters_", id), {}}; }
Preference<QStringList> LibraryPreferences::libraryTagFilters(const QString& id) { return {key("library_tag_filters_", id), {}}; }
Preference<QStringList> LibraryPreferences::libraryOfficialRatingFilters(const QString& id)
{
    return {key("library_official_rating_filters_", id), {}};
}
Preference<QStringList> LibraryPreferences::libraryGenreFilters(const QString& id) { return {key("library_genre_filters_", id), {}}; }
Preference<QStringList> LibraryPreferences::libraryVideoSourceFilters(const QString& id)
{
    return {key("library_video_source_filters_", id), {}};
}
Preference<QStringList> LibraryPreferences::libraryVideoQualityFilters(const QString& id)
{
    return {key("library_video_quality_filters_", id), {}};
}
Preference<QStringList> LibraryPreferences::libraryFeatureFilters(const QString& id)
{
    return {key("library_feature_filters_", id), {}};
}
Preference<bool> LibraryPreferences::libraryFavoriteFilter(const QString& id) { return {key("library_fav_filter_", id), false}; }
EnumPreference<SeriesStatusFilter> LibraryPreferences::librarySeriesFilter(const QString& id)
{
    return {key("library_series_filter_", id), SeriesStatusFilter::all};
}
EnumPreference<LikedStatusFilter> LibraryPreferences::libraryLikedFilter(const QString& id)
{
    return {key("library_liked_filter_", id), LikedStatusFilter::all};
}
EnumPreference<PlayedStatusFilter> LibraryPreferences::libraryPlayedFilter(const QString& id)
{
    return {key("library_played_filter_", id), PlayedStatusFilter::all};
}
Preference<bool> LibraryPreferences::libraryFolderView(const QString& id) { return {key("library_folder_view_", id), false}; }
EnumPreference<LibraryScrollDirection> LibraryPreferences::libraryScrollDirection(const QString& id)
{
    return {key("library_scroll_dir_", id), LibraryScrollDirection::vertical};
}
EnumPreference<LibraryGroupBy> LibraryPreferences::libraryGroupBy(const QString& id)
{
    return {key("library_group_by_", id), LibraryGroupBy::none};
}

} // namespace orvane
