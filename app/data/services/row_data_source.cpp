// The row data source's shared machinery: field lists, parsing, row building, the
// fallback-aware queries, the visible-library fan-out, and the home rows of one server.
#include "app/data/services/row_data_source.h"

#include "app/data/services/library_scope_service.h"
#include "app/data/utils/blocked_ratings.h"
#include "app/data/utils/latest_media_row_normalizer.h"
#include "app/data/utils/next_up_enrichment.h"
#include "app/data/utils/playlist_utils.h"
#include "app/data/utils/task_helpers.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"
#include "app/preference/user_preferences.h"
#include "server_core/api/media_server_client.h"
#include "server_emby/emby_live_tv_api.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace orvane {

const QString RowDataSource::kCardFields = QString::fromLatin1(
    "DateCreated,Type,UserData,Overview,Genres,CommunityRating,CriticRating,OfficialRating,RunTimeTicks,"
    "ProductionYear,SeriesName,ParentIndexNumber,IndexNumber,Status,ImageTags,BackdropImageTags,"
    "ParentBackdropItemId,ParentBackdropImageTags,ParentThumbItemId,ParentThumbImageTag,SeriesId,"
    "SeriesPrimaryImageTag,ParentLogoItemId,ParentLogoImageTag,PrimaryImageTag,PrimaryImageAspectRatio");
const QString RowDataSource::kLeanCardFields = QString::fromLatin1(
    "DateCreated,Type,UserData,OfficialRating,RunTimeTicks,ProductionYear,SeriesName,ParentIndexNumber,"
    "IndexNumber,ImageTags,BackdropImageTags,ParentBackdropItemId,ParentBackdropImageTags,ParentThumbItemId,"
    "ParentThumbImageTag,SeriesId,SeriesPrimaryImageTag,ParentLogoItemId,ParentLogoImageTag");
const QString RowDataSource::kMusicCardFields = RowDataSource::kCardFields + QString::fromLatin1(",Artists,AlbumArtist");
const QString RowDataSource::kLeanMusicCardFields =
    RowDataSource::kLeanCardFields + QString::fromLatin1(",Artists,AlbumArtist");
const QString RowDataSource::kMinimalCardFields = QString::fromLatin1(
    "Type,UserData,RunTimeTicks,ProductionYear,ImageTags,BackdropImageTags,ParentBackdropItemId,"
    "ParentBackdropImageTags,SeriesId");
const QString RowDataSource::kPlaylistCardFields =
    RowDataSource::kCardFields + QString::fromLatin1(",ChildCount,RecursiveItemCount");
const QString RowDataSource::kCountFields = QString::fromLatin1("ItemCounts,PrimaryImageAspectRatio");
const QString RowDataSource::kCardImageTypes = QString::fromLatin1("Primary,Backdrop,Thumb,Banner,Logo");

namespace {

constexpr std::chrono::seconds kResumeLimit{8};
constexpr std::chrono::seconds kLeanResumeLimit{6};

bool wantsMusicFields(const std::optional<QString>& mediaTypes, const std::optional<QStringList>& itemTypes)
{
    if (mediaTypes == QLatin1String("Audio"))
        return true;
    return itemTypes && (itemTypes->contains(QString::fromLatin1("Audio")) || itemTypes->contains(QString::fromLatin1("MusicAlbum")));
}

// How an attempt failed: an HTTP status (0 without an answer), a time-out, or another failure.
struct AttemptFailure {
    std::exception_ptr error;
    bool http = false;
    int status = 0;
    bool timedOut = false;
};

AttemptFailure classify(std::exception_ptr error)
{
    AttemptFailure f;
    f.error = error;
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        f.http = true;
        f.status = e.status().value_or(0);
    } catch (const TimeLimitError&) {
        f.timedOut = true;
    } catch (...) {
    }
    return f;
}

Json emptyItemsAnswer()
{
    Json out = Json::object();
    out["Items"] = Json::array();
    out["TotalRecordCount"] = 0;
    return out;
}

} // namespace

