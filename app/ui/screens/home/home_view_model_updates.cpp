// HomeViewModel after the first load: paging rows, the continue-watching refresh on coming back
// to home, and published user-data changes.
#include "app/ui/screens/home/home_view_model.h"

#include "app/data/repositories/item_mutation_repository.h"
#include "app/data/repositories/multi_server_repository.h"
#include "app/data/services/row_data_source.h"
#include "app/preference/user_preferences.h"
#include "app/ui/screens/home/home_section_loader.h"
#include "server_core/api/media_server_client.h"

#include <QDebug>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

std::vector<AggregatedItem> firstOfEachId(const std::vector<AggregatedItem>& items)
{
    QSet<QString> seen;
    std::vector<AggregatedItem> out;
    for (const auto& item : items)
        if (!seen.contains(item.id())) {
            seen.insert(item.id());
            out.push_back(item);
        }
    return out;
}

} // namespace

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
    if (id == kResume && !multiServerThisLoad_ && mergesContinueWatching()) {
        co_await loadMoreMergedResume(row);
        if (*alive)
            loadingMoreRowIds_.remove(id);
        co_return;
    }
    // Rows merged across servers page on every server; a plug-in row of another server on that
    // server; everything else on the active server. The continue-watching rows leave out what
    // the user hid, so their next page starts after the 15 asked for, not after what is shown.
    const bool merged = multiServerThisLoad_ && options_.multiServer && !id.startsWith(QStringLiteral("pluginDynamic:"));
    const bool hides = !merged && preferences_ && (id == kResume || id == kNextUp || id == kResumeAudio);
    const int start = nextStartIndex(id).value_or(hides ? kPageSize : static_cast<int>(row.items.size()));
    try {
        RowDataSource::Page page;
        if (merged) {
            MultiServerRepository::Page next = co_await options_.multiServer->loadMore(row);
            page.items = std::move(next.items);
            page.totalCount = next.totalCount;
        } else {
            const std::optional<ServerUserSession> session = loader_->sessionForRow(id);
            const QString server = session ? session->client->baseUrl() : serverAddress();
            page = co_await loader_->dataSourceFor(session).loadMore(start, row, server);
        }
        if (!*alive)
            co_return;
        nextStartIndex_[id] = start + kPageSize;
        const int current = indexOf(id);
        if (current >= 0) {
            const HomeRow& now = rows_[static_cast<std::size_t>(current)];
            HomeRowChanges changes;
            if (hides) {
                std::vector<AggregatedItem> kept = filterEmptyElements(firstOfEachId(loader_->withoutHidden(id, page.items)));
                const std::int64_t beyond = page.totalCount - (start + kPageSize);
                const std::int64_t remaining = page.items.size() > now.items.size() && beyond > 0 ? beyond : 0;
                changes.totalCount = static_cast<std::int64_t>(kept.size()) + remaining;
                changes.items = std::move(kept);
            } else {
                std::vector<AggregatedItem> kept = filterEmptyElements(page.items);
                const std::int64_t dropped = static_cast<std::int64_t>(page.items.size() - kept.size());
                changes.totalCount = kept.size() > now.items.size() ? page.totalCount - dropped
                                                                    : static_cast<std::int64_t>(kept.size());
                changes.items = std::move(kept);
            }
            replaceRowById(now.copyWith(std::move(changes)));
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[Home] Page of" << id << "failed:" << error.what();
    }
    if (*alive)
        loadingMoreRowIds_.remove(id);
}

QCoro::Task<void> HomeViewModel::loadMoreMergedResume(HomeRow row)
{
    const int start = nextStartIndex(row.id).value_or(static_cast<int>(row.items.size()));
    auto alive = alive_;
    std::optional<std::vector<AggregatedItem>> fresh = co_await loader_->loadMergedResumePage(start);
    if (!*alive || !fresh)
        co_return;
    nextStartIndex_[row.id] = start + kPageSize;
    const int index = indexOf(row.id);
    if (index < 0)
        co_return;
    const HomeRow& now = rows_[static_cast<std::size_t>(index)];
    std::vector<AggregatedItem> merged = filterEmptyElements(appendNewArrivals(now.items, *fresh));
    HomeRowChanges changes;
    if (merged.size() == now.items.size())
        changes.totalCount = static_cast<std::int64_t>(merged.size()); // nothing new: paging ends
    changes.items = std::move(merged);
    replaceRowById(now.copyWith(std::move(changes)));
}

// ---- return to home and user data ----

void HomeViewModel::returnedToHome()
{
    returnRefresh_ = clock_.schedule(kReturnRefreshDelay, this, [this] { refreshResumeAndNextUp(); });
}

QCoro::Task<void> HomeViewModel::refreshResumeAndNextUp()
{
    if (isLoading_)
        co_return;
    if (mergesContinueWatching()) {
        co_await loadResumeAndNextUpInBackground(true);
        co_return;
    }
    if (refreshingResumeAndNextUp_)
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
    MultiServerRepository* merged = multiServerThisLoad_ ? options_.multiServer.get() : nullptr;
    HomeRow loaded;
    try {
        if (merged && which == 0)
            loaded = co_await merged->getAggregatedResume();
        else if (merged && which == 1)
            loaded = co_await merged->getAggregatedNextUp();
        else if (merged)
            loaded = co_await merged->getAggregatedResumeAudio();
        else if (which == 0)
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
    std::vector<AggregatedItem> items = filterEmptyElements(loader_->withoutHidden(rowId, loaded.items));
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
