#include "app/ui/screens/home/home_view_model.h"

#include "app/data/repositories/item_mutation_repository.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/home_row_cache_store.h"
#include "app/data/services/row_data_source.h"
#include "app/data/utils/bounded_concurrency.h"
#include "app/preference/home_section_settings.h"
#include "app/preference/user_preferences.h"
#include "server_core/api/media_server_client.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace orvane {
namespace {

const QString kResume = QStringLiteral("resume");
const QString kNextUp = QStringLiteral("nextUp");
const QString kResumeAudio = QStringLiteral("resumeAudio");

bool isEmptyCollection(const AggregatedItem& item)
{
    const Json& raw = item.rawData();
    const auto type = raw.find("Type");
    if (type == raw.end() || !type->is_string())
        return false;
    const std::string& t = type->get_ref<const std::string&>();
    if (t != "BoxSet" && t != "Playlist")
        return false;
    for (const char* key : {"ChildCount", "RecursiveItemCount"}) {
        const auto count = raw.find(key);
        if (count != raw.end() && count->is_number() && count->get<double>() == 0)
            return true;
    }
    return false;
}

QString lastPlayed(const AggregatedItem& item)
{
    const Json& raw = item.rawData();
    const auto data = raw.find("UserData");
    if (data == raw.end() || !data->is_object())
        return {};
    const auto date = data->find("LastPlayedDate");
    return date != data->end() && date->is_string() ? QString::fromStdString(date->get<std::string>()) : QString();
}

// Seerr sections need the Seerr server; the rows they would load stay absent without it.
bool isSeerrSection(HomeSectionType type)
{
    switch (type) {
    case HomeSectionType::seerrShortcuts:
    case HomeSectionType::seerrRecentRequests:
    case HomeSectionType::seerrWatchlist:
    case HomeSectionType::seerrRecentlyAdded:
    case HomeSectionType::seerrPopularMovies:
    case HomeSectionType::seerrUpcomingMovies:
    case HomeSectionType::seerrPopularSeries:
    case HomeSectionType::seerrUpcomingSeries:
    case HomeSectionType::seerrTrending:
    case HomeSectionType::seerrMovieGenres:
    case HomeSectionType::seerrStudios:
    case HomeSectionType::seerrSeriesGenres:
    case HomeSectionType::seerrNetworks:
        return true;
    default:
        return false;
    }
}

const QSet<QString>& excludedRecentCollectionTypes()
{
    static const QSet<QString> types = {QStringLiteral("playlists"), QStringLiteral("boxsets"),
                                        QStringLiteral("livetv"),    QStringLiteral("books"),
                                        QStringLiteral("photos"),    QStringLiteral("homevideos")};
    return types;
}

} // namespace

HomeViewModel::HomeViewModel(std::shared_ptr<RowDataSource> dataSource, std::shared_ptr<UserViewsRepository> userViews,
                             UserPreferences* preferences, std::shared_ptr<HomeRowCacheStore> rowCache, Clock& clock,
                             HomeViewModelOptions options, QObject* parent)
    : QObject(parent), dataSource_(std::move(dataSource)), userViews_(std::move(userViews)),
      preferences_(preferences), rowCache_(std::move(rowCache)), clock_(clock), options_(std::move(options))
{
}

HomeViewModel::~HomeViewModel()
{
    *alive_ = false;
}

std::vector<HomeRow> HomeViewModel::rows() const
{
    std::vector<HomeRow> out;
    if (emptySectionPlaceholders_.isEmpty()) {
        out = rows_;
    } else {
        for (const auto& row : rows_) {
            const bool placeholder = row.isLoading && row.items.empty() && emptySectionPlaceholders_.contains(row.id);
            if (!placeholder)
                out.push_back(row);
        }
    }
    return options_.tvLayout ? onNowThenTags(std::move(out)) : out;
}

