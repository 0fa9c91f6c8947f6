// The home view model against a loopback Jellyfin server holding films, series with seasons and
// episodes, and music: the rows and their order after a load, placeholders while loading,
// paging, the continue-watching refresh 300 ms after coming back to home (virtual clock), and a
// published user-data change moving an episode from continue watching to next up, and a refresh
// after cached rows re-binding only the cards whose records changed. The list models run under
// QAbstractItemModelTester throughout.
#include <gtest/gtest.h>

#include "app/data/repositories/item_mutation_repository.h"
#include "app/data/repositories/media_bar_repository.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/home_row_cache_store.h"
#include "app/data/services/row_data_source.h"
#include "app/data/tests/signed_in_client.h"
#include "app/ui/screens/home/home_row_prefetch.h"
#include "app/ui/screens/home/home_rows_model.h"
#include "app/ui/screens/home/home_screen_controller.h"
#include "app/ui/screens/home/home_screens.h"
#include "app/ui/screens/home/home_view_model.h"
#include "app/ui/screens/home/tests/home_test_sections.h"
#include "app/ui/widgets/media_bar/media_bar_slide.h"

#include <clock/virtual_clock.h>
#include <jellyfin_library/jellyfin_library.h>
#include <orvane/testing/run_task.h>
#include <orvane/testing/wait_until.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using namespace testing;

std::vector<HomeSectionConfig> sections(std::initializer_list<HomeSectionType> types) { return homeSections(types); }

std::vector<QString> ids(const std::vector<AggregatedItem>& items)
{
    std::vector<QString> out;
    for (const auto& item : items)
        out.push_back(item.id());
    return out;
}

bool holds(const std::optional<HomeRow>& row, const char* id)
{
    if (!row)
        return false;
    for (const auto& item : row->items)
        if (item.id() == QLatin1String(id))
            return true;
    return false;
}

class HomeViewModelTest : public ::testing::Test {
protected:
    void SetUp() override { build(sections({HomeSectionType::resume, HomeSectionType::nextUp, HomeSectionType::resumeAudio, HomeSectionType::latestMedia})); }

