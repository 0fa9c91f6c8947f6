#pragma once
// HomeSectionLoader: what the home view model asks about its configured sections and how each
// one becomes rows. It decides which sections load at all (the display switches, the offline
// state, the server a plug-in section belongs to), gives the duplicate keys of built-in
// sections, and loads one section into its rows: from the active server's data source, from
// the data source of another signed-in server for a plug-in section it serves, or merged across
// all signed-in servers in the cross-server mode.
//
// Sections of the external services (Seerr, IMDb, TMDB, the Radarr and Sonarr calendars, the
// seasonal row) pass the filter when their service is on but load no rows here: their clients
// plug in through `externalSection`.
#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/data/models/home_row.h"
#include "app/data/repositories/multi_server_repository.h"
#include "app/data/services/row_data_source.h"
#include "app/preference/home_section_config.h"

namespace orvane {

class UserPreferences;
class UserViewsRepository;

struct HomeSectionServices {
    std::shared_ptr<RowDataSource> dataSource;
    std::shared_ptr<UserViewsRepository> userViews;
    // The cross-server repository; none: every section comes from the active server.
    std::shared_ptr<MultiServerRepository> multiServer;
    UserPreferences* preferences = nullptr;
    RowTitles titles;
    std::function<bool()> offline;
    std::function<bool()> seerrAvailable;
    // Whether the server companion answers (the seasonal row needs it).
    std::function<bool()> companionAvailable;
    // The rows of an external service's section; none: such sections show nothing.
    std::function<QCoro::Task<std::vector<HomeRow>>(HomeSectionConfig)> externalSection;
};

// The values one load decides its sections by, read once at its start.
struct HomeSectionFilter {
    bool offline = false;
    bool multiServer = false;
    bool favorites = false;
    bool collections = false;
    bool genres = false;
    bool studios = false;
    bool playlists = false;
    bool audio = false;
    bool sinceYouWatched = true;
    int sinceYouWatchedRows = 1;
    bool rewatch = true;
    bool seerr = false;
    bool anyImdb = false;
    bool anyTmdb = false;
    bool radarrCalendar = false;
    bool sonarrCalendar = false;
    bool seasonal = false;
    std::set<HomeSectionType> imdbEnabled;
    std::set<HomeSectionType> tmdbEnabled;
};

class HomeSectionLoader {
public:
    static constexpr int kMergedRowLimit = 15;

    explicit HomeSectionLoader(HomeSectionServices services);
    ~HomeSectionLoader();

    const HomeSectionServices& services() const { return services_; }
    RowDataSource& dataSource() const { return *services_.dataSource; }
    // The active server's address, which row items carry as their server.
    QString serverAddress() const;

    // ---- the section filter ----
    HomeSectionFilter snapshot() const;
    bool sectionLoads(const HomeSectionConfig& config, const HomeSectionFilter& filter) const;
    // The sections of `configured` that load, plug-in sections repeating a kept section's keys
    // left out.
    std::vector<HomeSectionConfig> loadingSections(const std::vector<HomeSectionConfig>& configured,
                                                   const HomeSectionFilter& filter) const;
    static QSet<QString> duplicateKeysForConfig(const HomeSectionConfig& config);
    static bool isOfflineCapableSection(const HomeSectionConfig& config);
    static bool isFavoriteSectionType(HomeSectionType type);
    static bool isSeerrSectionType(HomeSectionType type);
    static bool isImdbSectionType(HomeSectionType type);
    // 1 to 5 for the since-you-watched sections, else 0.
    static int sinceYouWatchedNumber(HomeSectionType type);
    bool belongsToThisServer(const HomeSectionConfig& config, bool multiServer) const;
    bool isThisServer(const QString& address) const;
    static QString normalizedAddress(const QString& address);
    bool multiServerEnabled() const;
    bool isOffline() const;

    // ---- plug-in sections of other servers ----
    // Records the signed-in server behind each plug-in section that another server serves.
    QCoro::Task<void> resolveRowSessions(std::vector<HomeSectionConfig> sections);
    const std::map<QString, ServerUserSession>& rowSessions() const { return rowSessions_; }
    // The data source of a session's server (made on first need), the active one without.
    RowDataSource& dataSourceFor(const std::optional<ServerUserSession>& session);
    std::optional<ServerUserSession> sessionForRow(const QString& rowId) const;

    // ---- loading ----
    // The rows of one section; throws when the section's loader fails.
    QCoro::Task<std::vector<HomeRow>> loadSection(HomeSectionConfig config, bool forceRefresh, bool multiServer);
    // Recently released (`latest` false) or recently added rows per library, or per library
    // kind with the merge by type on.
    QCoro::Task<std::vector<HomeRow>> loadRecentRows(bool latest);
    // Continue watching followed by next up as one "resume" row; hidden items left out.
    QCoro::Task<HomeRow> loadMergedResume(bool multiServer);
    // The next page of both behind the merged row, continue watching first, hidden entries left
    // out; none when both pages failed.
    QCoro::Task<std::optional<std::vector<AggregatedItem>>> loadMergedResumePage(int startIndex);
    // The release date: PremiereDate, else 1 January of ProductionYear, else DateCreated.
    static std::optional<QDateTime> premiereDateOf(const AggregatedItem& item);
    static std::optional<QDateTime> dateCreatedOf(const AggregatedItem& item);
    // The items without those the user hid from continue watching ("resume", "resumeAudio") or
    // next up ("nextUp"); other rows unchanged.
    std::vector<AggregatedItem> withoutHidden(const QString& rowId, const std::vector<AggregatedItem>& items) const;

private:
    QString title(const char* key, const char* english, const QString& argument = QString()) const;
    QCoro::Task<std::vector<HomeRow>> loadBuiltin(HomeSectionConfig config, bool multiServer);
    QCoro::Task<std::vector<HomeRow>> loadBookResumeRows();
    QCoro::Task<std::vector<HomeRow>> loadLiveTvRows();
    QCoro::Task<HomeRow> loadPluginSection(HomeSectionConfig config, bool forceRefresh);

    HomeSectionServices services_;
    std::map<QString, ServerUserSession> rowSessions_;
    std::map<QString, std::shared_ptr<RowDataSource>> sessionDataSources_;
};

} // namespace orvane
