#pragma once
// HomeViewModel: the rows of the home screen for the signed-in user. Loads the configured home
// sections three at a time into titled rows (placeholders first, replaced where they stood),
// pages rows on demand, refreshes continue watching and next up when the user comes back to
// home, and takes over published user-data changes of the items it shows.
//
// Rows are identified by id, never by position: paging, refreshes and replacements look the row
// up again after every await, and a row that disappeared meanwhile is left alone.
#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <orvane_core/clock.h>

#include "app/data/models/home_row.h"
#include "app/data/services/row_data_source.h"
#include "app/preference/home_section_config.h"

namespace orvane {

class HomeRowCacheStore;
class HomeSectionLoader;
class ImageApi;
class MultiServerRepository;
class UserPreferences;
class UserViewsRepository;

struct HomeViewModelOptions {
    bool tvLayout = false;
    // The row cache's key; empty: no cache.
    QString cacheKey;
    // The sections in display order; unset: the preferences' active sections, else the built-in
    // defaults that are enabled.
    std::function<std::vector<HomeSectionConfig>()> sections;
    // Whether a Seerr server is configured and reachable; without one the Seerr sections are
    // skipped and their rows stay absent.
    std::function<bool()> seerrAvailable;
    // The cross-server repository: merged rows in the cross-server mode, and the sessions of
    // other servers whose plug-in sections the user added.
    std::shared_ptr<MultiServerRepository> multiServer;
    // No server reachable: only the sections that can show without one load.
    std::function<bool()> offline;
    std::function<bool()> companionAvailable;
    // The rows of the external services' sections (Seerr, IMDb, TMDB, calendars, seasonal).
    std::function<QCoro::Task<std::vector<HomeRow>>(HomeSectionConfig)> externalSection;
    RowTitles titles;
    // How many sections load at once; the rest stay loading rows until `loadSectionsNear` asks
    // for them. Unset: every section loads.
    std::optional<int> eagerSections;
};

class HomeViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)

public:
    static constexpr int kPageSize = 15;
    static constexpr int kSectionConcurrency = 3;
    static constexpr std::chrono::milliseconds kReturnRefreshDelay{300};
    static inline const QString kResume = QStringLiteral("resume");
    static inline const QString kNextUp = QStringLiteral("nextUp");
    static inline const QString kResumeAudio = QStringLiteral("resumeAudio");

    HomeViewModel(std::shared_ptr<RowDataSource> dataSource, std::shared_ptr<UserViewsRepository> userViews,
                  UserPreferences* preferences, std::shared_ptr<HomeRowCacheStore> rowCache, Clock& clock,
                  HomeViewModelOptions options = {}, QObject* parent = nullptr);
    ~HomeViewModel() override;

    // Every row, in section order.
    const std::vector<HomeRow>& allRows() const { return rows_; }
    // The rows the screen shows: without empty section placeholders; on TV the on-now row is
    // followed by the live-TV tags row.
    std::vector<HomeRow> rows() const;
    bool isLoading() const { return isLoading_; }
    bool isTvLayout() const { return options_.tvLayout; }
    const QSet<QString>& pagedRowIds() const { return pagedRowIds_; }
    std::optional<int> nextStartIndex(const QString& rowId) const;
    ImageApi& imageApiForServer(const QString& serverId) const;
    RowDataSource& dataSource() const { return *dataSource_; }

    struct LoadOptions {
        bool forceRefresh = false;
        bool newSectionsOnly = false;
        bool preserveExisting = false;
    };
    // Loads the sections; a request made while a load runs is merged and run afterwards.
    QCoro::Task<void> load(LoadOptions options);
    QCoro::Task<void> refresh(bool preserveExisting = true);
    // Shows the cached rows of the last session before the first load; false when none.
    QCoro::Task<bool> showCachedRows();
    // Loads the deferred sections behind these rows (each at most once), three at a time.
    QCoro::Task<void> loadSectionsNear(std::vector<QString> rowIds);
    bool hasDeferredSections() const { return !deferredSections_.empty(); }
    // The next page of the visible row at `index`; a second request while one runs is ignored.
    QCoro::Task<void> loadMoreForRow(int index);
    // Reloads continue watching, next up and continue listening in place.
    QCoro::Task<void> refreshResumeAndNextUp();
    // Called when home is on top again: the continue-watching rows reload shortly after.
    void returnedToHome();
    // A published user-data change ("UserData" entries) of an item: every row holding the item
    // takes it over; a change of played state or position also refreshes continue watching and
    // next up, so the item moves to where it now belongs.
    void applyUserDataChange(const QString& itemId, const Json& change);

    // Drops collections and playlists that are known to be empty.
    static std::vector<AggregatedItem> filterEmptyElements(const std::vector<AggregatedItem>& items);
    static std::vector<HomeRow> onNowThenTags(std::vector<HomeRow> rows);
    // `existing` followed by the new items not seen before, most recently played first.
    static std::vector<AggregatedItem> appendNewArrivals(const std::vector<AggregatedItem>& existing,
                                                         const std::vector<AggregatedItem>& fresh);