QString RowTitles::text(const QString& key, const QString& english, const QString& argument) const
{
    if (lookup_)
        return lookup_(key, english, argument);
    const bool takesArgument = english.contains(QLatin1String("%1"));
    const AppLocalizations messages = currentAppLocalizations();
    if (messages.contains(key))
        return takesArgument ? messages.message(key, {argument}) : messages.tr(key);
    return takesArgument ? english.arg(argument) : english;
}

RowDataSource::RowDataSource(std::shared_ptr<MediaServerClient> client, RowDataSourceContext context)
    : client_(std::move(client)), context_(std::move(context))
{
}

RowDataSource::~RowDataSource() = default;

ImageApi& RowDataSource::imageApi() const { return client_->imageApi(); }

QString RowDataSource::title(const char* key, const char* english, const QString& argument) const
{
    return context_.titles.text(QString::fromLatin1(key), QString::fromUtf8(english), argument);
}

UserPreferences* RowDataSource::preferences() const
{
    return context_.preferences ? context_.preferences() : nullptr;
}

QString RowDataSource::fieldShapeToken()
{
    static const QString token = [] {
        const QString joined = QStringList{kCardFields, kLeanCardFields, kMinimalCardFields, kMusicCardFields,
                                           kLeanMusicCardFields}
                                   .join(QLatin1Char('|'));
        std::uint32_t hash = 2166136261u;
        for (const QChar unit : joined) {
            hash ^= unit.unicode();
            hash *= 16777619u;
        }
        return QString::number(hash, 16);
    }();
    return token;
}

std::vector<AggregatedItem> RowDataSource::parseItems(Json response, const QString& serverId)
{
    std::vector<AggregatedItem> items;
    if (!response.is_object())
        throw ResponseTypeError("items answer is not a map");
    auto it = response.find("Items");
    if (it != response.end() && !it->is_null()) {
        if (!it->is_array())
            throw ResponseTypeError("Items is not a list");
        items.reserve(it->size());
        for (Json& entry : *it) {
            if (!entry.is_object())
                throw ResponseTypeError("an item is not a map");
            items.push_back(AggregatedItem::fromServer(std::move(entry), serverId));
        }
    }
    return withoutBlockedItems(std::move(items));
}

HomeRow RowDataSource::buildRow(const QString& id, Json response, HomeRowType type, const QString& serverId,
                                const QString& title)
{
    std::optional<std::int64_t> total;
    if (const Json* count = jsonField(response, "TotalRecordCount")) {
        if (!count->is_number_integer())
            throw ResponseTypeError("TotalRecordCount is not a whole number");
        total = count->get<std::int64_t>();
    }
    HomeRow row;
    row.id = id;
    row.title = title;
    row.rowType = type;
    row.items = parseItems(std::move(response), serverId);
    row.totalCount = total.value_or(static_cast<std::int64_t>(row.items.size()));
    return row;
}

// ---- fallback-aware queries ----

QCoro::Task<Json> RowDataSource::getItemsWithFallback(RowItemsQuery query)
{
    if (query.parentId && denied_.contains(*query.parentId))
        co_return emptyItemsAnswer();
    const bool music = wantsMusicFields(std::nullopt, query.includeItemTypes);
    ItemsQuery q;
    q.parentId = query.parentId;
    q.includeItemTypes = query.includeItemTypes;
    q.excludeItemTypes = query.excludeItemTypes;
    q.genreIds = query.genreIds;
    q.filters = query.filters;
    q.sortBy = query.sortBy;
    q.sortOrder = query.sortOrder;
    q.recursive = query.recursive;
    q.startIndex = query.startIndex;
    q.limit = query.limit;
    q.isFavorite = query.isFavorite;
    q.fields = query.fields.value_or(music ? kMusicCardFields : kCardFields);
    q.enableImageTypes = kCardImageTypes;
    q.imageTypeLimit = 1;

    AttemptFailure failure;
    try {
        co_return co_await client_->itemsApi().getItems(q);
    } catch (const HttpError&) {
        failure = classify(std::current_exception());
    }
    if ((failure.status == 401 || failure.status == 403) && query.parentId)
        denied_.insert(*query.parentId);
    if (failure.status < 500)
        std::rethrow_exception(failure.error);

    q.fields = query.fields.value_or(music ? kLeanMusicCardFields : kLeanCardFields);
    if (query.sortBy.value_or(QString()).toLower().contains(QLatin1String("isfolder")))
        q.sortBy = QString::fromLatin1("SortName");
    q.enableTotalRecordCount = false;
    co_return co_await client_->itemsApi().getItems(q);
}

