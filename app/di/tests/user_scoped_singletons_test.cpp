#include "app/di/modules/user_scoped_singletons.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Stand-ins for user-scoped repositories: each remembers the client it was built over.
struct Client {
    QString name;
};
struct FakeRowDataSource {
    QString client;
};
struct FakeHomeViewModel {
    QString client;
    std::shared_ptr<FakeRowDataSource> rows;
};
struct FakeSearchRepository {
    QString client;
};

class UserScopedTest : public ::testing::Test {
protected:
    std::vector<QString> events;
    std::vector<UserScopedSingleton> entries;
    ServiceLocator sl; // last: its dispose actions record into `events`

    void SetUp() override
    {
        sl.registerSingleton<Client>(std::make_shared<Client>(Client{"A"}));
        // Listed out of order on purpose: the registration order table decides.
        entries.push_back(userScoped<FakeSearchRepository>(
            "SearchRepository",
            [](ServiceLocator& l) { return std::make_shared<FakeSearchRepository>(FakeSearchRepository{l.get<Client>().name}); },
            [this](FakeSearchRepository& r) { events.push_back("dispose SearchRepository " + r.client); }));
        entries.push_back(userScoped<FakeHomeViewModel>("HomeViewModel", [](ServiceLocator& l) {
            return std::make_shared<FakeHomeViewModel>(
                FakeHomeViewModel{l.get<Client>().name, l.getShared<FakeRowDataSource>()});
        }));
        entries.push_back(userScoped<FakeRowDataSource>(
            "RowDataSource",
            [](ServiceLocator& l) { return std::make_shared<FakeRowDataSource>(FakeRowDataSource{l.get<Client>().name}); },
            [this](FakeRowDataSource& r) { events.push_back("dispose RowDataSource " + r.client); }));
        registerUserScopedSingletons(sl, entries);
    }

    void switchTo(const QString& client)
    {
        sl.unregister<Client>();
        sl.registerSingleton<Client>(std::make_shared<Client>(Client{client}));
        resetUserScopedSingletons(sl, entries,
                                  {[this](ServiceLocator&) { events.push_back("clear recommendation cache"); },
                                   [this](ServiceLocator&) { events.push_back("reset user data"); }});
    }
};

TEST_F(UserScopedTest, RegisteredInTheTableOrder)
{
    const auto& log = sl.registrationLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(log[1].contains("FakeSearchRepository"));
    EXPECT_TRUE(log[2].contains("FakeRowDataSource"));
    EXPECT_TRUE(log[3].contains("FakeHomeViewModel"));
}

TEST_F(UserScopedTest, ResetDisposesOnlyBuiltInstancesInResetOrder)
{
    sl.get<FakeRowDataSource>(); // built; the search repository never was
    switchTo("B");
    EXPECT_EQ(events, (std::vector<QString>{"dispose RowDataSource A", "clear recommendation cache", "reset user data"}));
    EXPECT_FALSE(sl.isBuilt<FakeRowDataSource>());
    EXPECT_EQ(sl.get<FakeSearchRepository>().client, "B");
}

TEST_F(UserScopedTest, ResetOrderDropsDependantsBeforeWhatTheyUse)
{
    sl.get<FakeSearchRepository>();
    sl.get<FakeRowDataSource>();
    switchTo("B");
    // RowDataSource before the cache clear, SearchRepository after it.
    EXPECT_EQ(events, (std::vector<QString>{"dispose RowDataSource A", "clear recommendation cache",
                                            "dispose SearchRepository A", "reset user data"}));
}

TEST_F(UserScopedTest, NewLookupsFollowTheNewClientWhileOldHoldersKeepTheirs)
{
    std::shared_ptr<FakeHomeViewModel> oldHome = sl.getShared<FakeHomeViewModel>();
    switchTo("B");
    auto newHome = sl.getShared<FakeHomeViewModel>();
    EXPECT_EQ(newHome->client, "B");
    EXPECT_EQ(newHome->rows->client, "B"); // the row data source is new as well
    EXPECT_EQ(oldHome->client, "A");
    EXPECT_EQ(oldHome->rows->client, "A");
    EXPECT_NE(oldHome->rows, newHome->rows);
}

TEST(UserScopedOrderTest, BothOrdersNameTheSameEighteen)
{
    auto a = userScopedRegistrationOrder();
    auto b = userScopedResetOrder();
    EXPECT_EQ(a.size(), 18u);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

} // namespace

#include "app/data/repositories/media_bar_repository.h"
#include "app/data/repositories/multi_server_repository.h"
#include "app/data/repositories/search_repository.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/blocked_content_gate.h"
#include "app/data/services/library_scope_service.h"
#include "app/data/services/row_data_source.h"
#include "app/di/modules/library_data_registrations.h"
#include "server_jellyfin/jellyfin_media_server_client.h"

#include <orvane/testing/run_task.h>

namespace {

TEST(LibraryDataSingletons, BuiltOverTheActiveClientAndRebuiltAfterAReset)
{
    ServiceLocator locator;
    auto first = std::make_shared<JellyfinMediaServerClient>(QStringLiteral("http://127.0.0.1:9"),
                                                             DeviceInfo{QStringLiteral("d"), QStringLiteral("n"), QStringLiteral("c"), QStringLiteral("1")});
    locator.registerSingleton<MediaServerClient>(first);
    const auto entries = libraryDataSingletons();
    registerUserScopedSingletons(locator, entries);
    auto rows = locator.getShared<RowDataSource>();
    EXPECT_EQ(&rows->client(), first.get());
    EXPECT_TRUE(locator.isRegistered<UserViewsRepository>());
    EXPECT_TRUE(locator.isRegistered<LibraryScopeService>());
    EXPECT_TRUE(locator.isRegistered<BlockedContentGate>());
    EXPECT_TRUE(locator.isRegistered<MultiServerRepository>());
    EXPECT_TRUE(locator.isRegistered<SearchRepository>());
    auto mediaBar = locator.getShared<MediaBarRepository>();

    RowDataSource::setScoredRecommendations(QStringLiteral("sinceYouWatched_a"), {});
    auto second = std::make_shared<JellyfinMediaServerClient>(QStringLiteral("http://127.0.0.1:10"),
                                                              DeviceInfo{QStringLiteral("d"), QStringLiteral("n"), QStringLiteral("c"), QStringLiteral("1")});
    locator.unregister<MediaServerClient>();
    locator.registerSingleton<MediaServerClient>(second);
    resetUserScopedSingletons(locator, entries, UserScopedResetHooks{&clearRecommendationCache, {}});
    auto rebuilt = locator.getShared<RowDataSource>();
    EXPECT_NE(rebuilt, rows);
    EXPECT_EQ(&rebuilt->client(), second.get());
    // the replaced media bar answers disabled without asking the old server
    EXPECT_EQ(orvane::testing::runTask(mediaBar->loadItems()).kind, MediaBarState::Kind::disabled);
    EXPECT_NE(locator.getShared<MediaBarRepository>(), mediaBar);
}

} // namespace
