#pragma once
// Per-library browse settings (sort, image type, filters, folder view, scroll direction,
// grouping) built from a library id, and the sort fields offered per kind of library.
// The keys are the prefix followed directly by the library id and are device-wide.
#include "app/preference_constants/preference_constants.h"

#include <vector>

namespace orvane {

// The server's sort text of a field ("DateCreated,SortName").
QString librarySortByItemsApiValue(LibrarySortBy value);
QString librarySortByDisplayName(LibrarySortBy value);
// Fields that are not sort options of the server's items query.
bool librarySortByIsClientOnly(LibrarySortBy value);
// The members that are not client-only, in declaration order.
std::vector<LibrarySortBy> librarySortByItemsApiValues();

struct LibrarySortOptionsInput {
    bool isBooks = false;
    bool isFolderView = false;
    bool isMovieOrSeries = false;
    bool isMusic = false;
    bool isSeries = false;
    bool isSongs = false;
    bool serverSupportsMyRating = false;
};
std::vector<LibrarySortBy> librarySortOptionsFor(const LibrarySortOptionsInput& input);

struct LibraryPreferences {
    static EnumPreference<LibrarySortBy> librarySortBy(const QString& libraryId);
    static EnumPreference<SortDirection> librarySortDirection(const QString& libraryId);
    static EnumPreference<ImageType> libraryImageType(const QString& libraryId);
    static Preference<QStringList> librarySubtitleLanguageFilters(const QString& libraryId);
    static Preference<QStringList> libraryAudioLanguageFilters(const QString& libraryId);
    static Preference<QStringList> libraryYearFilters(const QString& libraryId);
    static Preference<QStringList> libraryTagFilters(const QString& libraryId);
    static Preference<QStringList> libraryOfficialRatingFilters(const QString& libraryId);
    static Preference<QStringList> libraryGenreFilters(const QString& libraryId);
    static Preference<QStringList> libraryVideoSourceFilters(const QString& libraryId);
    static Preference<QStringList> libraryVideoQualityFilters(const QString& libraryId);
    static Preference<QStringList> libraryFeatureFilters(const QString& libraryId);
    static Preference<bool> libraryFavoriteFilter(const QString& libraryId);
    static EnumPreference<SeriesStatusFilter> librarySeriesFilter(const QString& libraryId);
    static EnumPreference<LikedStatusFilter> libraryLikedFilter(const QString& libraryId);
    static EnumPreference<PlayedStatusFilter> libraryPlayedFilter(const QString& libraryId);
    static Preference<bool> libraryFolderView(const QString& libraryId);
    static EnumPreference<LibraryScrollDirection> libraryScrollDirection(const QString& libraryId);
    static EnumPreference<LibraryGroupBy> libraryGroupBy(const QString& libraryId);
};

} // namespace orvane