    void build(std::vector<HomeSectionConfig> configured)
    {
        client = signedInJellyfin(server);
        dataSource = std::make_shared<RowDataSource>(client);
        views = std::make_shared<UserViewsRepository>(client);
        HomeViewModelOptions options;
        options.sections = [configured] { return configured; };
        viewModel = std::make_shared<HomeViewModel>(dataSource, views, nullptr, nullptr, clock, options);
        rowsModel = std::make_unique<HomeRowsModel>(*viewModel, HomeLayoutSettings{}, clock);
        tester = std::make_unique<QAbstractItemModelTester>(rowsModel.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void watchItemModels()
    {
        for (int r = 0; r < rowsModel->rowCount(); ++r)
            itemTesters.push_back(std::make_unique<QAbstractItemModelTester>(
                rowsModel->itemsAt(r), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    // A new view model showing the rows cached (in `cacheDir`) from a complete load of the
    // continue-watching and latest sections; `loaded` gets that load's rows.
    std::shared_ptr<HomeViewModel> showingCachedRows(const QString& cacheDir, std::vector<HomeRow>& loaded)
    {
        auto cache = std::make_shared<HomeRowCacheStore>(cacheDir, &clock);
        HomeViewModelOptions options;
        options.cacheKey = QStringLiteral("u1@srv");
        options.sections = [] { return sections({HomeSectionType::resume, HomeSectionType::latestMedia}); };
        auto first = std::make_shared<HomeViewModel>(dataSource, views, nullptr, cache, clock, options);
        runTask(first->load({}));
        loaded = first->rows();
        cache->write(options.cacheKey, first->allRows()).waitForFinished();
        auto second = std::make_shared<HomeViewModel>(dataSource, views, nullptr, cache, clock, options);
        EXPECT_TRUE(runTask(second->showCachedRows()));
        return second;
    }

    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            if (r.path == path)
                ++n;
        return n;
    }

    FakeHttpServer server;
    JellyfinLibrary library{server};
    VirtualClock clock;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::shared_ptr<RowDataSource> dataSource;
    std::shared_ptr<UserViewsRepository> views;
    std::shared_ptr<HomeViewModel> viewModel;
    std::unique_ptr<HomeRowsModel> rowsModel;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> itemTesters;
};

TEST_F(HomeViewModelTest, LoadsTheSectionsInOrderWithTheLibrarysItems)
{
    QSignalSpy loading(viewModel.get(), &HomeViewModel::loadingChanged);
    QCoro::Task<void> load = viewModel->load({});
    // Placeholders stand where each section's rows will go while the requests run.
    ASSERT_EQ(viewModel->allRows().size(), 4u);
    for (const auto& row : viewModel->allRows())
        EXPECT_TRUE(row.isLoading);
    EXPECT_TRUE(viewModel->isLoading());
    runTask(std::move(load));
    EXPECT_FALSE(viewModel->isLoading());
    EXPECT_EQ(loading.count(), 2);
    EXPECT_TRUE(library.unknownPaths().empty()) << library.unknownPaths().front();

    const auto rows = viewModel->rows();
    EXPECT_EQ(rowIds(rows), (std::vector<QString>{"resume", "nextUp", "resumeAudio", "latest_lib-movies",
                                                  "latest_lib-shows", "latest_lib-music"}));
    // Continue watching: the started episode and film, most recently played first.
    EXPECT_EQ(ids(rows[0].items), (std::vector<QString>{"ep-s1-1-3", "film-3"}));
    // Next up: the episode after the last played one of each series under way.
    EXPECT_EQ(ids(rows[1].items), (std::vector<QString>{"ep-s2-1-2", "ep-s1-1-3"}));
    EXPECT_EQ(ids(rows[2].items), (std::vector<QString>{"trk-1-2"}));
    EXPECT_EQ(rows[2].rowType, HomeRowType::resumeAudio);
    // Latest per library: newest first, series and albums rather than their episodes and tracks.
    EXPECT_EQ(rows[3].items.front().id(), QStringLiteral("film-1"));
    EXPECT_EQ(rows[4].items.size(), 4u);
    EXPECT_EQ(rows[5].items.size(), 3u);
    EXPECT_EQ(rows[3].rowType, HomeRowType::latestMedia);

    // The QML face lists the same rows with their cards and artwork addresses.
    ASSERT_EQ(rowsModel->rowCount(), 6);
    watchItemModels();
    const QModelIndex first = rowsModel->index(0);
    EXPECT_EQ(first.data(HomeRowsModel::RowIdRole).toString(), QStringLiteral("resume"));
    EXPECT_EQ(first.data(HomeRowsModel::ImageTypeRole).toString(), QStringLiteral("poster"));
    EXPECT_EQ(rowsModel->index(3).data(HomeRowsModel::ImageTypeRole).toString(), QStringLiteral("poster"));
    HomeRowItemsModel* latestFilms = rowsModel->itemsAt(3);
    const QString url = latestFilms->index(0).data(HomeRowItemsModel::ImageUrlRole).toString();
    EXPECT_TRUE(url.contains(QStringLiteral("/Items/film-1/Images/Primary"))) << url.toStdString();
    // A started episode shows its series' poster (the open modern card its own 16:9 still); a
    // latest series its poster.
    EXPECT_TRUE(rowsModel->itemsAt(0)->imageUrlAt(0).contains(QStringLiteral("/Images/Primary")));
    EXPECT_TRUE(rowsModel->itemsAt(0)
                    ->index(0)
                    .data(HomeRowItemsModel::FocusedImageUrlRole)
                    .toString()
                    .contains(QStringLiteral("/Items/ep-s1-1-3/Images/Primary")));
    EXPECT_EQ(latestFilms->get(0).value(QStringLiteral("Name")).toString(), QStringLiteral("The Long Night"));
}

TEST_F(HomeViewModelTest, SeerrAndUnbuiltSectionsLeaveNoRows)
{
    build(sections({HomeSectionType::seerrTrending, HomeSectionType::resume, HomeSectionType::tmdbPopularMovies}));
    runTask(viewModel->load({}));
    EXPECT_EQ(rowIds(viewModel->rows()), (std::vector<QString>{"resume"}));
    for (const auto& r : server.requests())
        EXPECT_EQ(r.path.find("seerr"), std::string::npos);
}

TEST_F(HomeViewModelTest, PagesALatestRowOnceAtATimeUntilTheServerHasNoMore)
{
    library.addFilms(40); // 52 films
    build(sections({HomeSectionType::collections, HomeSectionType::latestMedia}));
    runTask(viewModel->load({}));
    watchItemModels();
    const auto rows = viewModel->rows();
    ASSERT_FALSE(rows.empty());
    const auto films = rowNamed(rows, QStringLiteral("latest_lib-movies"));
    ASSERT_TRUE(films);
    const std::size_t before = films->items.size();
    ASSERT_TRUE(films->hasMore()) << films->items.size() << " of " << films->totalCount;
    int index = 0;
    while (rows[static_cast<std::size_t>(index)].id != films->id)
        ++index;
    HomeRowItemsModel* cards = rowsModel->itemsAt(index);
    QSignalSpy inserted(cards, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(cards, &QAbstractItemModel::modelReset);

    QCoro::Task<void> first = viewModel->loadMoreForRow(index);
    QCoro::Task<void> second = viewModel->loadMoreForRow(index); // ignored while the first runs
    runTask(std::move(first));
    runTask(std::move(second));
    const auto paged = rowNamed(viewModel->rows(), QStringLiteral("latest_lib-movies"));
    EXPECT_EQ(paged->items.size(), before + HomeViewModel::kPageSize);
    EXPECT_EQ(ids(paged->items)[before], QStringLiteral("film-") + QString::number(before + 1));
    EXPECT_EQ(inserted.count(), 1); // the new cards are appended, the old delegates stay
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(viewModel->pagedRowIds().contains(QStringLiteral("latest_lib-movies")));

    for (int guard = 0; guard < 10 && rowNamed(viewModel->rows(), QStringLiteral("latest_lib-movies"))->hasMore(); ++guard)
        runTask(viewModel->loadMoreForRow(index));
    const auto done = rowNamed(viewModel->rows(), QStringLiteral("latest_lib-movies"));
    EXPECT_FALSE(done->hasMore());
    EXPECT_EQ(done->items.size(), 52u);
    const auto pageRequests = requestsTo("/Users/u1/Items");
    runTask(viewModel->loadMoreForRow(index)); // nothing left: no request
    EXPECT_EQ(requestsTo("/Users/u1/Items"), pageRequests);

    // A reload that brings the first page again keeps what the user paged to.
    runTask(viewModel->refresh(true));
    EXPECT_EQ(rowNamed(viewModel->rows(), QStringLiteral("latest_lib-movies"))->items.size(), 52u);
}

TEST_F(HomeViewModelTest, ContinueWatchingReloads300msAfterComingBackToHome)
{
    HomeScreenController controller(viewModel, HomeLayoutSettings{}, clock);
    runTask(viewModel->load({}));
    watchItemModels();
    // Watched elsewhere while a detail page covered home.
    controller.noteLeavingHome();
    library.setPlayed("ep-s1-1-3", true);
    const std::size_t resumeBefore = requestsTo("/UserItems/Resume");
    QSignalSpy changed(viewModel.get(), &HomeViewModel::rowsChanged);
    controller.returnedToHome();
    clock.advance(std::chrono::milliseconds(299));
    processPendingEvents();
    EXPECT_EQ(requestsTo("/UserItems/Resume"), resumeBefore);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return changed.count() >= 3; }));
    EXPECT_EQ(requestsTo("/UserItems/Resume"), resumeBefore + 2); // video and audio

    const auto rows = viewModel->rows();
    EXPECT_FALSE(holds(rowNamed(rows, QStringLiteral("resume")), "ep-s1-1-3"));
    EXPECT_TRUE(holds(rowNamed(rows, QStringLiteral("nextUp")), "ep-s1-1-4"));
    EXPECT_FALSE(holds(rowNamed(rows, QStringLiteral("nextUp")), "ep-s1-1-3"));

    // Coming back without having left does not reload.
    controller.returnedToHome();
    EXPECT_EQ(clock.pendingCount(), 0u);
}

// The media bar above the rows: slides of the server's films and series with their artwork while
// the setting is on, nothing when the setting is off; a slide opens through the same path as an activated card.
TEST_F(HomeViewModelTest, TheMediaBarShowsTheRepositorysSlidesWhileItsSettingIsOn)
{
    QHash<QString, QString> prefs{{"mediaBarMode", "orvane"}, {"mediaBarContentType", "both"},
                                  {"mediaBarSourceType", "recentlyAdded"}, {"mediaBarItemCount", "4"},
                                  // The libraries by id: the bar picks none of these by name.
                                  {"mediaBarCollectionIds", "lib-movies,lib-shows"}};
    auto repository = std::make_shared<MediaBarRepository>(
        client, [&prefs](const QString& key) { return prefs.value(key); }, clock);
    repository->seed(3);
    HomeScreenController controller(viewModel, HomeLayoutSettings{}, clock);
    EXPECT_FALSE(controller.mediaBarIncluded());
    controller.setMediaBarRepository(repository);
    QSignalSpy included(&controller, &HomeScreenController::mediaBarIncludedChanged);

    runTask(controller.loadMediaBar());
    EXPECT_EQ(controller.mediaBarStatus(), QStringLiteral("ready"));
    EXPECT_TRUE(controller.mediaBarIncluded());
    EXPECT_EQ(included.count(), 1);
    const QVariantList slides = controller.mediaBarSlides();
    ASSERT_FALSE(slides.isEmpty());
    EXPECT_LE(slides.size(), 4);
    for (const QVariant& slide : slides) {
        const QVariantMap map = slide.toMap();
        const QString type = map.value(QStringLiteral("type")).toString();
        EXPECT_TRUE(type == QStringLiteral("Movie") || type == QStringLiteral("Series")) << type.toStdString();
        EXPECT_TRUE(map.value(QStringLiteral("backdropUrl")).toString().startsWith(client->baseUrl()))
            << map.value(QStringLiteral("backdropUrl")).toString().toStdString();
        EXPECT_FALSE(map.value(QStringLiteral("name")).toString().isEmpty());
    }

    QSignalSpy opened(&controller, &HomeScreenController::itemActivated);
    const QVariantMap first = slides.first().toMap();
    // The route the bar emits for its first slide.
    const QString route = MediaBarSlide::fromVariant(first).destination();
    controller.openMediaBarItem(route);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toMap().value(QStringLiteral("id")), first.value(QStringLiteral("id"))) << route.toStdString();
    EXPECT_EQ(opened[0][0].toMap().value(QStringLiteral("route")).toString(), route);
    EXPECT_EQ(opened[0][1].toString(), QStringLiteral("mediaBar"));

    prefs[QStringLiteral("mediaBarMode")] = QStringLiteral("off");
    runTask(controller.loadMediaBar());
    EXPECT_EQ(controller.mediaBarStatus(), QStringLiteral("disabled"));
    EXPECT_FALSE(controller.mediaBarIncluded());
    EXPECT_TRUE(controller.mediaBarSlides().isEmpty());
}

TEST_F(HomeViewModelTest, AnEmptyContinueWatchingRowLeavesOnRefreshAndComesBackWithAFullLoad)
{
    runTask(viewModel->load({}));
    library.setPosition("trk-1-2", 0);
    library.setPlayed("trk-1-2", true);
    runTask(viewModel->refreshResumeAndNextUp());
    EXPECT_FALSE(rowNamed(viewModel->rows(), QStringLiteral("resumeAudio")));
    library.setPosition("trk-2-5", 90LL * 10000000);
    runTask(viewModel->load({}));
    EXPECT_TRUE(holds(rowNamed(viewModel->rows(), QStringLiteral("resumeAudio")), "trk-2-5"));
}

TEST_F(HomeViewModelTest, APublishedPlayedChangeMovesTheEpisodeFromContinueWatchingToNextUp)
{
    ItemMutationHooks hooks;
    hooks.publishUserData = [this](const QString& id, const Json& change) { viewModel->applyUserDataChange(id, change); };
    ItemMutationRepository mutations(client, hooks);
    runTask(viewModel->load({}));
    watchItemModels();
    QSignalSpy changed(viewModel.get(), &HomeViewModel::rowsChanged);
    HomeRowItemsModel* nextUpCards = rowsModel->itemsAt(1);
    QSignalSpy cardData(nextUpCards, &QAbstractItemModel::dataChanged);

    runTask(mutations.setPlayed(QStringLiteral("ep-s1-1-3"), true));
    // At once: every row holding the episode shows it played.
    ASSERT_GE(changed.count(), 1);
    EXPECT_GE(cardData.count(), 1);
    // Then continue watching and next up reload: the episode leaves the first, its successor
    // takes its place in the second (the two reloads finish in either order).
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = viewModel->rows();
        return holds(rowNamed(rows, QStringLiteral("nextUp")), "ep-s1-1-4")
               && !holds(rowNamed(rows, QStringLiteral("resume")), "ep-s1-1-3");
    }));
    const auto rows = viewModel->rows();
    EXPECT_EQ(ids(rowNamed(rows, QStringLiteral("resume"))->items), (std::vector<QString>{"film-3"}));
    EXPECT_EQ(ids(rowNamed(rows, QStringLiteral("nextUp"))->items), (std::vector<QString>{"ep-s1-1-4", "ep-s2-1-2"}));

    // A change of something else (favourite) only updates the records.
    const std::size_t resumeRequests = requestsTo("/UserItems/Resume");
    runTask(mutations.setFavorite(QStringLiteral("film-3"), true));
    processPendingEvents();
    EXPECT_EQ(requestsTo("/UserItems/Resume"), resumeRequests);
    const auto resume = rowNamed(viewModel->rows(), QStringLiteral("resume"));
    EXPECT_TRUE(resume->items.front().rawData()["UserData"].value("IsFavorite", false));
}