QCoro::Task<Json> RowDataSource::getResumeItemsWithFallback(std::optional<QStringList> includeItemTypes,
                                                            std::optional<QString> mediaTypes,
                                                            std::optional<QString> parentId,
                                                            std::optional<int> startIndex)
{
    const bool music = wantsMusicFields(mediaTypes, includeItemTypes);
    ResumeQuery q;
    q.parentId = parentId;
    q.includeItemTypes = includeItemTypes;
    q.mediaTypes = mediaTypes;
    q.startIndex = startIndex;
    q.enableImageTypes = kCardImageTypes;
    q.imageTypeLimit = 1;
    q.fields = music ? kMusicCardFields : kCardFields;
    Clock& clock = context_.clock ? *context_.clock : defaultClock();

    AttemptFailure failure;
    try {
        co_return co_await withTimeLimit(client_->itemsApi().getResumeItems(kPageSize, q), clock, kResumeLimit);
    } catch (...) {
        failure = classify(std::current_exception());
    }
    if (!failure.timedOut && !(failure.http && failure.status >= 500))
        std::rethrow_exception(failure.error);
    q.fields = music ? kLeanMusicCardFields : kLeanCardFields;
    if (failure.timedOut)
        co_return co_await withTimeLimit(client_->itemsApi().getResumeItems(kPageSize, q), clock, kLeanResumeLimit);
    co_return co_await client_->itemsApi().getResumeItems(kPageSize, q);
}

QCoro::Task<Json> RowDataSource::getNextUpWithFallback(std::optional<int> startIndex)
{
    Clock& clock = context_.clock ? *context_.clock : defaultClock();
    auto query = [&](const QString& fields) {
        NextUpQuery q;
        q.startIndex = startIndex;
        q.fields = fields;
        q.enableResumable = false;
        q.nextUpDateCutoff = nextUpDateCutoff(preferences(), clock);
        q.enableImageTypes = kCardImageTypes;
        q.imageTypeLimit = 1;
        return q;
    };
    AttemptFailure failure;
    const NextUpQuery full = query(kCardFields);
    try {
        co_return co_await withTimeLimit(client_->itemsApi().getNextUp(kPageSize, full), clock, kResumeLimit);
    } catch (...) {
        failure = classify(std::current_exception());
    }
    if (!failure.timedOut && !(failure.http && failure.status >= 500))
        std::rethrow_exception(failure.error);
    const NextUpQuery lean = query(kLeanCardFields);
    if (failure.timedOut)
        co_return co_await withTimeLimit(client_->itemsApi().getNextUp(kPageSize, lean), clock, kLeanResumeLimit);
    co_return co_await client_->itemsApi().getNextUp(kPageSize, lean);
}

QCoro::Task<Json> RowDataSource::getRecentlyReleasedItemsWithFallback(std::optional<QStringList> itemTypes, int limit,
                                                                      std::optional<QString> parentId, bool recursive)
{
    AttemptFailure failure;
    try {
        co_return co_await client_->itemsApi().getRecentlyReleasedItems(kCardImageTypes, kCardFields, itemTypes, limit,
                                                                         recursive, parentId, 1);
    } catch (const HttpError&) {
        failure = classify(std::current_exception());
    }
    if (failure.status < 500)
        std::rethrow_exception(failure.error);
    co_return co_await client_->itemsApi().getRecentlyReleasedItems(kCardImageTypes, kLeanCardFields, itemTypes, limit,
                                                                     recursive, parentId, 1);
}

QCoro::Task<Json> RowDataSource::getLatestItemsWithFallback(int limit, QString libraryId)
{
    LatestQuery q;
    q.parentId = libraryId;
    q.fields = kCardFields;
    q.enableImageTypes = kCardImageTypes;
    q.imageTypeLimit = 1;
    AttemptFailure failure;
    try {
        co_return co_await client_->itemsApi().getLatestItems(limit, q);
    } catch (const HttpError&) {
        failure = classify(std::current_exception());
    }
    if (failure.status < 500)
        std::rethrow_exception(failure.error);
    q.fields = kLeanCardFields;
    co_return co_await client_->itemsApi().getLatestItems(limit, q);
}

// ---- visible-library fan-out ----

QCoro::Task<std::optional<QStringList>> RowDataSource::visibleLibraryIds(QStringList itemTypes)
{
    LibraryScopeService* scope = context_.libraryScope ? context_.libraryScope() : nullptr;
    if (!scope)
        co_return std::nullopt;
    co_return co_await scope->visibleLibraryIds(itemTypes);
}

QCoro::Task<std::vector<Json>> RowDataSource::searchLibraries(
    std::optional<QStringList> ids, std::function<QCoro::Task<Json>(std::optional<QString>)> query)
{
    std::vector<Json> out;
    if (!ids) {
        out.push_back(co_await query(std::nullopt));
        co_return out;
    }
    if (ids->isEmpty())
        co_return out;
    // Every library at once; a library that fails answers nothing.
    std::vector<std::shared_ptr<SharedRequest<Json>>> pending;
    for (const QString& id : *ids)
        pending.push_back(std::make_shared<SharedRequest<Json>>(query(id)));
    for (const auto& request : pending) {
        try {
            out.push_back(co_await request->wait());
        } catch (...) {
        }
    }
    co_return out;
}

QCoro::Task<std::vector<AggregatedItem>> RowDataSource::searchVisibleLibraryItems(
    QString serverId, QStringList itemTypes, std::function<QCoro::Task<Json>(std::optional<QString>)> query,
    ItemComparator merge)
{
    auto responses = co_await searchLibraries(co_await visibleLibraryIds(itemTypes), std::move(query));
    std::vector<AggregatedItem> items;
    for (Json& response : responses) {
        auto parsed = parseItems(std::move(response), serverId);
        std::move(parsed.begin(), parsed.end(), std::back_inserter(items));
    }
    if (merge && responses.size() > 1)
        std::stable_sort(items.begin(), items.end(), merge);
    co_return items;
}

// ---- home rows ----

QCoro::Task<HomeRow> RowDataSource::loadResume(QString serverId, std::optional<int> startIndex)
{
    Json answer = co_await getResumeItemsWithFallback(std::nullopt, QString::fromLatin1("Video"), std::nullopt, startIndex);
    co_return buildRow(QString::fromLatin1("resume"), std::move(answer), HomeRowType::resume, serverId,
                       title("continueWatching", "Continue Watching"));
}

QCoro::Task<HomeRow> RowDataSource::loadResumeAudio(QString serverId)
{
    Json answer = co_await getResumeItemsWithFallback(std::nullopt, QString::fromLatin1("Audio"));
    co_return buildRow(QString::fromLatin1("resumeAudio"), std::move(answer), HomeRowType::resumeAudio, serverId,
                       title("continueListening", "Continue Listening"));
}

QCoro::Task<HomeRow> RowDataSource::loadNextUp(QString serverId, std::optional<int> startIndex)
{
    auto seriesLastPlayed = std::make_shared<SharedRequest<std::optional<SeriesLastPlayed>>>(
        fetchSeriesLastPlayed(client_));
    Json answer = co_await getNextUpWithFallback(startIndex);
    HomeRow row = buildRow(QString::fromLatin1("nextUp"), std::move(answer), HomeRowType::nextUp, serverId,
                           title("nextUp", "Next Up"));
    row.items = co_await enrichNextUpItemsWithSeriesLastPlayed(std::move(row.items), client_, seriesLastPlayed);
    co_return row;
}