std::vector<HomeRow> HomeViewModel::onNowThenTags(std::vector<HomeRow> rows)
{
    auto find = [&](HomeRowType type) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const HomeRow& r) { return r.rowType == type; });
        return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    };
    const int onNow = find(HomeRowType::liveTvOnNow);
    const int tags = find(HomeRowType::liveTv);
    if (onNow < 0 || tags < 0 || tags == onNow + 1)
        return rows;
    HomeRow onNowRow = rows[static_cast<std::size_t>(onNow)];
    HomeRow tagsRow = rows[static_cast<std::size_t>(tags)];
    const int at = std::min(onNow, tags);
    rows.erase(rows.begin() + std::max(onNow, tags));
    rows.erase(rows.begin() + std::min(onNow, tags));
    rows.insert(rows.begin() + at, std::move(tagsRow));
    rows.insert(rows.begin() + at, std::move(onNowRow));
    return rows;
}

std::vector<AggregatedItem> HomeViewModel::filterEmptyElements(const std::vector<AggregatedItem>& items)
{
    std::vector<AggregatedItem> out;
    out.reserve(items.size());
    for (const auto& item : items)
        if (!isEmptyCollection(item))
            out.push_back(item);
    return out;
}

std::vector<AggregatedItem> HomeViewModel::appendNewArrivals(const std::vector<AggregatedItem>& existing,
                                                             const std::vector<AggregatedItem>& fresh)
{
    QSet<QString> seen;
    for (const auto& item : existing)
        seen.insert(item.id());
    std::vector<AggregatedItem> arrivals;
    for (const auto& item : fresh) {
        if (seen.contains(item.id()))
            continue;
        seen.insert(item.id());
        arrivals.push_back(item);
    }
    std::stable_sort(arrivals.begin(), arrivals.end(), [](const AggregatedItem& a, const AggregatedItem& b) {
        const QString da = lastPlayed(a);
        const QString db = lastPlayed(b);
        if (da.isEmpty() != db.isEmpty())
            return db.isEmpty();
        return da > db;
    });
    std::vector<AggregatedItem> out = existing;
    out.insert(out.end(), arrivals.begin(), arrivals.end());
    return out;
}

std::optional<int> HomeViewModel::nextStartIndex(const QString& rowId) const
{
    const auto it = nextStartIndex_.find(rowId);
    return it == nextStartIndex_.end() ? std::nullopt : std::optional<int>(it->second);
}

ImageApi& HomeViewModel::imageApiForServer(const QString&) const
{
    return dataSource_->imageApi();
}

QString HomeViewModel::serverAddress() const
{
    return dataSource_->client().baseUrl();
}

int HomeViewModel::indexOf(const QString& rowId) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == rowId)
            return static_cast<int>(i);
    return -1;
}

void HomeViewModel::setRows(std::vector<HomeRow> rows)
{
    rows_ = std::move(rows);
    emit rowsChanged();
}

void HomeViewModel::setLoading(bool loading)
{
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    emit loadingChanged();
}

void HomeViewModel::replaceRowById(const HomeRow& row)
{
    const int index = indexOf(row.id);
    if (index < 0)
        return;
    std::vector<HomeRow> copy = rows_;
    copy[static_cast<std::size_t>(index)] = row;
    setRows(std::move(copy));
}

void HomeViewModel::saveRowCache()
{
    if (rowCache_ && !options_.cacheKey.isEmpty())
        rowCache_->write(options_.cacheKey, rows_);
}

// ---- sections ----

std::vector<HomeSectionConfig> HomeViewModel::activeSections() const
{
    if (options_.sections)
        return options_.sections();
    if (preferences_)
        return preferences_->homeSections().activeHomeSectionConfigs();
    std::vector<HomeSectionConfig> out;
    for (const auto& c : HomeSectionConfig::builtinDefaults())
        if (c.enabled)
            out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return out;
}

bool HomeViewModel::sectionLoads(const HomeSectionConfig& config) const
{
    if (config.kind != HomeSectionKind::builtin)
        return false; // plug-in sections arrive with the multi-server data
    if (config.type == HomeSectionType::mediaBar || config.type == HomeSectionType::none)
        return false; // the media bar is the slot above the rows
    if (isSeerrSection(config.type))
        return options_.seerrAvailable && options_.seerrAvailable();
    return true;
}

QString HomeViewModel::placeholderIdFor(const HomeSectionConfig& config) const
{
    switch (config.type) {
    case HomeSectionType::resume:
        return kResume;
    case HomeSectionType::nextUp:
        return kNextUp;
    case HomeSectionType::resumeAudio:
        return kResumeAudio;
    default:
        return QStringLiteral("section:") + config.stableId();
    }
}