signals:
    void rowsChanged();
    void loadingChanged();
    // A row was replaced in place (same position); `index` into allRows().
    void rowReplaced(const QString& rowId);

private:
    struct SectionResult {
        bool failed = false;
        std::vector<HomeRow> rows;
    };
    std::vector<HomeSectionConfig> activeSections() const;
    QCoro::Task<void> runLoad(LoadOptions options);
    QCoro::Task<SectionResult> loadSection(HomeSectionConfig config, bool forceRefresh, bool multiServer);
    // Continue watching and next up as one row, replacing the "resume" row when it arrives; a
    // refresh (`fromStart`) also replaces a row the user paged further.
    QCoro::Task<void> loadResumeAndNextUpInBackground(bool fromStart = false);
    QCoro::Task<void> loadMoreMergedResume(HomeRow row);
    bool mergesContinueWatching() const;
    void applySectionResult(const HomeSectionConfig& config, SectionResult result, bool preserve);
    QString placeholderIdFor(const HomeSectionConfig& config) const;
    bool rowBelongsToConfig(const HomeRow& row, const HomeSectionConfig& config) const;
    QCoro::Task<void> refreshRowInPlace(QString rowId, int which);
    void replaceRowById(const HomeRow& row);
    int indexOf(const QString& rowId) const;
    void setRows(std::vector<HomeRow> rows);
    void setLoading(bool loading);
    void saveRowCache();
    QString serverAddress() const;

    std::shared_ptr<RowDataSource> dataSource_;
    std::unique_ptr<HomeSectionLoader> loader_;
    std::shared_ptr<UserViewsRepository> userViews_;
    UserPreferences* preferences_;
    std::shared_ptr<HomeRowCacheStore> rowCache_;
    Clock& clock_;
    HomeViewModelOptions options_;

    std::vector<HomeRow> rows_;
    QSet<QString> loadingMoreRowIds_;
    std::map<QString, int> nextStartIndex_;
    QSet<QString> pagedRowIds_;
    QSet<QString> pagedDuringLoad_;
    QSet<QString> emptySectionPlaceholders_;
    std::map<QString, QSet<QString>> sectionRowIds_; // stable section id -> ids of its loaded rows
    bool isLoading_ = false;
    bool refreshingResumeAndNextUp_ = false;
    bool mergedResumeLoading_ = false;
    bool multiServerThisLoad_ = false;
    bool shownFromCache_ = false;
    std::optional<LoadOptions> pendingLoad_;
    std::map<QString, HomeSectionConfig> deferredSections_; // placeholder row id -> section
    std::function<QCoro::Task<bool>(const HomeSectionConfig&)> deferredSectionLoader_;
    ScopedTimer returnRefresh_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane
