#include "app/data/repositories/media_bar_repository.h"

#include "app/data/models/aggregated_item.h"
#include "app/data/models/item_fields.h"
#include "app/data/services/library_scope_service.h"
#include "app/data/utils/blocked_ratings.h"
#include "app/data/utils/bounded_concurrency.h"
#include "app/data/utils/task_helpers.h"
#include "app/preference/user_preferences.h"
#include "orvane_net/http_error.h"
#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QSet>

#include <algorithm>

namespace orvane {

namespace {

const QString kNoBackdrops = QStringLiteral("No items with backdrop images found");

QString text(const Json& map, const char* key)
{
    return itemfields::lenientText(map, key).value_or(QString());
}

std::optional<QString> optText(const Json& map, const char* key)
{
    return itemfields::lenientText(map, key);
}

QString lowerTrimmed(const Json& map, const char* key) { return text(map, key).trimmed().toLower(); }

std::vector<Json> itemsOf(const Json& answer)
{
    std::vector<Json> out;
    if (!answer.is_object() || !answer.contains("Items") || !answer["Items"].is_array())
        return out;
    for (const auto& entry : answer["Items"])
        if (entry.is_object())
            out.push_back(entry);
    return out;
}

// The HTTP status of a failure, 0 for other failures, -1 for a time-out.
int statusOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        return e.status().value_or(0);
    } catch (const TimeLimitError&) {
        return -1;
    } catch (...) {
        return 0;
    }
}

QStringList genresOf(const Json& map)
{
    QStringList out;
    if (!map.is_object() || !map.contains("Genres") || !map["Genres"].is_array())
        return out;
    for (const auto& g : map["Genres"])
        if (g.is_string())
            out << QString::fromStdString(g.get<std::string>());
    return out;
}

QString imageTag(const Json& item, const char* kind)
{
    if (!item.contains("ImageTags") || !item["ImageTags"].is_object())
        return {};
    return text(item["ImageTags"], kind);
}

} // namespace

const QString MediaBarRepository::kSlideFields = QStringLiteral(
    "Type,Genres,OfficialRating,CommunityRating,CriticRating,RunTimeTicks,ProductionYear,ImageTags,BackdropImageTags,"
    "Overview,ProviderIds,DateCreated");
const QString MediaBarRepository::kSlideImageTypes = QStringLiteral("Backdrop,Logo,Banner");

std::map<QString, HomeSectionConfig> mediaBarExternalLists(const std::vector<HomeSectionConfig>& homeSections,
                                                           bool tmdbAvailable)
{
    std::map<QString, HomeSectionConfig> out;
    auto add = [&](HomeSectionType type, const char* source, const QString& listType) {
        const QString key = serializedName(type);
        Json data = {{"source", source}, {"type", listType.toStdString()}};
        out[key] = HomeSectionConfig::pluginDynamic(HomeSectionPluginSource::custom, QStringLiteral("seerr"), key,
                                                    QString::fromStdString(data.dump()), key);
    };
    for (auto type : {HomeSectionType::imdbTop250Movies, HomeSectionType::imdbTop250TvShows,
                      HomeSectionType::imdbMostPopularMovies, HomeSectionType::imdbMostPopularTvShows,
                      HomeSectionType::imdbLowestRatedMovies, HomeSectionType::imdbTopEnglishMovies})
        add(type, "imdb", serializedName(type));
    if (tmdbAvailable) {
        const std::pair<HomeSectionType, const char*> charts[] = {
            {HomeSectionType::tmdbPopularMovies, "movie/popular"},
            {HomeSectionType::tmdbTopRatedMovies, "movie/top_rated"},
            {HomeSectionType::tmdbNowPlayingMovies, "movie/now_playing"},
            {HomeSectionType::tmdbUpcomingMovies, "movie/upcoming"},
            {HomeSectionType::tmdbPopularTv, "tv/popular"},
            {HomeSectionType::tmdbTopRatedTv, "tv/top_rated"},
            {HomeSectionType::tmdbAiringTodayTv, "tv/airing_today"},
            {HomeSectionType::tmdbOnTheAirTv, "tv/on_the_air"},
            {HomeSectionType::tmdbTrendingMovieDaily, "trending/movie/day"},
            {HomeSectionType::tmdbTrendingMovieWeekly, "trending/movie/week"},
            {HomeSectionType::tmdbTrendingTvDaily, "trending/tv/day"},
            {HomeSectionType::tmdbTrendingTvWeekly, "trending/tv/week"},
            {HomeSectionType::tmdbTrendingAllWeekly, "trending/all/week"},
        };
        for (const auto& [type, path] : charts)
            add(type, "tmdb_chart", QString::fromLatin1(path));
    }
    for (const auto& section : homeSections)
        if (section.kind == HomeSectionKind::pluginDynamic && section.pluginSource == HomeSectionPluginSource::custom &&
            section.pluginSection && !section.pluginSection->isEmpty())
            out[*section.pluginSection] = section;
    return out;
}