bool HomeViewModel::rowBelongsToConfig(const HomeRow& row, const HomeSectionConfig& config) const
{
    if (row.id == placeholderIdFor(config))
        return true;
    const auto recorded = sectionRowIds_.find(config.stableId());
    if (recorded != sectionRowIds_.end() && recorded->second.contains(row.id))
        return true;
    if (config.type == HomeSectionType::latestMedia)
        return row.id.startsWith(QStringLiteral("latest_")) || row.id.startsWith(QStringLiteral("mergedtype_latest_"));
    if (config.type == HomeSectionType::recentlyReleased)
        return row.id.startsWith(QStringLiteral("recently_released_"))
               || row.id.startsWith(QStringLiteral("mergedtype_recently_released_"));
    return false;
}

QCoro::Task<bool> HomeViewModel::showCachedRows()
{
    if (!rowCache_ || options_.cacheKey.isEmpty())
        co_return false;
    const QString key = options_.cacheKey;
    auto alive = alive_;
    std::optional<std::vector<HomeRow>> cached = co_await rowCache_->read(key);
    if (!*alive || !cached || cached->empty() || !rows_.empty())
        co_return false;
    shownFromCache_ = true;
    setRows(std::move(*cached));
    co_return true;
}

QCoro::Task<void> HomeViewModel::refresh(bool preserveExisting)
{
    LoadOptions options;
    options.preserveExisting = preserveExisting;
    co_await load(options);
}

QCoro::Task<void> HomeViewModel::load(LoadOptions options)
{
    if (isLoading_) {
        LoadOptions merged = pendingLoad_.value_or(options);
        merged.forceRefresh = merged.forceRefresh || options.forceRefresh;
        merged.newSectionsOnly = merged.newSectionsOnly && options.newSectionsOnly;
        merged.preserveExisting = merged.preserveExisting && options.preserveExisting;
        pendingLoad_ = merged;
        co_return;
    }
    auto alive = alive_;
    LoadOptions next = options;
    for (;;) {
        co_await runLoad(next);
        if (!*alive || !pendingLoad_)
            break;
        next = *pendingLoad_;
        pendingLoad_.reset();
    }
}

QCoro::Task<void> HomeViewModel::runLoad(LoadOptions options)
{
    auto alive = alive_;
    const bool keepRows = options.newSectionsOnly && !rows_.empty();
    // Rows the user paged keep their length through this load; paging itself starts over.
    pagedDuringLoad_ = pagedRowIds_;
    if (!keepRows) {
        nextStartIndex_.clear();
        pagedRowIds_.clear();
    }
    setLoading(true);

    std::vector<HomeSectionConfig> sections;
    for (const auto& config : activeSections())
        if (sectionLoads(config))
            sections.push_back(config);

    // Rows in section order: what a section already shows stays until its new rows arrive
    // (when preserving, or when the first paint came from the cache); else a loading placeholder.
    const bool preserve = options.preserveExisting || shownFromCache_ || keepRows;
    std::vector<HomeRow> laidOut;
    std::vector<HomeSectionConfig> toLoad;
    for (const auto& config : sections) {
        std::vector<HomeRow> existing;
        for (const auto& row : rows_)
            if (rowBelongsToConfig(row, config))
                existing.push_back(row);
        if (keepRows && !existing.empty()) {
            laidOut.insert(laidOut.end(), existing.begin(), existing.end());
            continue;
        }
        toLoad.push_back(config);
        if (preserve && !existing.empty()) {
            laidOut.insert(laidOut.end(), existing.begin(), existing.end());
        } else {
            const QString id = placeholderIdFor(config);
            HomeRow placeholder = HomeRow::empty(id, QString(), HomeRowType::latestMedia);
            placeholder.isLoading = true;
            emptySectionPlaceholders_.insert(id);
            laidOut.push_back(placeholder);
        }
    }
    setRows(std::move(laidOut));

    std::function<QCoro::Task<bool>(const HomeSectionConfig&)> loadOne =
        [this, alive, preserve, force = options.forceRefresh](const HomeSectionConfig& config) -> QCoro::Task<bool> {
        const HomeSectionConfig section = config;
        SectionResult result = co_await loadSection(section, force);
        if (*alive)
            applySectionResult(section, std::move(result), preserve);
        co_return true;
    };
    co_await mapBounded<HomeSectionConfig, bool>(toLoad, kSectionConcurrency, loadOne);
    if (!*alive)
        co_return;
    shownFromCache_ = false;
    setLoading(false);
    saveRowCache();
}