TEST_F(HomeViewModelTest, ACachedFirstPaintStaysUntilTheSectionsAnswer)
{
    QTemporaryDir dir;
    std::vector<HomeRow> loaded;
    auto second = showingCachedRows(dir.path(), loaded);
    EXPECT_EQ(rowIds(second->rows()), rowIds(loaded));
    QCoro::Task<void> load = second->load({});
    // While loading, the cached rows stand (no placeholders replace them).
    for (const auto& row : second->rows())
        EXPECT_FALSE(row.isLoading);
    runTask(std::move(load));
    EXPECT_EQ(rowIds(second->rows()), rowIds(loaded));
}

// Every signal a list model sends the views, counted.
struct ModelSignals {
    explicit ModelSignals(QAbstractItemModel* model)
        : dataChanged(model, &QAbstractItemModel::dataChanged), resets(model, &QAbstractItemModel::modelReset),
          inserts(model, &QAbstractItemModel::rowsInserted), removals(model, &QAbstractItemModel::rowsRemoved)
    {
    }
    int structural() const { return resets.count() + inserts.count() + removals.count(); }
    // The card indices each dataChanged covered.
    std::vector<std::pair<int, int>> ranges() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& args : dataChanged)
            out.emplace_back(args[0].toModelIndex().row(), args[1].toModelIndex().row());
        return out;
    }
    QSignalSpy dataChanged;
    QSignalSpy resets;
    QSignalSpy inserts;
    QSignalSpy removals;
};

