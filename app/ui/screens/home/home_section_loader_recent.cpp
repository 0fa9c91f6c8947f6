// The recent rows of the home sections (per library, or merged per library kind) and the
// continue-watching row merged with next up.
#include "app/ui/screens/home/home_section_loader.h"

#include "app/data/repositories/user_views_repository.h"
#include "app/data/utils/bounded_concurrency.h"
#include "app/data/utils/latest_media_row_normalizer.h"
#include "app/preference/user_preferences.h"
#include "orvane_net/server_date.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>

namespace orvane {
namespace {

QString lit(const char* text) { return QString::fromLatin1(text); }

const QSet<QString>& excludedRecentCollectionTypes()
{
    static const QSet<QString> types = {lit("playlists"), lit("boxsets"), lit("livetv"),
                                        lit("books"),     lit("photos"),  lit("homevideos")};
    return types;
}

std::optional<QDateTime> dateField(const Json& raw, const char* key)
{
    const auto it = raw.find(key);
    if (it == raw.end())
        return std::nullopt;
    return parseServerDate(*it);
}

} // namespace

std::optional<QDateTime> HomeSectionLoader::dateCreatedOf(const AggregatedItem& item)
{
    return dateField(item.rawData(), "DateCreated");
}

std::optional<QDateTime> HomeSectionLoader::premiereDateOf(const AggregatedItem& item)
{
    const Json& raw = item.rawData();
    if (auto premiere = dateField(raw, "PremiereDate"))
        return premiere;
    const auto year = raw.find("ProductionYear");
    if (year != raw.end() && year->is_number_integer())
        return QDateTime(QDate(year->get<int>(), 1, 1), QTime(0, 0), Qt::LocalTime);
    return dateCreatedOf(item);
}

QCoro::Task<std::vector<HomeRow>> HomeSectionLoader::loadRecentRows(bool latest)
{
    if (!services_.userViews)
        co_return std::vector<HomeRow>{};
    // The libraries and the user's exclusions are asked for together; both requests are awaited
    // before a failure of the first is passed on.
    QCoro::Task<std::vector<AggregatedLibrary>> viewsRequest = services_.userViews->getAllViewsIncludingHidden();
    QCoro::Task<UserConfiguration> configurationRequest = services_.userViews->cachedUserConfiguration();
    std::vector<AggregatedLibrary> views;
    std::exception_ptr viewsError;
    try {
        views = co_await std::move(viewsRequest);
    } catch (...) {
        viewsError = std::current_exception();
    }
    QSet<QString> excluded;
    try {
        UserConfiguration configuration = co_await std::move(configurationRequest);
        for (const auto& id : configuration.latestItemsExcludes)
            excluded.insert(id);
    } catch (const std::exception&) {
    }
    if (viewsError)
        std::rethrow_exception(viewsError);
    std::vector<AggregatedLibrary> eligible;
    for (const auto& view : views)
        if (!excludedRecentCollectionTypes().contains(view.collectionType.toLower()) && !excluded.contains(view.id))
            eligible.push_back(view);

    const QString server = serverAddress();
    RowDataSource* source = services_.dataSource.get();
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

    const bool mergeByType = services_.preferences
                             && services_.preferences->get(UserPreferences::mergeRecentRowsByType());
    std::vector<HomeRow> out;
    if (!mergeByType) {
        const int all = std::max<int>(1, static_cast<int>(eligible.size()));
        std::vector<std::optional<HomeRow>> loaded =
            co_await mapBounded<AggregatedLibrary, std::optional<HomeRow>>(eligible, all, rowFor);
        for (auto& row : loaded)
            if (row && !row->items.empty())
                out.push_back(std::move(*row));
        co_return out;
    }

    // One row per library kind, kinds in order of first appearance.
    std::vector<QString> kinds;
    std::map<QString, std::vector<AggregatedLibrary>> groups;
    for (const auto& library : eligible) {
        const QString kind = library.collectionType.toLower();
        if (!groups.count(kind))
            kinds.push_back(kind);
        groups[kind].push_back(library);
    }
    const QString prefix = latest ? lit("latest") : lit("recently_released");
    for (const QString& kind : kinds) {
        const std::vector<AggregatedLibrary> group = groups[kind];
        const int all = std::max<int>(1, static_cast<int>(group.size()));
        std::vector<std::optional<HomeRow>> loaded =
            co_await mapBounded<AggregatedLibrary, std::optional<HomeRow>>(group, all, rowFor);
        std::vector<AggregatedItem> items;
        QSet<QString> seen;
        for (const auto& row : loaded) {
            if (!row)
                continue;
            for (const auto& item : row->items)
                if (!seen.contains(item.id())) {
                    seen.insert(item.id());
                    items.push_back(item);
                }
        }
        if (items.empty())
            continue;
        // Newest first; items without a date last, in their merged order.
        std::vector<std::pair<std::optional<QDateTime>, AggregatedItem>> dated;
        dated.reserve(items.size());
        for (const auto& item : items)
            dated.emplace_back(latest ? dateCreatedOf(item) : premiereDateOf(item), item);
        std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
            if (a.first.has_value() != b.first.has_value())
                return a.first.has_value();
            return a.first && *a.first > *b.first;
        });
        items.clear();
        for (auto& entry : dated)
            items.push_back(std::move(entry.second));
        const std::optional<QString> collectionType = kind.isEmpty() ? std::nullopt : std::optional<QString>(kind);
        items = normalizeLatestMediaItems(std::move(items), kMergedRowLimit, collectionType);
        if (items.empty())
            continue;
        const QString descriptor = genericDescriptorForCollectionType(services_.titles, kind);
        HomeRow row;
        row.id = lit("mergedtype_") + prefix + QLatin1Char('_') + kind;
        row.title = latest ? title("latestLibraryName", "Recently Added %1", descriptor)
                           : title("recentlyReleasedLibraryName", "Recently Released %1", descriptor);
        row.rowType = latest ? HomeRowType::latestMedia : HomeRowType::recentlyReleased;
        row.totalCount = static_cast<std::int64_t>(items.size());
        row.isAudio = kind == QLatin1String("music");
        row.items = std::move(items);
        out.push_back(std::move(row));
    }
    co_return out;
}

std::vector<AggregatedItem> HomeSectionLoader::withoutHidden(const QString& rowId,
                                                             const std::vector<AggregatedItem>& items) const
{
    UserPreferences* prefs = services_.preferences;
    const bool nextUp = rowId == QLatin1String("nextUp");
    if (!prefs || (!nextUp && rowId != QLatin1String("resume") && rowId != QLatin1String("resumeAudio")))
        return items;
    auto fieldsOf = [](const AggregatedItem& item) {
        UserPreferences::HiddenRowFields fields;
        fields.id = item.id();
        const Json& raw = item.rawData();
        const auto series = raw.find("SeriesId");
        if (series != raw.end() && series->is_string())
            fields.seriesId = QString::fromStdString(series->get<std::string>());
        const QString played = RowDataSource::lastPlayedOf(item);
        if (!played.isEmpty())
            fields.lastPlayedDate = played;
        return fields;
    };
    const QList<AggregatedItem> list(items.begin(), items.end());
    const QList<AggregatedItem> kept =
        nextUp ? prefs->filterNextUp(list, fieldsOf) : prefs->filterContinueWatching(list, fieldsOf);
    return std::vector<AggregatedItem>(kept.begin(), kept.end());
}

QCoro::Task<HomeRow> HomeSectionLoader::loadMergedResume(bool multi)
{
    const QString server = serverAddress();
    MultiServerRepository* merged = multi ? services_.multiServer.get() : nullptr;
    HomeRow resume;
    HomeRow nextUp;
    if (merged) {
        resume = co_await merged->getAggregatedResume();
        nextUp = co_await merged->getAggregatedNextUp();
    } else {
        resume = co_await services_.dataSource->loadResume(server);
        nextUp = co_await services_.dataSource->loadNextUp(server);
    }
    std::vector<AggregatedItem> items = withoutHidden(lit("resume"), resume.items);
    QSet<QString> seen;
    for (const auto& item : items)
        seen.insert(item.id());
    for (const auto& item : withoutHidden(lit("nextUp"), nextUp.items))
        if (!seen.contains(item.id())) {
            seen.insert(item.id());
            items.push_back(item);
        }
    HomeRow row;
    row.id = lit("resume");
    row.title = title("continueWatchingAndNextUp", "Continue Watching & Next Up");
    row.rowType = HomeRowType::resume;
    row.totalCount = std::max<std::int64_t>(static_cast<std::int64_t>(items.size()),
                                            resume.totalCount + nextUp.totalCount);
    row.items = std::move(items);
    co_return row;
}

QCoro::Task<std::optional<std::vector<AggregatedItem>>> HomeSectionLoader::loadMergedResumePage(int startIndex)
{
    const QString server = serverAddress();
    RowDataSource* source = services_.dataSource.get();
    // Both pages at once; a failing one counts as none.
    auto rowOrNull = [](QString label, QCoro::Task<HomeRow> loading) -> QCoro::Task<std::optional<HomeRow>> {
        try {
            HomeRow row = co_await std::move(loading);
            std::optional<HomeRow> out(row);
            co_return out;
        } catch (const std::exception& error) {
            qWarning().noquote() << "[Home] Failed to load " + label + " for the merged row: " + QString::fromUtf8(error.what());
        }
        co_return std::nullopt;
    };
    QCoro::Task<std::optional<HomeRow>> resumeTask = rowOrNull(lit("resume"), source->loadResume(server, startIndex));
    QCoro::Task<std::optional<HomeRow>> nextUpTask = rowOrNull(lit("next up"), source->loadNextUp(server, startIndex));
    std::optional<HomeRow> resume = co_await std::move(resumeTask);
    std::optional<HomeRow> nextUp = co_await std::move(nextUpTask);
    if (!resume && !nextUp)
        co_return std::nullopt;
    std::vector<AggregatedItem> items;
    if (resume)
        items = withoutHidden(lit("resume"), resume->items);
    if (nextUp)
        for (auto& item : withoutHidden(lit("nextUp"), nextUp->items))
            items.push_back(std::move(item));
    std::optional<std::vector<AggregatedItem>> out(items);
    co_return out;
}

} // namespace orvane