void HomeViewModel::applySectionResult(const HomeSectionConfig& config, SectionResult result, bool preserve)
{
    std::vector<HomeRow> loaded = std::move(result.rows);
    if (result.failed) {
        bool hasSettledRow = false;
        for (const auto& row : rows_)
            if (rowBelongsToConfig(row, config) && !row.isLoading)
                hasSettledRow = true;
        if (preserve && hasSettledRow)
            return;
        loaded.clear();
    }
    // The user may have removed the section meanwhile.
    const auto active = activeSections();
    const bool stillActive = std::any_of(active.begin(), active.end(),
                                         [&](const HomeSectionConfig& c) { return c.stableId() == config.stableId(); });
    if (!stillActive)
        return;

    std::vector<HomeRow> cleaned;
    for (auto& row : loaded) {
        std::vector<AggregatedItem> items = filterEmptyElements(row.items);
        if (items.empty() && row.rowType != HomeRowType::liveTv)
            continue;
        HomeRowChanges changes;
        changes.items = std::move(items);
        HomeRow next = row.copyWith(std::move(changes));
        const int current = indexOf(next.id);
        if (current >= 0 && (pagedRowIds_.contains(next.id) || pagedDuringLoad_.contains(next.id))
            && rows_[static_cast<std::size_t>(current)].items.size() > next.items.size())
            next = rows_[static_cast<std::size_t>(current)];
        cleaned.push_back(std::move(next));
    }

    QSet<QString> newIds;
    for (const auto& row : cleaned)
        newIds.insert(row.id);
    std::vector<HomeRow> copy;
    bool inserted = false;
    for (const auto& row : rows_) {
        if (newIds.contains(row.id) || rowBelongsToConfig(row, config)) {
            if (!inserted) {
                copy.insert(copy.end(), cleaned.begin(), cleaned.end());
                inserted = true;
            }
            continue;
        }
        copy.push_back(row);
    }
    if (!inserted)
        copy.insert(copy.end(), cleaned.begin(), cleaned.end());
    sectionRowIds_[config.stableId()] = newIds;
    const QString placeholder = placeholderIdFor(config);
    if (!newIds.contains(placeholder))
        emptySectionPlaceholders_.remove(placeholder);
    for (const auto& id : newIds)
        emptySectionPlaceholders_.remove(id);
    setRows(std::move(copy));
}

