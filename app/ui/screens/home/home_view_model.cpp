#include "app/ui/screens/home/home_view_model.h"

#include "app/data/repositories/multi_server_repository.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/home_row_cache_store.h"
#include "app/data/services/row_data_source.h"
#include "app/data/utils/bounded_concurrency.h"
#include "app/preference/home_section_settings.h"
#include "app/preference/user_preferences.h"
#include "app/ui/screens/home/home_section_loader.h"
#include "server_core/api/media_server_client.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace orvane {
namespace {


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

} // namespace

HomeViewModel::HomeViewModel(std::shared_ptr<RowDataSource> dataSource, std::shared_ptr<UserViewsRepository> userViews,
                             UserPreferences* preferences, std::shared_ptr<HomeRowCacheStore> rowCache, Clock& clock,
                             HomeViewModelOptions options, QObject* parent)
    : QObject(parent), dataSource_(std::move(dataSource)), userViews_(std::move(userViews)),
      preferences_(preferences), rowCache_(std::move(rowCache)), clock_(clock), options_(std::move(options))
{
    HomeSectionServices services;
    services.dataSource = dataSource_;
    services.userViews = userViews_;
    services.multiServer = options_.multiServer;
    services.preferences = preferences_;
    services.titles = options_.titles;
    services.offline = options_.offline;
    services.seerrAvailable = options_.seerrAvailable;
    services.companionAvailable = options_.companionAvailable;
    services.externalSection = options_.externalSection;
    loader_ = std::make_unique<HomeSectionLoader>(std::move(services));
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

ImageApi& HomeViewModel::imageApiForServer(const QString& serverId) const
{
    if (options_.multiServer && !loader_->isThisServer(serverId))
        if (ImageApi* api = options_.multiServer->getImageApiForServer(serverId))
            return *api;
    return dataSource_->imageApi();
}

QString HomeViewModel::serverAddress() const
{
    return loader_->serverAddress();
}

bool HomeViewModel::mergesContinueWatching() const
{
    return preferences_ && preferences_->effectiveMergeContinueWatchingNextUp();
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
        if (options_.multiServer)
            options_.multiServer->clearOffsets();
    }
    setLoading(true);

    if (!keepRows)
        deferredSections_.clear();
    // The switches and states this load decides by, read once.
    const HomeSectionFilter filter = loader_->snapshot();
    multiServerThisLoad_ = filter.multiServer;
    const std::vector<HomeSectionConfig> configured = activeSections();
    co_await loader_->resolveRowSessions(configured);
    if (!*alive)
        co_return;
    std::vector<HomeSectionConfig> sections = loader_->loadingSections(configured, filter);
    // Merged with continue watching, next up has no row of its own; the merged row loads on its
    // own while the other sections load.
    const bool mergeResume = mergesContinueWatching();
    if (mergeResume)
        sections.erase(std::remove_if(sections.begin(), sections.end(),
                                      [](const HomeSectionConfig& c) {
                                          return c.kind == HomeSectionKind::builtin && c.type == HomeSectionType::nextUp;
                                      }),
                       sections.end());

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
        if (preserve && !existing.empty()) {
            toLoad.push_back(config);
            laidOut.insert(laidOut.end(), existing.begin(), existing.end());
            continue;
        }
        const QString id = placeholderIdFor(config);
        HomeRow placeholder = HomeRow::empty(id, QString(), HomeRowType::latestMedia);
        placeholder.isLoading = true;
        // Sections past the first ones wait, as visible loading rows, until the screen nears them.
        const bool defer = options_.eagerSections && toLoad.size() >= static_cast<std::size_t>(*options_.eagerSections);
        if (defer) {
            deferredSections_[id] = config;
        } else {
            toLoad.push_back(config);
            emptySectionPlaceholders_.insert(id);
        }
        laidOut.push_back(placeholder);
    }
    setRows(std::move(laidOut));

    if (mergeResume) {
        const auto resume = std::find_if(toLoad.begin(), toLoad.end(), [](const HomeSectionConfig& c) {
            return c.kind == HomeSectionKind::builtin && c.type == HomeSectionType::resume;
        });
        if (resume != toLoad.end()) {
            toLoad.erase(resume);
            loadResumeAndNextUpInBackground();
        }
    }

    std::function<QCoro::Task<bool>(const HomeSectionConfig&)> loadOne =
        [this, alive, preserve, force = options.forceRefresh,
         multi = filter.multiServer](const HomeSectionConfig& config) -> QCoro::Task<bool> {
        const HomeSectionConfig section = config;
        SectionResult result = co_await loadSection(section, force, multi);
        if (*alive)
            applySectionResult(section, std::move(result), preserve);
        co_return true;
    };
    deferredSectionLoader_ = loadOne;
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