bool supportsMediaBarLibrary(const Json& view, const QStringList& allowedCollectionTypes)
{
    const QString name = lowerTrimmed(view, "Name");
    if (name == QLatin1String("folders") || name == QLatin1String("recordings"))
        return false;
    const QString type = lowerTrimmed(view, "CollectionType");
    if (type.isEmpty() || type == QLatin1String("mixed") || type == QLatin1String("unknown"))
        return true;
    return allowedCollectionTypes.contains(type);
}

MediaBarRepository::MediaBarRepository(std::shared_ptr<MediaServerClient> client, PreferenceReader preferences,
                                       Clock& clock, Settings settings)
    : client_(std::move(client)), preferences_(std::move(preferences)), clock_(clock), settings_(std::move(settings))
{
}

MediaBarRepository::~MediaBarRepository() = default;

QStringList MediaBarRepository::splitCsv(const QString& preference)
{
    return preference.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString MediaBarRepository::externalId(const ExternalListItem& item)
{
    return item.tmdbId.isEmpty() ? item.imdbId : item.tmdbId;
}

std::optional<QString> MediaBarRepository::tmdbImageUrl(const std::optional<QString>& path, int width) const
{
    if (!path || path->isEmpty())
        return std::nullopt;
    if (path->startsWith(QLatin1String("http")))
        return *path;
    return settings_.tmdbImageBaseUrl + QStringLiteral("/t/p/w") + QString::number(width) + *path;
}

std::function<bool(const Json&)> MediaBarRepository::usableFor(const QStringList& excludedGenres) const
{
    const ParentalFilter filter = activeParentalFilter();
    return [filter, excludedGenres](const Json& item) {
        if (!item.contains("BackdropImageTags") || !item["BackdropImageTags"].is_array() ||
            item["BackdropImageTags"].empty())
            return false;
        if (text(item, "Type") == QLatin1String("BoxSet"))
            return false;
        if (!excludedGenres.isEmpty())
            for (const auto& genre : genresOf(item))
                if (excludedGenres.contains(genre))
                    return false;
        return !filter.isBlockedRating(optText(item, "OfficialRating"));
    };
}

std::vector<Json> MediaBarRepository::selectItemsWithBackdrops(const std::vector<Json>& items, int count,
                                                               const QStringList& excluded) const
{
    const auto usable = usableFor(excluded);
    std::vector<Json> out;
    for (const auto& item : items) {
        if (int(out.size()) >= count)
            break;
        if (usable(item))
            out.push_back(item);
    }
    return out;
}

MediaBarSlideItem MediaBarRepository::toSlideItem(const Json& item) const
{
    MediaBarSlideItem s;
    ImageApi& images = client_->imageApi();
    s.id = item.contains("Id") ? text(item, "Id") : QString();
    s.serverId = text(item, "ServerId");
    s.name = text(item, "Name");
    s.overview = optText(item, "Overview");
    if (item.contains("BackdropImageTags") && item["BackdropImageTags"].is_array() && !item["BackdropImageTags"].empty() &&
        item["BackdropImageTags"][0].is_string())
        s.backdropUrl = images.getBackdropImageUrl(
            s.id, 1280, 0, QString::fromStdString(item["BackdropImageTags"][0].get<std::string>()));
    const QString banner = imageTag(item, "Banner");
    if (!banner.isEmpty())
        s.bannerUrl = images.getBannerImageUrl(s.id, 1280, banner);
    const QString logo = imageTag(item, "Logo");
    if (!logo.isEmpty())
        s.logoUrl = images.getLogoImageUrl(s.id, 600, logo);
    const QString primary = imageTag(item, "Primary");
    s.posterUrl = images.getPrimaryImageUrl(s.id, 600, std::nullopt,
                                            primary.isEmpty() ? std::nullopt : std::optional<QString>(primary));
    s.officialRating = optText(item, "OfficialRating");
    if (item.contains("ProductionYear") && item["ProductionYear"].is_number_integer())
        s.productionYear = item["ProductionYear"].get<int>();
    s.genres = genresOf(item).mid(0, 3);
    if (item.contains("RunTimeTicks") && item["RunTimeTicks"].is_number_integer())
        s.runtime = std::chrono::microseconds(item["RunTimeTicks"].get<std::int64_t>() / 10);
    if (item.contains("CommunityRating") && item["CommunityRating"].is_number())
        s.communityRating = item["CommunityRating"].get<double>();
    if (item.contains("CriticRating") && item["CriticRating"].is_number())
        s.criticRating = int(item["CriticRating"].get<double>());
    if (item.contains("ProviderIds") && item["ProviderIds"].is_object()) {
        const Json& ids = item["ProviderIds"];
        for (const char* key : {"Tmdb", "tmdb"})
            if (!s.tmdbId && ids.contains(key) && !ids[key].is_null())
                s.tmdbId = AggregatedItem::idText(ids[key]);
    }
    const QString type = text(item, "Type");
    s.type = type.isEmpty() ? QStringLiteral("Movie") : type;
    if (item.contains("RemoteTrailers") && item["RemoteTrailers"].is_array())
        for (const auto& t : item["RemoteTrailers"])
            if (t.is_object())
                s.remoteTrailers.push_back(t);
    if (auto created = optText(item, "DateCreated")) {
        QDateTime time = QDateTime::fromString(*created, Qt::ISODateWithMs);
        if (time.isValid())
            s.dateCreated = time;
    }
    return s;
}

MediaBarRepository::PreferenceReader MediaBarRepository::userPreferenceReader(std::function<UserPreferences*()> preferences)
{
    return [preferences](const QString& k) {
        UserPreferences* prefs = preferences ? preferences() : nullptr;
        auto read = [&](const Preference<QString>& p) { return prefs ? prefs->get(p) : p.defaultValue(); };
        if (k == QLatin1String("mediaBarMode"))
            return read(UserPreferences::mediaBarMode());
        if (k == QLatin1String("mediaBarContentType"))
            return read(UserPreferences::mediaBarContentType());
        if (k == QLatin1String("mediaBarItemCount"))
            return read(UserPreferences::mediaBarItemCount());
        if (k == QLatin1String("mediaBarSourceType"))
            return read(UserPreferences::mediaBarSourceType());
        if (k == QLatin1String("mediaBarLibraryIds"))
            return read(UserPreferences::mediaBarLibraryIds());
        if (k == QLatin1String("mediaBarCollectionIds"))
            return read(UserPreferences::mediaBarCollectionIds());
        if (k == QLatin1String("mediaBarExcludedGenres"))
            return read(UserPreferences::mediaBarExcludedGenres());
        if (k == QLatin1String("mediaBarExternalLists"))
            return read(UserPreferences::mediaBarExternalLists());
        return QString();
    };
}

QString MediaBarRepository::pref(const char* key) const
{
    return preferences_ ? preferences_(QString::fromLatin1(key)) : QString();
}

QCoro::Task<std::vector<Json>> MediaBarRepository::userViews()
{
    auto views = withTimeLimit(client_->userViewsApi().getUserViews(), clock_, kViewsTimeLimit);
    Json answer = co_await std::move(views);
    co_return itemsOf(answer);
}

QCoro::Task<std::vector<Json>> MediaBarRepository::fetchItems(QStringList itemTypes, int limit,
                                                              std::optional<QString> parentId)
{
    if (!current())
        co_return std::vector<Json>{};
    const QString source = pref("mediaBarSourceType");
    if (source == QLatin1String("recentlyAdded") || source == QLatin1String("recentlyReleased")) {
        auto dated = fetchDatedItems(source, itemTypes, limit, parentId);
        std::vector<Json> out = co_await std::move(dated);
        co_return out;
    }
    std::exception_ptr failure;
    try {
        ItemsQuery count;
        count.parentId = parentId;
        count.includeItemTypes = itemTypes;
        count.sortBy = QStringLiteral("SortName");
        count.sortOrder = QStringLiteral("Ascending");
        count.recursive = true;
        count.limit = 1;
        count.enableTotalRecordCount = true;
        auto counting = withTimeLimit(client_->itemsApi().getItems(count), clock_, kItemsTimeLimit);
        Json counted = co_await std::move(counting);
        const std::int64_t total = counted.is_object() && counted.contains("TotalRecordCount") &&
                                           counted["TotalRecordCount"].is_number_integer()
                                       ? counted["TotalRecordCount"].get<std::int64_t>()
                                       : 0;
        if (total < 1)
            co_return std::vector<Json>{};
        const std::int64_t size = std::min<std::int64_t>(total, 40);
        std::int64_t start = 0;
        if (total - size >= 1)
            start = std::uniform_int_distribution<std::int64_t>(0, total - size)(random_);
        ItemsQuery page;
        page.parentId = parentId;
        page.includeItemTypes = itemTypes;
        page.sortBy = QStringLiteral("SortName");
        page.sortOrder = QStringLiteral("Ascending");
        page.recursive = true;
        page.startIndex = int(start);
        page.limit = int(size);
        page.fields = kSlideFields;
        page.enableTotalRecordCount = false;
        page.enableImageTypes = kSlideImageTypes;
        auto paging = withTimeLimit(client_->itemsApi().getItems(page), clock_, kItemsTimeLimit);
        Json answer = co_await std::move(paging);
        auto items = itemsOf(answer);
        std::shuffle(items.begin(), items.end(), random_);
        co_return items;
    } catch (...) {
        failure = std::current_exception();
    }
    const int status = statusOf(failure);
    if (status == 401 || status == 403)
        co_return std::vector<Json>{};
    if (status == -1 || status == 400 || status >= 500) {
        auto fallback = fetchItemsFromFallbackSource(itemTypes, limit, parentId);
        std::vector<Json> out = co_await std::move(fallback);
        co_return out;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<std::vector<Json>> MediaBarRepository::fetchDatedItems(QString sourceType, QStringList itemTypes, int limit,
                                                                   std::optional<QString> parentId)
{
    std::exception_ptr failure;
    try {
        Json answer;
        if (sourceType == QLatin1String("recentlyReleased")) {
            auto released = withTimeLimit(client_->itemsApi().getRecentlyReleasedItems(kSlideImageTypes, kSlideFields,
                                                                                        itemTypes, 40, true, parentId),
                                          clock_, kItemsTimeLimit);
            answer = co_await std::move(released);
        } else {
            LatestQuery q;
            q.includeItemTypes = itemTypes;
            q.parentId = parentId;
            q.fields = kSlideFields;
            q.enableImageTypes = kSlideImageTypes;
            auto latest = withTimeLimit(client_->itemsApi().getLatestItems(40, q), clock_, kItemsTimeLimit);
            answer = co_await std::move(latest);
        }
        co_return itemsOf(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    const int status = statusOf(failure);
    if (status == 401 || status == 403)
        co_return std::vector<Json>{};
    auto fallback = fetchItemsFromFallbackSource(itemTypes, limit, parentId);
    std::vector<Json> out = co_await std::move(fallback);
    co_return out;
}

QCoro::Task<std::vector<Json>> MediaBarRepository::fetchItemsFromFallbackSource(QStringList itemTypes, int limit,
                                                                                std::optional<QString> parentId)
{
    limit = std::min(limit, 24);
    try {
        LatestQuery q;
        q.includeItemTypes = itemTypes;
        q.parentId = parentId;
        q.fields = kSlideFields;
        auto latest = withTimeLimit(client_->itemsApi().getLatestItems(limit, q), clock_, kItemsTimeLimit);
        Json answer = co_await std::move(latest);
        co_return itemsOf(answer);
    } catch (...) {
    }
    try {
        ItemsQuery q;
        q.parentId = parentId;
        q.includeItemTypes = itemTypes;
        q.sortBy = QStringLiteral("SortName");
        q.sortOrder = QStringLiteral("Ascending");
        q.recursive = true;
        q.limit = limit;
        q.fields = kSlideFields;
        q.enableTotalRecordCount = false;
        q.enableImageTypes = kSlideImageTypes;
        auto sorted = withTimeLimit(client_->itemsApi().getItems(q), clock_, kItemsTimeLimit);
        Json answer = co_await std::move(sorted);
        co_return itemsOf(answer);
    } catch (...) {
    }
    co_return std::vector<Json>{};
}

QCoro::Task<std::vector<Json>> MediaBarRepository::fetchItemsFromFirstSeriesOrMoviesLibrary(QStringList itemTypes,
                                                                                            int limit,
                                                                                            QString contentType)
{
    try {
        const auto views = co_await userViews();
        const QStringList preferred = contentType == QLatin1String("movies")    ? QStringList{QStringLiteral("movies")}
                                      : contentType == QLatin1String("tvshows") ? QStringList{QStringLiteral("tvshows")}
                                                                                : QStringList{QStringLiteral("tvshows"),
                                                                                              QStringLiteral("movies")};
        std::optional<QString> chosen;
        for (const auto& type : preferred) {
            for (const auto& view : views)
                if (lowerTrimmed(view, "CollectionType") == type && !text(view, "Id").isEmpty()) {
                    chosen = text(view, "Id");
                    break;
                }
            if (chosen)
                break;
        }
        if (!chosen)
            for (const auto& view : views)
                if (!text(view, "Id").isEmpty() &&
                    supportsMediaBarLibrary(view, {QStringLiteral("movies"), QStringLiteral("tvshows")})) {
                    chosen = text(view, "Id");
                    break;
                }
        if (!chosen)
            co_return std::vector<Json>{};
        auto fetched = fetchItems(itemTypes, limit, chosen);
        std::vector<Json> out = co_await std::move(fetched);
        co_return out;
    } catch (...) {
    }
    co_return std::vector<Json>{};
}

QCoro::Task<MediaBarState> MediaBarRepository::loadItems()
{
    if (!current() || !UserPreferences::isMediaBarModeEnabled(pref("mediaBarMode")))
        co_return MediaBarState::disabled();
    const QString contentType = pref("mediaBarContentType");
    bool countOk = false;
    int count = pref("mediaBarItemCount").toInt(&countOk);
    if (!countOk)
        count = 10;
    const QStringList libraryIds = splitCsv(pref("mediaBarLibraryIds"));
    const QStringList collectionIds = splitCsv(pref("mediaBarCollectionIds"));
    const QStringList excluded = splitCsv(pref("mediaBarExcludedGenres"));
    const QStringList externalKeys = splitCsv(pref("mediaBarExternalLists"));
    const QStringList itemTypes = contentType == QLatin1String("movies")    ? QStringList{QStringLiteral("Movie")}
                                  : contentType == QLatin1String("tvshows") ? QStringList{QStringLiteral("Series")}
                                                                            : QStringList{QStringLiteral("Movie"),
                                                                                          QStringLiteral("Series")};
    const QStringList preferredTypes = contentType == QLatin1String("movies")    ? QStringList{QStringLiteral("movies")}
                                       : contentType == QLatin1String("tvshows") ? QStringList{QStringLiteral("tvshows")}
                                                                                 : QStringList{QStringLiteral("tvshows"),
                                                                                               QStringLiteral("movies")};
    const int fetchLimit = count + 2;
    const int usableTarget = 2 * count;

    auto pooling = fetchExternalPool(externalKeys, itemTypes);
    std::vector<ExternalListItem> externalPool = co_await std::move(pooling);
    if (!externalPool.empty() && libraryIds.isEmpty() && collectionIds.isEmpty()) {
        auto mixing = mixInExternal({}, externalPool, count, excluded);
        auto mixed = co_await std::move(mixing);
        if (!mixed.empty())
            co_return MediaBarState::ready(std::move(mixed));
    }

    struct Source {
        QString id;
        std::optional<QStringList> itemTypes;
    };
    std::vector<Source> sources;
    std::optional<std::vector<Json>> views;
    try {
        views = co_await userViews();
    } catch (...) {
        views.reset();
    }
    if (views) {
        std::vector<Source> qualifying;
        for (const auto& view : *views) {
            // Any library of the content's collection types feeds the bar, whatever the user named it.
            const QString id = text(view, "Id");
            if (id.isEmpty() || !supportsMediaBarLibrary(view, preferredTypes))
                continue;
            const QString type = lowerTrimmed(view, "CollectionType");
            std::optional<QStringList> types;
            if (type == QLatin1String("movies"))
                types = QStringList{QStringLiteral("Movie")};
            else if (type == QLatin1String("tvshows"))
                types = QStringList{QStringLiteral("Series")};
            qualifying.push_back({id, types});
        }
        for (const auto& id : libraryIds)
            for (const auto& q : qualifying)
                if (q.id == id)
                    sources.push_back(q);
        for (const auto& id : collectionIds)
            sources.push_back({id, std::nullopt});
        if (sources.empty())
            sources = qualifying;
    } else {
        QStringList permitted = libraryIds;
        if (LibraryScopeService* scope = scope_ ? scope_() : nullptr)
            permitted = co_await scope->retainPermitted(libraryIds);
        for (const auto& id : permitted)
            sources.push_back({id, std::nullopt});
        for (const auto& id : collectionIds)
            sources.push_back({id, std::nullopt});
    }
    if (sources.empty())
        co_return MediaBarState::disabled();

    std::optional<QString> failure;
    try {
        struct PoolState {
            QSet<QString> seen;
            std::vector<std::pair<int, Json>> pool; // position in its source's answer, item
            int usable = 0;
        };
        auto state = std::make_shared<PoolState>();
        const auto usable = usableFor(excluded);
        std::vector<Source> shuffled = sources;
        std::shuffle(shuffled.begin(), shuffled.end(), random_);
        std::function<QCoro::Task<bool>(const Source&)> task = [=, this](const Source& source) -> QCoro::Task<bool> {
            if (state->usable >= usableTarget)
                co_return false;
            try {
                auto fetching = fetchItems(source.itemTypes.value_or(itemTypes), fetchLimit, source.id);
                std::vector<Json> items = co_await std::move(fetching);
                int position = 0;
                for (const auto& item : items) {
                    const int at = position++;
                    const QString id = text(item, "Id");
                    if (state->seen.contains(id))
                        continue;
                    state->seen.insert(id);
                    state->pool.emplace_back(at, item);
                    if (usable(item))
                        ++state->usable;
                }
            } catch (...) {
                // a failing source adds nothing
            }
            co_return true;
        };
        auto running = mapBounded<Source, bool>(shuffled, 6, task);
        co_await std::move(running);
        if (!current())
            co_return MediaBarState::disabled();
        std::stable_sort(state->pool.begin(), state->pool.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Json> pool;
        for (auto& entry : state->pool)
            pool.push_back(std::move(entry.second));
        auto selection = selectItemsWithBackdrops(pool, count, excluded);
        if (selection.empty()) {
            auto first = fetchItems(sources.front().itemTypes.value_or(itemTypes), fetchLimit, sources.front().id);
            std::vector<Json> fetched = co_await std::move(first);
            selection = selectItemsWithBackdrops(fetched, count, excluded);
        }
        if (selection.empty()) {
            auto library = fetchItemsFromFirstSeriesOrMoviesLibrary(itemTypes, fetchLimit, contentType);
            std::vector<Json> fetched = co_await std::move(library);
            selection = selectItemsWithBackdrops(fetched, count, excluded);
        }
        std::vector<MediaBarSlideItem> slides;
        for (const auto& item : selection)
            slides.push_back(toSlideItem(item));
        auto mixing = mixInExternal(std::move(slides), externalPool, count, excluded);
        auto mixed = co_await std::move(mixing);
        if (mixed.empty())
            co_return MediaBarState::failed(kNoBackdrops);
        co_return MediaBarState::ready(std::move(mixed));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    {
        auto library = fetchItemsFromFirstSeriesOrMoviesLibrary(itemTypes, fetchLimit, contentType);
        std::vector<Json> fetched = co_await std::move(library);
        auto selection = selectItemsWithBackdrops(fetched, count, excluded);
        if (selection.empty())
            co_return MediaBarState::failed(*failure);
        std::vector<MediaBarSlideItem> slides;
        for (const auto& item : selection)
            slides.push_back(toSlideItem(item));
        co_return MediaBarState::ready(std::move(slides));
    }
}

QCoro::Task<std::vector<ExternalListItem>> MediaBarRepository::fetchExternalPool(QStringList keys, QStringList itemTypes)
{
    if (keys.isEmpty() || !external_ || !external_->pluginAvailable || !external_->pluginAvailable())
        co_return std::vector<ExternalListItem>{};
    const auto catalogue = mediaBarExternalLists(external_->homeSections ? external_->homeSections()
                                                                         : std::vector<HomeSectionConfig>{},
                                                 external_->tmdbAvailable && external_->tmdbAvailable());
    using Pending = SharedRequest<std::vector<ExternalListItem>>;
    std::vector<std::unique_ptr<Pending>> pending;
    for (const auto& key : keys) {
        auto entry = catalogue.find(key);
        if (entry == catalogue.end())
            continue;
        pending.push_back(std::make_unique<Pending>(external_->loadList(entry->second)));
    }
    const ParentalFilter filter = activeParentalFilter();
    const bool detailsSupported = external_->tmdbDetailsSupported && external_->tmdbDetailsSupported();
    QSet<QString> seen;
    std::vector<ExternalListItem> out;
    for (auto& request : pending) {
        std::vector<ExternalListItem> list;
        try {
            auto waiting = request->wait();
            list = co_await std::move(waiting);
        } catch (...) {
            list.clear();
        }
        for (const auto& item : list) {
            const QString id = externalId(item);
            if (id.isEmpty() || seen.contains(id) || !itemTypes.contains(item.type))
                continue;
            if (!filter.blockedRatings().isEmpty()) {
                const QString rating = item.officialRating.trimmed();
                if (rating.isEmpty() || filter.isBlockedRating(rating))
                    continue;
            }
            if (item.backdropPath.isEmpty() && !detailsSupported)
                continue;
            seen.insert(id);
            out.push_back(item);
        }
    }
    std::shuffle(out.begin(), out.end(), random_);
    co_return out;
}

QCoro::Task<std::vector<MediaBarSlideItem>> MediaBarRepository::mixInExternal(std::vector<MediaBarSlideItem> slides,
                                                                              std::vector<ExternalListItem> pool,
                                                                              int count, QStringList excludedGenres)
{
    if (pool.empty())
        co_return slides;
    struct Candidate {
        std::optional<MediaBarSlideItem> slide;
        std::optional<ExternalListItem> external;
    };
    std::vector<Candidate> candidates;
    for (auto& slide : slides)
        candidates.push_back({std::move(slide), std::nullopt});
    for (int i = 0; i < count && i < int(pool.size()); ++i)
        candidates.push_back({std::nullopt, pool[std::size_t(i)]});
    std::shuffle(candidates.begin(), candidates.end(), random_);
    if (int(candidates.size()) > count)
        candidates.erase(candidates.begin() + count, candidates.end());

    std::vector<ExternalListItem> externals;
    for (const auto& c : candidates)
        if (c.external)
            externals.push_back(*c.external);
    std::function<QCoro::Task<std::optional<MediaBarSlideItem>>(const ExternalListItem&)> convert =
        [this](const ExternalListItem& item) { return toExternalSlide(item); };
    auto converting = mapBounded<ExternalListItem, std::optional<MediaBarSlideItem>>(externals, 6, convert);
    auto converted = co_await std::move(converting);
    QHash<QString, MediaBarSlideItem> kept;
    for (auto& slide : converted) {
        if (!slide)
            continue;
        bool excluded = false;
        for (const auto& genre : slide->genres)
            excluded = excluded || excludedGenres.contains(genre);
        if (!excluded)
            kept.insert(slide->id, *slide);
    }
    std::vector<MediaBarSlideItem> out;
    for (auto& c : candidates) {
        if (c.slide)
            out.push_back(std::move(*c.slide));
        else if (auto it = kept.constFind(externalId(*c.external)); it != kept.constEnd())
            out.push_back(*it);
    }
    co_return out;
}

QCoro::Task<std::optional<MediaBarSlideItem>> MediaBarRepository::toExternalSlide(ExternalListItem item)
{
    const QString kind = item.type == QLatin1String("Series") ? QStringLiteral("tv") : QStringLiteral("movie");
    std::optional<Json> details;
    if (external_ && external_->pluginAvailable && external_->pluginAvailable() && external_->tmdbDetailsSupported &&
        external_->tmdbDetailsSupported() && external_->titleDetails) {
        try {
            auto asking = external_->titleDetails(item.imdbId, item.tmdbId, kind);
            details = co_await std::move(asking);
        } catch (...) {
            details.reset();
        }
    }
    const Json none = Json::object();
    const Json& d = details ? *details : none;
    std::optional<QString> backdrop = tmdbImageUrl(optText(d, "backdropPath"), 1280);
    if (!backdrop)
        backdrop = tmdbImageUrl(item.backdropPath, 1280);
    if (!backdrop)
        co_return std::nullopt;
    MediaBarSlideItem s;
    s.id = externalId(item);
    s.serverId = QStringLiteral("seerr");
    s.name = item.title;
    s.overview = optText(d, "overview");
    s.backdropUrl = backdrop;
    s.logoUrl = tmdbImageUrl(optText(d, "logoPath"), 500);
    s.posterUrl = tmdbImageUrl(item.posterPath, 500);
    if (!item.officialRating.isEmpty())
        s.officialRating = item.officialRating;
    s.productionYear = item.year;
    s.genres = genresOf(Json{{"Genres", d.contains("genres") ? d["genres"] : Json::array()}}).mid(0, 3);
    if (d.contains("runTimeTicks") && d["runTimeTicks"].is_number_integer())
        s.runtime = std::chrono::microseconds(d["runTimeTicks"].get<std::int64_t>() / 10);
    if (d.contains("rating") && d["rating"].is_number())
        s.communityRating = d["rating"].get<double>();
    else
        s.communityRating = item.rating;
    if (!item.tmdbId.isEmpty())
        s.tmdbId = item.tmdbId;
    s.type = item.type == QLatin1String("Series") ? QStringLiteral("Series") : QStringLiteral("Movie");
    if (auto trailer = optText(d, "trailerUrl"))
        s.remoteTrailers.push_back(Json{{"Url", trailer->toStdString()}});
    co_return s;
}

} // namespace orvane