QCoro::Task<HomeViewModel::SectionResult> HomeViewModel::loadSection(HomeSectionConfig config, bool)
{
    SectionResult result;
    const QString server = serverAddress();
    RowDataSource& source = *dataSource_;
    try {
        switch (config.type) {
        case HomeSectionType::resume: {
            HomeRow row = co_await source.loadResume(server);
            result.rows.push_back(std::move(row));
            break;
        }
        case HomeSectionType::nextUp: {
            HomeRow row = co_await source.loadNextUp(server);
            result.rows.push_back(std::move(row));
            break;
        }
        case HomeSectionType::resumeAudio: {
            HomeRow row = co_await source.loadResumeAudio(server);
            result.rows.push_back(std::move(row));
            break;
        }
        case HomeSectionType::latestMedia: {
            std::vector<HomeRow> rows = co_await loadRecentRows(true);
            result.rows = std::move(rows);
            break;
        }
        case HomeSectionType::recentlyReleased: {
            std::vector<HomeRow> rows = co_await loadRecentRows(false);
            result.rows = std::move(rows);
            break;
        }
        case HomeSectionType::libraryTilesSmall:
        case HomeSectionType::libraryButtons: {
            HomeRow row = co_await source.loadLibraryTiles(server, HomeRowType::libraryTilesSmall);
            result.rows.push_back(std::move(row));
            break;
        }
        case HomeSectionType::playlists: {
            HomeRow row = co_await source.loadPlaylists(server);
            result.rows.push_back(std::move(row));
            break;
        }
        case HomeSectionType::collections: {
            HomeRow row = co_await source.loadCollections(server, QStringLiteral("SortName"),
                                                          QStringLiteral("Ascending"));
            result.rows.push_back(std::move(row));
            break;
        }
        case HomeSectionType::onNow: {
            HomeRow row = co_await source.loadOnNow(server);
            result.rows.push_back(std::move(row));
            break;
        }
        default:
            // Rows of the external services, the calendars and the plug-ins come with their
            // subsystems; until then the section shows nothing.
            break;
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "[Home] Failed to load section" << serializedName(config.type) << ":" << error.what();
        result.failed = true;
    }
    co_return result;
}

QCoro::Task<std::vector<HomeRow>> HomeViewModel::loadRecentRows(bool latest)
{
    if (!userViews_)
        co_return std::vector<HomeRow>{};
    // The libraries and the user's exclusions are asked for together.
    QCoro::Task<std::vector<AggregatedLibrary>> viewsRequest = userViews_->getAllViewsIncludingHidden();
    QCoro::Task<UserConfiguration> configurationRequest = userViews_->cachedUserConfiguration();
    std::vector<AggregatedLibrary> views = co_await std::move(viewsRequest);
    QSet<QString> excluded;
    try {
        UserConfiguration configuration = co_await std::move(configurationRequest);
        for (const auto& id : configuration.latestItemsExcludes)
            excluded.insert(id);
    } catch (const std::exception&) {
    }
    std::vector<AggregatedLibrary> eligible;
    for (const auto& view : views)
        if (!excludedRecentCollectionTypes().contains(view.collectionType.toLower()) && !excluded.contains(view.id))
            eligible.push_back(view);

    const QString server = serverAddress();
    RowDataSource* source = dataSource_.get();
    std::function<QCoro::Task<std::optional<HomeRow>>(const AggregatedLibrary&)> rowFor =
        [source, server, latest](const AggregatedLibrary& library) -> QCoro::Task<std::optional<HomeRow>> {
        const AggregatedLibrary lib = library;
        const QString type = lib.collectionType.toLower();
        const std::optional<QString> collectionType = type.isEmpty() ? std::nullopt : std::optional<QString>(type);
        try {
            HomeRow row;
            if (latest)
                row = co_await source->loadLatestMedia(lib.id, lib.name, server, collectionType);
            else
                row = co_await source->loadRecentlyReleased(lib.id, lib.name, server, collectionType);
            std::optional<HomeRow> out(row);
            co_return out;
        } catch (const std::exception& error) {
            qWarning().noquote() << "[Home] Failed to load the recent row of" << lib.name << ":" << error.what();
            co_return std::nullopt;
        }
    };
    const int all = std::max<int>(1, static_cast<int>(eligible.size()));
    std::vector<std::optional<HomeRow>> loaded =
        co_await mapBounded<AggregatedLibrary, std::optional<HomeRow>>(eligible, all, rowFor);
    std::vector<HomeRow> out;
    for (auto& row : loaded)
        if (row && !row->items.empty())
            out.push_back(std::move(*row));
    co_return out;
}

// ---- paging ----

QCoro::Task<void> HomeViewModel::loadMoreForRow(int index)
{
    const std::vector<HomeRow> visible = rows();
    if (index < 0 || index >= static_cast<int>(visible.size()))
        co_return;
    const QString id = visible[static_cast<std::size_t>(index)].id;
    const int at = indexOf(id);
    if (at < 0)
        co_return;
    const HomeRow row = rows_[static_cast<std::size_t>(at)];
    if (!row.hasMore() || loadingMoreRowIds_.contains(id))
        co_return;
    loadingMoreRowIds_.insert(id);
    pagedRowIds_.insert(id);
    auto alive = alive_;
    const int start = nextStartIndex(id).value_or(static_cast<int>(row.items.size()));
    try {
        RowDataSource::Page page = co_await dataSource_->loadMore(start, row, serverAddress());
        if (!*alive)
            co_return;
        nextStartIndex_[id] = start + kPageSize;
        std::vector<AggregatedItem> kept = filterEmptyElements(page.items);
        const std::int64_t dropped = static_cast<std::int64_t>(page.items.size() - kept.size());
        const int current = indexOf(id);
        if (current >= 0) {
            const HomeRow& now = rows_[static_cast<std::size_t>(current)];
            HomeRowChanges changes;
            changes.totalCount = kept.size() > now.items.size() ? page.totalCount - dropped
                                                                : static_cast<std::int64_t>(kept.size());
            changes.items = std::move(kept);
            replaceRowById(now.copyWith(std::move(changes)));
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[Home] Page of" << id << "failed:" << error.what();
    }
    if (*alive)
        loadingMoreRowIds_.remove(id);
}

// ---- return to home and user data ----

void HomeViewModel::returnedToHome()
{
    returnRefresh_ = clock_.schedule(kReturnRefreshDelay, this, [this] { refreshResumeAndNextUp(); });
}

QCoro::Task<void> HomeViewModel::refreshResumeAndNextUp()
{
    if (isLoading_ || refreshingResumeAndNextUp_)
        co_return;
    refreshingResumeAndNextUp_ = true;
    auto alive = alive_;
    // The three reloads run at once; each replaces its row when it answers.
    QCoro::Task<void> resume = refreshRowInPlace(kResume, 0);
    QCoro::Task<void> nextUp = refreshRowInPlace(kNextUp, 1);
    QCoro::Task<void> audio = refreshRowInPlace(kResumeAudio, 2);
    co_await resume;
    co_await nextUp;
    co_await audio;
    if (!*alive)
        co_return;
    refreshingResumeAndNextUp_ = false;
    saveRowCache();
}

QCoro::Task<void> HomeViewModel::refreshRowInPlace(QString rowId, int which)
{
    if (indexOf(rowId) < 0)
        co_return;
    auto alive = alive_;
    const QString server = serverAddress();
    HomeRow loaded;
    try {
        if (which == 0)
            loaded = co_await dataSource_->loadResume(server);
        else if (which == 1)
            loaded = co_await dataSource_->loadNextUp(server);
        else
            loaded = co_await dataSource_->loadResumeAudio(server);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[Home] Refresh of" << rowId << "failed:" << error.what();
        co_return;
    }
    if (!*alive)
        co_return;
    const int index = indexOf(rowId);
    if (index < 0)
        co_return;
    std::vector<AggregatedItem> items = filterEmptyElements(loaded.items);
    nextStartIndex_.erase(rowId);
    std::vector<HomeRow> copy = rows_;
    if (!items.empty()) {
        emptySectionPlaceholders_.remove(rowId);
        HomeRowChanges changes;
        changes.items = std::move(items);
        changes.isLoading = false;
        copy[static_cast<std::size_t>(index)] = copy[static_cast<std::size_t>(index)].copyWith(std::move(changes));
    } else {
        emptySectionPlaceholders_.insert(rowId);
        copy.erase(copy.begin() + index);
    }
    setRows(std::move(copy));
}

void HomeViewModel::applyUserDataChange(const QString& itemId, const Json& change)
{
    std::optional<std::vector<HomeRow>> copy;
    bool inContinueRows = false;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const HomeRow& row = rows_[r];
        std::optional<std::vector<AggregatedItem>> items;
        for (std::size_t i = 0; i < row.items.size(); ++i) {
            if (row.items[i].id() != itemId)
                continue;
            if (!items)
                items = row.items;
            (*items)[i] = ItemMutationRepository::applyUserDataChange(row.items[i], change);
        }
        if (!items)
            continue;
        if (row.id == kResume || row.id == kNextUp || row.id == kResumeAudio)
            inContinueRows = true;
        if (!copy)
            copy = rows_;
        HomeRowChanges changes;
        changes.items = std::move(*items);
        (*copy)[r] = row.copyWith(std::move(changes));
    }
    if (copy)
        setRows(std::move(*copy));
    // Played state and position decide what continue watching and next up hold.
    const bool movesItem = change.is_object() && (change.contains("Played") || change.contains("PlaybackPositionTicks"));
    if (movesItem && (inContinueRows || change.value("Played", false)))
        refreshResumeAndNextUp();
}

} // namespace orvane