TEST_F(HomeViewModelTest, ARefreshAfterCachedRowsTouchesOnlyTheCardsThatChanged)
{
    QTemporaryDir dir;
    std::vector<HomeRow> loaded;
    auto second = showingCachedRows(dir.path(), loaded);
    HomeRowsModel rows(*second, HomeLayoutSettings{}, clock);
    QAbstractItemModelTester rowsTester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ModelSignals rowSignals(&rows);
    std::vector<const HomeRowItemsModel*> cardModels;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> cardTesters;
    std::vector<std::unique_ptr<ModelSignals>> cardSignals;
    for (int r = 0; r < rows.rowCount(); ++r) {
        cardModels.push_back(rows.itemsAt(r));
        cardTesters.push_back(std::make_unique<QAbstractItemModelTester>(
            rows.itemsAt(r), QAbstractItemModelTester::FailureReportingMode::Fatal));
        cardSignals.push_back(std::make_unique<ModelSignals>(rows.itemsAt(r)));
    }

    // The server answers with the cached records, parsed afresh, except that one film has
    // become a favourite since.
    library.setFavorite("film-1", true);
    runTask(second->load({}));
    const std::vector<HomeRow> refreshed = second->rows();
    ASSERT_EQ(rowIds(refreshed), rowIds(loaded));
    EXPECT_EQ(rowSignals.structural(), 0);
    std::vector<int> changedRows;
    for (const auto& args : rowSignals.dataChanged)
        for (int r = args[0].toModelIndex().row(); r <= args[1].toModelIndex().row(); ++r)
            changedRows.push_back(r);
    std::vector<int> expectedRows;
    int favouriteCards = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const HomeRow& row = refreshed[static_cast<std::size_t>(r)];
        SCOPED_TRACE(row.id.toStdString());
        const auto& spy = *cardSignals[static_cast<std::size_t>(r)];
        ASSERT_EQ(rows.itemsAt(r), cardModels[static_cast<std::size_t>(r)]);
        EXPECT_EQ(spy.structural(), 0);
        const auto at = std::find_if(row.items.begin(), row.items.end(), [](const auto& c) { return c.id() == "film-1"; });
        const int last = static_cast<int>(row.items.size()) - 1;
        if (row.isAudio) {
            // The cache does not keep whether a row is audio: the refresh reshapes every card.
            EXPECT_EQ(spy.ranges(), (std::vector<std::pair<int, int>>{{0, last}}));
            expectedRows.push_back(r);
        } else if (at != row.items.end()) {
            const int index = static_cast<int>(at - row.items.begin());
            EXPECT_EQ(spy.ranges(), (std::vector<std::pair<int, int>>{{index, index}}));
            EXPECT_TRUE(rows.itemsAt(r)->get(index).value("UserData").toMap().value("IsFavorite").toBool());
            expectedRows.push_back(r);
            ++favouriteCards;
        } else {
            EXPECT_TRUE(spy.ranges().empty());
        }
        // The model holds the records the view model now holds (the cached ones are let go).
        const auto& shown = rows.itemsAt(r)->items();
        ASSERT_EQ(shown.size(), row.items.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].sharedRawData(), row.items[i].sharedRawData());
    }
    EXPECT_EQ(changedRows, expectedRows);
    EXPECT_GE(favouriteCards, 1);
    EXPECT_TRUE(std::any_of(refreshed.begin(), refreshed.end(), [](const HomeRow& r) { return r.isAudio; }));
}