QCoro::Task<HomeRow> RowDataSource::loadOnNow(QString serverId)
{
    Json answer;
    if (auto* emby = dynamic_cast<EmbyLiveTvApi*>(&client_->liveTvApi()))
        answer = co_await emby->getAiringPrograms(kPageSize, client_->userId());
    else
        answer = co_await client_->liveTvApi().getRecommendedPrograms(kPageSize);
    co_return buildRow(QString::fromLatin1("liveTvOnNow"), std::move(answer), HomeRowType::liveTvOnNow, serverId,
                       title("onNow", "On Now"));
}

QCoro::Task<std::vector<AggregatedItem>> RowDataSource::loadLatestByType(QString serverId, QStringList itemTypes)
{
    const bool tv = itemTypes.contains(QString::fromLatin1("Series")) || itemTypes.contains(QString::fromLatin1("Episode"));
    LatestQuery q;
    q.includeItemTypes = itemTypes;
    q.fields = kCardFields;
    q.enableImageTypes = kCardImageTypes;
    q.imageTypeLimit = 1;
    auto items = parseItems(co_await client_->itemsApi().getLatestItems(tv ? 80 : 20, q), serverId);
    if (tv)
        co_return normalizeLatestMediaItems(std::move(items), 20, QString::fromLatin1("tvshows"));
    co_return items;
}

QCoro::Task<HomeRow> RowDataSource::loadRecentlyReleased(QString libraryId, QString libraryName, QString serverId,
                                                         std::optional<QString> collectionType)
{
    const bool tv = isTvCollectionType(collectionType);
    UserPreferences* prefs = preferences();
    const auto itemTypes = recentlyReleasedItemTypesFor(collectionType, [prefs] {
        return prefs ? prefs->get(UserPreferences::recentlyReleasedSeriesType()) : RecentlyReleasedSeriesType::series;
    });
    Json answer = co_await getRecentlyReleasedItemsWithFallback(itemTypes, tv ? 60 : kPageSize, libraryId,
                                                                itemTypes.has_value());
    auto items = normalizeLatestMediaItems(parseItems(std::move(answer), serverId), kPageSize, collectionType);
    HomeRow row;
    row.id = QString::fromLatin1("recently_released_") + libraryId;
    row.title = title("recentlyReleasedLibraryName", "Recently Released %1", libraryName);
    row.rowType = HomeRowType::recentlyReleased;
    row.totalCount = items.size() >= static_cast<std::size_t>(kPageSize) ? kPagingCap
                                                                         : static_cast<std::int64_t>(items.size());
    row.isAudio = collectionType == QLatin1String("music");
    row.items = std::move(items);
    co_return row;
}

QCoro::Task<std::vector<AggregatedItem>> RowDataSource::loadRecentlyReleasedByType(QString serverId,
                                                                                   QStringList itemTypes)
{
    Json answer = co_await client_->itemsApi().getRecentlyReleasedItems(kCardImageTypes, kCardFields, itemTypes, 20,
                                                                         true, std::nullopt, 1);
    co_return parseItems(std::move(answer), serverId);
}

QCoro::Task<bool> RowDataSource::hasLiveTvChannels()
{
    LiveTvChannelsQuery q;
    q.limit = 1;
    q.enableTotalRecordCount = true;
    const Json answer = co_await client_->liveTvApi().getChannels(q);
    co_return jsonIntRule(answer, "TotalRecordCount").value_or(0) > 0;
}

