#pragma once
// MediaBarRepository: the slides of the home media bar. It takes items with backdrops from the
// user's movie and series libraries (or the configured libraries and collections) by the
// source setting (a random page, the latest additions or the latest releases), spreads the
// choice over the libraries, filters and cuts it, and mixes in external list titles.
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "app/preference/home_section_config.h"
#include "orvane_net/json_fields.h"

namespace orvane {

class Clock;
class LibraryScopeService;
class MediaServerClient;
class UserPreferences;

struct MediaBarSlideItem {
    QString id;
    QString serverId;
    QString name;
    std::optional<QString> overview;
    std::optional<QString> backdropUrl;
    std::optional<QString> bannerUrl;
    std::optional<QString> logoUrl;
    std::optional<QString> posterUrl;
    std::optional<QString> officialRating;
    std::optional<int> productionYear;
    QStringList genres;
    std::optional<std::chrono::microseconds> runtime;
    std::optional<double> communityRating;
    std::optional<int> criticRating;
    std::optional<QString> tmdbId;
    QString type = QStringLiteral("Movie");
    std::vector<Json> remoteTrailers;
    std::optional<QDateTime> dateCreated;

    bool isExternal() const { return serverId == QLatin1String("seerr"); }
};

struct MediaBarState {
    enum class Kind { disabled, loading, ready, error };
    Kind kind = Kind::disabled;
    std::vector<MediaBarSlideItem> slides;
    QString error;

    static MediaBarState disabled() { return {}; }
    static MediaBarState ready(std::vector<MediaBarSlideItem> slides) { return {Kind::ready, std::move(slides), {}}; }
    static MediaBarState failed(QString error) { return {Kind::error, {}, std::move(error)}; }
};

// One title of an external list (IMDb and TMDB charts, custom lists).
struct ExternalListItem {
    QString imdbId;
    QString tmdbId;
    QString title;
    QString posterPath;
    QString backdropPath;
    std::optional<int> year;
    QString type; // "Movie" or "Series"
    std::optional<double> rating;
    QString officialRating;
};

// What the server companion offers the media bar: its lists and the TMDB details of a title.
struct MediaBarExternalSource {
    std::function<bool()> pluginAvailable;
    std::function<bool()> tmdbAvailable;
    std::function<bool()> tmdbDetailsSupported;
    // The list of a catalogue entry: cached for up to 24 hours, else fetched.
    std::function<QCoro::Task<std::vector<ExternalListItem>>(HomeSectionConfig entry)> loadList;
    // {backdropPath, logoPath, overview, genres, runTimeTicks, rating, trailerUrl}, or none.
    std::function<QCoro::Task<std::optional<Json>>(QString imdbId, QString tmdbId, QString mediaKind)> titleDetails;
    std::function<std::vector<HomeSectionConfig>()> homeSections;
};

// The external lists a media bar can show, by key (the built-in ones keyed by their section
// type's serialised name; configured custom sections replace a built-in of the same key).
std::map<QString, HomeSectionConfig> mediaBarExternalLists(const std::vector<HomeSectionConfig>& homeSections,
                                                           bool tmdbAvailable);
// Whether a user view can feed the bar.
bool supportsMediaBarLibrary(const Json& view, const QStringList& allowedCollectionTypes);

struct MediaBarSettings {
    // The TMDB image service; images are "<address>/t/p/w<width><path>".
    QString tmdbImageBaseUrl = QStringLiteral("https://image.tmdb.org");
};

class MediaBarRepository {
public:
    static constexpr std::chrono::milliseconds kViewsTimeLimit{4000};
    static constexpr std::chrono::milliseconds kItemsTimeLimit{15000};
    static const QString kSlideFields;
    static const QString kSlideImageTypes; // "Backdrop,Logo,Banner"

    using Settings = MediaBarSettings;

    // The media-bar preferences by key ("mediaBarMode", "mediaBarItemCount", ...), read afresh at
    // every load.
    using PreferenceReader = std::function<QString(const QString& key)>;
    // Reads the signed-in user's preferences (their defaults without a user).
    static PreferenceReader userPreferenceReader(std::function<UserPreferences*()> preferences);

    MediaBarRepository(std::shared_ptr<MediaServerClient> client, PreferenceReader preferences, Clock& clock,
                       MediaBarSettings settings = MediaBarSettings());
    ~MediaBarRepository();

    // Whether this instance is still the registered one (a replaced one answers disabled).
    void setRegistrationCheck(std::function<bool(const MediaBarRepository*)> check) { isCurrent_ = std::move(check); }
    void setLibraryScope(std::function<LibraryScopeService*()> scope) { scope_ = std::move(scope); }
    void setExternalSource(MediaBarExternalSource source) { external_ = std::move(source); }
    void seed(std::uint32_t value) { random_.seed(value); }

    QCoro::Task<MediaBarState> loadItems();

    static QStringList splitCsv(const QString& preference);
    MediaBarSlideItem toSlideItem(const Json& item) const;
    std::optional<QString> tmdbImageUrl(const std::optional<QString>& path, int width) const;
    static QString externalId(const ExternalListItem& item);

    // The parts of a load, open for the view model and tests.
    QCoro::Task<std::vector<Json>> fetchItems(QStringList itemTypes, int limit, std::optional<QString> parentId);
    std::vector<Json> selectItemsWithBackdrops(const std::vector<Json>& items, int count, const QStringList& excluded) const;
    QCoro::Task<std::vector<ExternalListItem>> fetchExternalPool(QStringList keys, QStringList itemTypes);
    QCoro::Task<std::vector<MediaBarSlideItem>> mixInExternal(std::vector<MediaBarSlideItem> slides,
                                                              std::vector<ExternalListItem> pool, int count,
                                                              QStringList excludedGenres);
    QCoro::Task<std::optional<MediaBarSlideItem>> toExternalSlide(ExternalListItem item);

private:
    struct Load;
    bool current() const { return !isCurrent_ || isCurrent_(this); }
    QString pref(const char* key) const;
    std::function<bool(const Json&)> usableFor(const QStringList& excludedGenres) const;
    QCoro::Task<std::vector<Json>> fetchDatedItems(QString sourceType, QStringList itemTypes, int limit,
                                                   std::optional<QString> parentId);
    QCoro::Task<std::vector<Json>> fetchItemsFromFallbackSource(QStringList itemTypes, int limit,
                                                                std::optional<QString> parentId);
    QCoro::Task<std::vector<Json>> fetchItemsFromFirstSeriesOrMoviesLibrary(QStringList itemTypes, int limit,
                                                                            QString contentType);
    QCoro::Task<std::vector<Json>> userViews();

    std::shared_ptr<MediaServerClient> client_;
    PreferenceReader preferences_;
    Clock& clock_;
    Settings settings_;
    std::function<bool(const MediaBarRepository*)> isCurrent_;
    std::function<LibraryScopeService*()> scope_;
    std::optional<MediaBarExternalSource> external_;
    std::mt19937 random_{std::random_device{}()};
};

} // namespace orvane