TEST_F(HomeViewModelTest, CardsTakeOverEqualRecordsSilentlyAndReportEachRunOfChanges)
{
    auto card = [](const char* id, int year) {
        return AggregatedItem::fromServer(Json{{"Id", id}, {"Name", id}, {"ProductionYear", year}}, QStringLiteral("s"));
    };
    HomeRow row = HomeRow::empty(QStringLiteral("r"), QStringLiteral("Row"), HomeRowType::latestMedia);
    for (const char* id : {"a", "b", "c", "d", "e"})
        row.items.push_back(card(id, 2000));
    row.totalCount = 5;
    const HomeRowLayout layout{HomeLayoutSettings{}};
    HomeRowItemsModel cards(&viewModel->imageApiForServer(QString()));
    QAbstractItemModelTester cardsTester(&cards, QAbstractItemModelTester::FailureReportingMode::Fatal);
    cards.setRow(row, layout, 0, 1.0);
    ModelSignals spy(&cards);

    struct Case {
        const char* what;
        std::vector<int> changedYears; // indices whose record changes
        std::vector<std::pair<int, int>> ranges;
    };
    const std::vector<Case> cases = {
        {"equal records parsed afresh", {}, {}},
        {"one card", {2}, {{2, 2}}},
        {"two runs", {0, 1, 3}, {{0, 1}, {3, 3}}},
        {"the last card", {4}, {{4, 4}}},
    };
    int year = 2001;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        spy.dataChanged.clear();
        HomeRow next = row;
        for (std::size_t i = 0; i < next.items.size(); ++i) {
            const bool changes = std::count(c.changedYears.begin(), c.changedYears.end(), static_cast<int>(i)) > 0;
            next.items[i] = card(next.items[i].id().toUtf8().constData(),
                                 changes ? year : cards.items()[i].rawData()["ProductionYear"].get<int>());
        }
        ++year;
        cards.setRow(next, layout, 0, 1.0);
        EXPECT_EQ(spy.ranges(), c.ranges);
        EXPECT_EQ(spy.structural(), 0);
        for (std::size_t i = 0; i < next.items.size(); ++i)
            EXPECT_EQ(cards.items()[i].sharedRawData(), next.items[i].sharedRawData());
    }
}