QCoro::Task<HomeRow> RowDataSource::loadFavoritesChannels(QString serverId)
{
    LiveTvChannelsQuery q;
    q.fields = QString::fromLatin1("ImageTags,UserData");
    auto items = parseItems(co_await client_->liveTvApi().getChannels(q), serverId);
    std::vector<std::pair<AggregatedItem, GuideChannel>> pairs;
    for (auto& item : items) {
        if (!item.isFavorite())
            continue;
        GuideChannel channel = GuideChannel::fromRawItem(item.sharedRawData());
        pairs.emplace_back(std::move(item), std::move(channel));
    }
    if (UserPreferences* prefs = preferences()) {
        const ChannelSortBy order = prefs->get(UserPreferences::liveTvChannelSortBy());
        auto numberKey = [](const GuideChannel& c) {
            bool ok = false;
            const double n = c.channelNumber.value_or(QString()).toDouble(&ok);
            return ok ? n : std::numeric_limits<double>::max();
        };
        auto byNumber = [&](const auto& a, const auto& b) {
            const double na = numberKey(a.second), nb = numberKey(b.second);
            if (na != nb)
                return na < nb;
            return a.second.name.compare(b.second.name, Qt::CaseInsensitive) < 0;
        };
        auto byName = [](const auto& a, const auto& b) {
            return a.second.name.compare(b.second.name, Qt::CaseInsensitive) < 0;
        };
        if (order == ChannelSortBy::name)
            std::stable_sort(pairs.begin(), pairs.end(), byName);
        else if (order == ChannelSortBy::favoritesFirst)
            std::stable_sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
                if (a.second.isFavorite != b.second.isFavorite)
                    return a.second.isFavorite;
                return byNumber(a, b);
            });
        else
            std::stable_sort(pairs.begin(), pairs.end(), byNumber);
    }
    HomeRow row;
    row.id = QString::fromLatin1("liveTvFavorites");
    row.title = title("favoriteChannels", "Favorite Channels");
    row.rowType = HomeRowType::liveTvFavorites;
    for (auto& pair : pairs)
        row.items.push_back(std::move(pair.first));
    row.totalCount = static_cast<std::int64_t>(row.items.size());
    co_return row;
}

QCoro::Task<HomeRow> RowDataSource::loadLibraryTiles(QString serverId, HomeRowType rowType)
{
    Json views;
    if (UserViewsRepository* repository = context_.userViews ? context_.userViews() : nullptr)
        views = co_await repository->getVisibleViewsResponse();
    else
        views = co_await loadVisibleUserViews(*client_);
    UserPreferences* prefs = preferences();
    if (prefs && prefs->get(UserPreferences::kidsModeEnabled())) {
        Json copy = views;
        Json kept = Json::array();
        if (const Json* items = jsonField(views, "Items"); items && items->is_array())
            for (const Json& view : *items) {
                const Json* type = jsonField(view, "CollectionType");
                if (type && jsonValueText(*type).toLower() == QLatin1String("livetv"))
                    continue;
                kept.push_back(view);
            }
        copy["Items"] = std::move(kept);
        views = std::move(copy);
    }
    const bool small = rowType == HomeRowType::libraryTilesSmall;
    co_return buildRow(small ? QString::fromLatin1("libraryTilesSmall") : QString::fromLatin1("libraryTiles"), std::move(views),
                       rowType, serverId, title("myMedia", "My Media"));
}

QCoro::Task<HomeRow> RowDataSource::loadPlaylists(QString serverId, QString sortBy, QString sortOrder,
                                                  std::optional<QString> mediaType)
{
    RowItemsQuery q;
    q.includeItemTypes = QStringList{QString::fromLatin1("Playlist")};
    q.sortBy = sortBy.isEmpty() ? QString::fromLatin1("SortName") : sortBy;
    q.sortOrder = sortOrder.isEmpty() ? QString::fromLatin1("Ascending") : sortOrder;
    q.fields = kPlaylistCardFields;
    HomeRow row = buildRow(QString::fromLatin1("playlists"), co_await getItemsWithFallback(q), HomeRowType::playlists,
                           serverId, title("playlists", "Playlists"));
    std::vector<AggregatedItem> playlists;
    for (auto& item : row.items)
        if (item.type() == QLatin1String("Playlist"))
            playlists.push_back(std::move(item));
    row.items = co_await filterBrowsablePlaylists(client_, std::move(playlists), mediaType);
    row.isAudio = mediaType == QLatin1String("Audio");
    co_return row;
}

QCoro::Task<HomeRow> RowDataSource::loadAudioPlaylists(QString serverId, QString sortBy, QString sortOrder)
{
    HomeRow row = co_await loadPlaylists(serverId, sortBy, sortOrder, QString::fromLatin1("Audio"));
    row.id = QString::fromLatin1("audioPlaylists");
    row.title = title("audioPlaylists", "Audio Playlists");
    row.rowType = HomeRowType::audioPlaylists;
    row.isAudio = true;
    co_return row;
}

} // namespace orvane