QCoro::Task<HomeViewModel::SectionResult> HomeViewModel::loadSection(HomeSectionConfig config, bool forceRefresh,
                                                                     bool multiServer)
{
    SectionResult result;
    try {
        std::vector<HomeRow> rows = co_await loader_->loadSection(config, forceRefresh, multiServer);
        for (auto& row : rows) {
            std::vector<AggregatedItem> kept = loader_->withoutHidden(row.id, row.items);
            if (kept.size() != row.items.size()) {
                HomeRowChanges changes;
                changes.totalCount = std::max<std::int64_t>(
                    0, row.totalCount - static_cast<std::int64_t>(row.items.size() - kept.size()));
                changes.items = std::move(kept);
                row = row.copyWith(std::move(changes));
            }
            result.rows.push_back(std::move(row));
        }
    } catch (const std::exception& error) {
        const QString name = config.kind == HomeSectionKind::builtin ? serializedName(config.type) : config.stableId();
        qWarning().noquote() << "[Home] Failed to load section" << name << ":" << error.what();
        result.failed = true;
    }
    co_return result;
}

QCoro::Task<void> HomeViewModel::loadResumeAndNextUpInBackground(bool fromStart)
{
    if (mergedResumeLoading_)
        co_return;
    const auto active = activeSections();
    const auto resume = std::find_if(active.begin(), active.end(), [](const HomeSectionConfig& c) {
        return c.kind == HomeSectionKind::builtin && c.type == HomeSectionType::resume;
    });
    if (resume == active.end())
        co_return;
    const HomeSectionConfig config = *resume;
    mergedResumeLoading_ = true;
    auto alive = alive_;
    SectionResult result;
    try {
        HomeRow row = co_await loader_->loadMergedResume(multiServerThisLoad_);
        result.rows.push_back(std::move(row));
    } catch (const std::exception& error) {
        qWarning().noquote() << "[Home] Failed to load continue watching and next up:" << error.what();
        result.failed = true;
    }
    if (!*alive)
        co_return;
    mergedResumeLoading_ = false;
    if (fromStart && !result.failed) {
        pagedRowIds_.remove(kResume);
        pagedDuringLoad_.remove(kResume);
        nextStartIndex_.erase(kResume);
    }
    applySectionResult(config, std::move(result), true);
    if (!isLoading_)
        saveRowCache();
}

QCoro::Task<void> HomeViewModel::loadSectionsNear(std::vector<QString> rowIds)
{
    if (!deferredSectionLoader_)
        co_return;
    std::vector<HomeSectionConfig> due;
    for (const auto& id : rowIds) {
        const auto it = deferredSections_.find(id);
        if (it == deferredSections_.end())
            continue;
        due.push_back(it->second);
        deferredSections_.erase(it);
    }
    if (due.empty())
        co_return;
    auto alive = alive_;
    const auto loader = deferredSectionLoader_;
    co_await mapBounded<HomeSectionConfig, bool>(due, kSectionConcurrency, loader);
    if (*alive)
        saveRowCache();
}

} // namespace orvane