TEST(HomeViewModelRules, RowFiltersAndOrderings)
{
    auto item = [](const char* id, Json raw) {
        raw["Id"] = id;
        return AggregatedItem::fromServer(raw, QStringLiteral("s"));
    };
    // Collections and playlists known to be empty go; unknown counts stay.
    const auto kept = HomeViewModel::filterEmptyElements(
        {item("a", {{"Type", "BoxSet"}, {"ChildCount", 0}}), item("b", {{"Type", "BoxSet"}}),
         item("c", {{"Type", "Playlist"}, {"RecursiveItemCount", 0}}), item("d", {{"Type", "Movie"}, {"ChildCount", 0}})});
    EXPECT_EQ(ids(kept), (std::vector<QString>{"b", "d"}));

    // New arrivals come after the existing items, most recently played first, each once.
    const auto merged = HomeViewModel::appendNewArrivals(
        {item("x", {})}, {item("x", {}), item("old", {{"UserData", {{"LastPlayedDate", "2024-01-01"}}}}),
                          item("none", {}), item("new", {{"UserData", {{"LastPlayedDate", "2024-06-01"}}}}),
                          item("new", {})});
    EXPECT_EQ(ids(merged), (std::vector<QString>{"x", "new", "old", "none"}));

    // On TV the on-now row is followed by the live-TV tags.
    auto row = [](const char* id, HomeRowType type) { return HomeRow::empty(id, id, type); };
    struct Case {
        std::vector<HomeRow> in;
        std::vector<QString> out;
    };
    const std::vector<Case> cases = {
        {{row("A", HomeRowType::latestMedia), row("tags", HomeRowType::liveTv), row("B", HomeRowType::nextUp),
          row("onNow", HomeRowType::liveTvOnNow)},
         {"A", "onNow", "tags", "B"}},
        {{row("onNow", HomeRowType::liveTvOnNow), row("tags", HomeRowType::liveTv)}, {"onNow", "tags"}},
        {{row("A", HomeRowType::latestMedia), row("tags", HomeRowType::liveTv)}, {"A", "tags"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowIds(HomeViewModel::onNowThenTags(c.in)), c.out);
}

TEST(HomeRowPrefetchTest, WaitsForAPauseAndFetchesEachAddressOnce)
{
    VirtualClock clock;
    QStringList fetched;
    HomeRowPrefetch prefetch(clock, [&](const QString& url, int) { fetched << url; });
    prefetch.request({"a", "b"}, 200);
    clock.advance(std::chrono::milliseconds(200));
    prefetch.request({"b", "c"}, 200); // scrolling on: the pause starts again
    clock.advance(std::chrono::milliseconds(249));
    EXPECT_TRUE(fetched.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(fetched, (QStringList{"a", "b", "c"}));
    prefetch.request({"a", "d"}, 200);
    clock.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(fetched, (QStringList{"a", "b", "c", "d"}));
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST_F(HomeViewModelTest, TheRootSceneGetsOneControllerPerSignedInUser)
{
    std::shared_ptr<HomeViewModel> current = viewModel;
    HomeScreens::setProvider([&] { return current; });
    HomeScreens screens;
    QObject* first = screens.controller();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(screens.controller(), first);
    ASSERT_TRUE(waitUntil([&] { return !viewModel->isLoading() && !viewModel->allRows().empty(); }));
    current.reset(); // signed out
    EXPECT_EQ(screens.controller(), nullptr);
    HomeScreens::setProvider({});
}

} // namespace
} // namespace orvane
