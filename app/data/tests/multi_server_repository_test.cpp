// The merged rows over two loopback Jellyfin servers: a server slower than the 8 s limit on the
// virtual clock drops out of continue watching while the other fills the row; a strict row
// fails with one failing server; the session choice never pairs a user with a token that is
// not theirs; the session list is kept for 5 s; the merge order of merged rows.
#include <gtest/gtest.h>

#include "app/data/repositories/multi_server_repository.h"
#include "app/data/repositories/search_repository.h"
#include "app/data/tests/signed_in_client.h"
#include "server_core/network/http_types.h"

#include <clock/virtual_clock.h>

#include <nlohmann/json.hpp>

#include "app/data/tests/preference_fixture.h"

#include <QCoreApplication>
#include <QHash>

namespace orvane {
namespace {

using namespace testing;

std::string played(std::initializer_list<std::pair<std::string, std::string>> idAndDate)
{
    Json list = Json::array();
    for (const auto& [id, date] : idAndDate)
        list.push_back({{"Id", id}, {"Name", "Item " + id}, {"Type", "Movie"}, {"UserData", {{"LastPlayedDate", date}}}});
    return Json{{"Items", list}, {"TotalRecordCount", list.size()}}.dump();
}

PrivateUser user(const QString& serverId, const QString& id, const QString& token)
{
    PrivateUser u;
    u.id = id;
    u.name = id;
    u.serverId = serverId;
    u.accessToken = token;
    return u;
}

Server server(const QString& id, const QString& name, const FakeHttpServer& fake)
{
    Server s;
    s.id = id;
    s.name = name;
    s.address = QString::fromStdString(fake.origin());
    return s;
}

class MultiServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fast.setDefaultResponse(Response::json(R"({"Items":[],"TotalRecordCount":0})"));
        slow.setDefaultResponse(Response::json(R"({"Items":[],"TotalRecordCount":0})"));
        servers = {server(QStringLiteral("A"), QStringLiteral("Alpha"), fast),
                   server(QStringLiteral("B"), QStringLiteral("Beta"), slow)};
        users[QStringLiteral("A")] = {user(QStringLiteral("A"), QStringLiteral("ua"), QStringLiteral("ta"))};
        users[QStringLiteral("B")] = {user(QStringLiteral("B"), QStringLiteral("ub"), QStringLiteral("tb"))};
        MultiServerSources sources;
        sources.servers = [this] {
            ++serverReads;
            return servers;
        };
        sources.users = [this](const QString& id) { return users.value(id); };
        sources.credentialToken = [this](QString id) -> QCoro::Task<std::optional<QString>> {
            co_return credentials.contains(id) ? std::optional<QString>(credentials.value(id)) : std::nullopt;
        };
        sources.currentServerId = [this] { return currentServer; };
        sources.preferences = [this] { return prefs ? prefs->get() : nullptr; };
        sources.currentUserId = [this] { return currentUser; };
        sources.clientFor = [this](const Server& s) -> std::shared_ptr<MediaServerClient> {
            auto& client = clients[s.id];
            if (!client)
                client = std::make_shared<JellyfinMediaServerClient>(s.address, testDevice());
            return client;
        };
        repository = std::make_unique<MultiServerRepository>(std::move(sources), clock, RowTitles{},
                                                              [this](const QString& line) { warnings << line; });
    }

    static int countPath(const FakeHttpServer& fake, const std::string& path)
    {
        int n = 0;
        for (const auto& r : fake.requests())
            if (r.path == path)
                ++n;
        return n;
    }

    FakeHttpServer fast;
    FakeHttpServer slow;
    VirtualClock clock;
    std::vector<Server> servers;
    QHash<QString, std::vector<PrivateUser>> users;
    QHash<QString, QString> credentials;
    std::optional<QString> currentServer;
    std::optional<QString> currentUser;
    QHash<QString, std::shared_ptr<MediaServerClient>> clients;
    int serverReads = 0;
    QStringList warnings;
    std::unique_ptr<TestPreferences> prefs;
    std::unique_ptr<MultiServerRepository> repository;
};

TEST_F(MultiServerTest, ContinueWatchingFillsFromTheServerThatAnswersWhenTheOtherPassesEightSeconds)
{
    fast.on("GET", "/UserItems/Resume").respond(Response::json(played({{"a1", "2025-01-01T10:00:00Z"},
                                                                        {"a2", "2025-03-01T10:00:00Z"}})));
    slow.on("GET", "/UserItems/Resume").respond(Response::stall());
    bool done = false;
    std::optional<HomeRow> row;
    // A named lambda: the coroutine reaches the captures through it after each wait.
    auto load = [&]() -> QCoro::Task<void> {
        row = co_await repository->getAggregatedResume();
        done = true;
    };
    auto task = load();
    ASSERT_TRUE(waitUntil([&] { return countPath(fast, "/UserItems/Resume") == 1 && slow.stalledCount() == 1; },
                          std::chrono::seconds(5)));
    // the fast server's answer is in once its time limit is cancelled: only the slow one's is left
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() == 1; }, std::chrono::seconds(5)));
    clock.advance(std::chrono::milliseconds(7999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return done; }, std::chrono::seconds(5)));
    slow.releaseStalls();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, QStringLiteral("resume"));
    EXPECT_EQ(row->title, QStringLiteral("Continue Watching"));
    ASSERT_EQ(row->items.size(), 2u);
    EXPECT_EQ(row->items[0].id(), QStringLiteral("a2")); // latest played first
    EXPECT_EQ(row->items[0].serverId(), QStringLiteral("A"));
    EXPECT_TRUE(warnings.contains(QStringLiteral("MultiServer: Timeout resume from Beta"))) << warnings.join('\n').toStdString();
    // each server was asked with its own user's token
    const auto fastLog = fast.requests();
    ASSERT_FALSE(fastLog.empty());
    const auto auth = fastLog.back().header("Authorization");
    ASSERT_TRUE(auth);
    EXPECT_NE(auth->find("Token=\"ta\""), std::string::npos) << *auth;
    const auto slowAuth = slow.requests().back().header("Authorization");
    ASSERT_TRUE(slowAuth);
    EXPECT_NE(slowAuth->find("Token=\"tb\""), std::string::npos) << *slowAuth;
    static std::vector<std::unique_ptr<MultiServerRepository>> outliving; // the stalled request ends later
    outliving.push_back(std::move(repository));
}

TEST_F(MultiServerTest, EveryServerFailingFailsTheTolerantRowAndOneFailingServerFailsAStrictRow)
{
    fast.on("GET", "/UserItems/Resume").respond(Response::status(500));
    slow.on("GET", "/UserItems/Resume").respond(Response::status(500));
    try {
        runTask(repository->getAggregatedResume());
        FAIL() << "expected a failure";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "MultiServer: all servers failed to load resume");
    }

    fast.on("GET", "/Users/ua/Items").respond(Response::json(played({{"c1", ""}})));
    slow.on("GET", "/Users/ub/Items").respond(Response::status(500));
    EXPECT_ANY_THROW(runTask(repository->getAggregatedCollections(QStringLiteral("SortName"), QStringLiteral("Ascending"))));
}

TEST_F(MultiServerTest, SortedRowSumsThePerServerTotals)
{
    fast.on("GET", "/Users/ua/Items").respond(Response::json(
        R"({"Items":[{"Id":"b","Name":"beta"},{"Id":"d","Name":"Delta"}],"TotalRecordCount":20})"));
    slow.on("GET", "/Users/ub/Items").respond(Response::json(R"({"Items":[{"Id":"a","Name":"Alpha"},{"Id":"c","Name":"charlie"}]})"));
    const HomeRow row = runTask(repository->getAggregatedCollections(QStringLiteral("SortName"), QStringLiteral("Ascending")));
    EXPECT_EQ(row.totalCount, 22);
    QStringList ids;
    for (const auto& item : row.items)
        ids << item.id();
    EXPECT_EQ(ids, (QStringList{"a", "b", "c", "d"}));
    const auto log = fast.requests();
    EXPECT_EQ(log.back().queryValue("IncludeItemTypes"), "BoxSet");
    EXPECT_EQ(log.back().queryValue("Limit"), "45");
    repository->clearOffsets();
    EXPECT_TRUE(repository->rowTotals().isEmpty());
}

TEST_F(MultiServerTest, SessionChoiceNeverLendsTheServerTokenToAnotherUser)
{
    struct Case {
        const char* name;
        std::vector<PrivateUser> users;
        std::optional<QString> credential;
        std::optional<QString> currentUser;
        std::optional<QString> chosenUser; // none: the server is skipped
        QString token;
    };
    const QString A = QStringLiteral("A");
    const std::vector<Case> cases = {
        {"the active user with a stored token", {user(A, "u1", "t1"), user(A, "u2", "t2")}, QStringLiteral("cred"),
         QStringLiteral("u2"), QStringLiteral("u2"), "t2"},
        {"a user without a token is passed over, not given the server's token",
         {user(A, "u1", ""), user(A, "u2", "t2")}, QStringLiteral("cred"), std::nullopt, QStringLiteral("u2"), "t2"},
        {"the only user of a server may use the server's token", {user(A, "u1", "")}, QStringLiteral("cred"),
         std::nullopt, QStringLiteral("u1"), "cred"},
        {"nobody with a token: the server is skipped", {user(A, "u1", ""), user(A, "u2", "")}, QStringLiteral("cred"),
         std::nullopt, std::nullopt, ""},
        {"no users: skipped", {}, QStringLiteral("cred"), std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        servers = {servers[0]};
        users[A] = c.users;
        credentials.clear();
        if (c.credential)
            credentials[A] = *c.credential;
        currentServer = A;
        currentUser = c.currentUser;
        clock.advance(std::chrono::seconds(6)); // past the session cache
        const auto sessions = runTask(repository->getLoggedInServers());
        if (!c.chosenUser) {
            EXPECT_TRUE(sessions.empty());
            continue;
        }
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].client->userId(), c.chosenUser);
        EXPECT_EQ(sessions[0].client->accessToken(), c.token);
    }
}

TEST_F(MultiServerTest, SessionListIsKeptForFiveSeconds)
{
    runTask(repository->getLoggedInServers());
    runTask(repository->getLoggedInServers());
    EXPECT_EQ(serverReads, 1);
    clock.advance(std::chrono::milliseconds(4999));
    runTask(repository->getLoggedInServers());
    EXPECT_EQ(serverReads, 1);
    clock.advance(std::chrono::milliseconds(1));
    const auto sessions = runTask(repository->getLoggedInServers());
    EXPECT_EQ(serverReads, 2);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1].server.name, QStringLiteral("Beta"));
}

TEST_F(MultiServerTest, MergeOrderPutsUndatedItemsFirstWhenDescendingAndComparesNamesWithoutCase)
{
    auto item = [](const char* id, Json extra) {
        Json raw = {{"Id", id}, {"Name", id}};
        raw.update(extra);
        return AggregatedItem::fromServer(raw, QStringLiteral("A"));
    };
    std::vector<AggregatedItem> items = {item("old", {{"PremiereDate", "2001-01-01T00:00:00Z"}}), item("none", Json::object()),
                                         item("new", {{"PremiereDate", "2020-01-01T00:00:00Z"}})};
    auto ids = [](const std::vector<AggregatedItem>& list) {
        QStringList out;
        for (const auto& i : list)
            out << i.id();
        return out;
    };
    EXPECT_EQ(ids(repository->sortAggregatedItems(items, QStringLiteral("PremiereDate"), QStringLiteral("Descending"))),
              (QStringList{"none", "new", "old"}));
    EXPECT_EQ(ids(repository->sortAggregatedItems(items, QStringLiteral("PremiereDate"), QStringLiteral("Ascending"))),
              (QStringList{"old", "new", "none"}));
    std::vector<AggregatedItem> named = {item("b", Json::object()), item("C", Json::object()), item("a", Json::object())};
    EXPECT_EQ(ids(repository->sortAggregatedItems(named, QStringLiteral("IsFolder,SortName"), QStringLiteral("Ascending"))),
              (QStringList{"a", "b", "C"}));
    EXPECT_EQ(repository->sortAggregatedItems(named, QStringLiteral("Random"), QStringLiteral("Descending")).size(), 3u);
}

TEST_F(MultiServerTest, MergedLibrariesCarryTheServerNameAndConcurrentCallersShareOneLoad)
{
    fast.on("GET", "/Users/ua").respond(Response::json(R"({"Id":"ua","Configuration":{"MyMediaExcludes":[]}})"));
    slow.on("GET", "/Users/ub").respond(Response::json(R"({"Id":"ub","Configuration":{"MyMediaExcludes":[]}})"));
    fast.on("GET", "/UserViews").respond(Response::json(R"({"Items":[{"Id":"m","Name":"Movies","CollectionType":"movies"}]})"));
    slow.on("GET", "/UserViews").respond(Response::json(R"({"Items":[{"Id":"t","Name":"Shows","CollectionType":"tvshows"}]})"));
    std::optional<std::vector<AggregatedLibrary>> first, second;
    // Named lambdas: each coroutine reaches its captures through its lambda after the wait.
    auto loadFirst = [&]() -> QCoro::Task<void> { first = co_await repository->getAggregatedLibraries(); };
    auto loadSecond = [&]() -> QCoro::Task<void> { second = co_await repository->getAggregatedLibraries(); };
    auto a = loadFirst();
    auto b = loadSecond();
    ASSERT_TRUE(waitUntil([&] { return first && second; }, std::chrono::seconds(10)));
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ((*first)[0].name, QStringLiteral("Movies (Alpha)"));
    EXPECT_EQ((*first)[1].serverId, QStringLiteral("B"));
    EXPECT_EQ(second->size(), 2u);
    EXPECT_EQ(countPath(fast, "/UserViews"), 1);
}

TEST_F(MultiServerTest, SearchEachServerStampsEachServersIdAndOnlyFailsWhenAllFail)
{
    fast.on("GET", "/Users/ua/Items").respond(Response::json(R"({"Items":[{"Id":"x","Name":"X","ServerId":"other"}]})"));
    slow.on("GET", "/Users/ub/Items").respond(Response::status(500));
    const auto lists = runTask(repository->searchEachServer(
        [](SearchRepository& search) { return search.search(QStringLiteral("x"), 10, std::nullopt, std::nullopt); },
        QStringLiteral("search")));
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(lists[0].size(), 1u);
    EXPECT_EQ(lists[0][0].serverId(), QStringLiteral("A"));
    EXPECT_TRUE(lists[1].empty());
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

using namespace testing;

class MultiServerLatestTest : public MultiServerTest {
protected:
    void serveLibraries()
    {
        fast.on("GET", "/UserViews").respond(Response::json(R"({"Items":[
            {"Id":"m1","Name":"Films","CollectionType":"movies"},
            {"Id":"x1","Name":"Hidden latest","CollectionType":"movies"},
            {"Id":"b1","Name":"Boxes","CollectionType":"boxsets"}]})"));
        fast.on("GET", "/Users/Me").respond(Response::json(
            R"({"Id":"ua","Configuration":{"LatestItemsExcludes":["x1"],"MyMediaExcludes":[]}})"));
        slow.on("GET", "/UserViews").respond(Response::json(R"({"Items":[{"Id":"m2","Name":"Movies","CollectionType":"movies"}]})"));
        slow.on("GET", "/Users/Me").respond(Response::json(R"({"Id":"ub","Configuration":{}})"));
        fast.on("GET", "/Users/ua/Items/Latest").respond(Response::json(
            R"([{"Id":"f1","Type":"Movie","DateCreated":"2025-01-01T00:00:00Z"},{"Id":"same","Type":"Movie","DateCreated":"2025-03-01T00:00:00Z"}])"));
        slow.on("GET", "/Users/ub/Items/Latest").respond(Response::json(
            R"([{"Id":"s1","Type":"Movie","DateCreated":"2025-02-01T00:00:00Z"},{"Id":"same","Type":"Movie"}])"));
    }
};

TEST_F(MultiServerLatestTest, OneRowPerLibraryNamedByServerWithExcludesAndSkippedKindsLeftOut)
{
    serveLibraries();
    const auto rows = runTask(repository->getAggregatedLatestMediaRows());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, QStringLiteral("latest_A_m1"));
    EXPECT_EQ(rows[0].title, QStringLiteral("Recently Added Films (Alpha)"));
    EXPECT_EQ(rows[1].title, QStringLiteral("Recently Added Movies (Beta)"));
    EXPECT_EQ(rows[0].totalCount, 2);
    EXPECT_EQ(repository->rowTotals().value(QStringLiteral("latest_A_m1_A")), 2);
    for (const auto& r : fast.requests()) {
        if (r.path == "/Users/ua/Items/Latest") {
            EXPECT_EQ(r.queryValue("ParentId"), "m1");
        }
    }
}

TEST_F(MultiServerLatestTest, PagingALatestRowAsksOnlyItsOwnServerAndDropsRepeats)
{
    serveLibraries();
    auto rows = runTask(repository->getAggregatedLatestMediaRows());
    HomeRow row = rows[0];
    row.totalCount = 40; // as if the server reported more
    const std::size_t slowBefore = slow.requests().size();
    fast.on("GET", "/Users/ua/Items/Latest").respond(Response::json(
        R"([{"Id":"f1","Type":"Movie"},{"Id":"same","Type":"Movie"},{"Id":"f3","Type":"Movie"}])"));
    const auto page = runTask(repository->loadMore(row));
    QStringList ids;
    for (const auto& item : page.items)
        ids << item.id();
    EXPECT_EQ(ids, (QStringList{"f1", "same", "f3"}));
    EXPECT_EQ(slow.requests().size(), slowBefore); // the other server is not asked
    EXPECT_EQ(fast.requests().back().queryValue("Limit"), "17"); // start (2) + 15
    EXPECT_EQ(repository->rowOffsets().value(QStringLiteral("latest_A_m1_A")), 17);
}

TEST_F(MultiServerLatestTest, MergedKindsGiveOneRowNewestFirst)
{
    serveLibraries();
    prefs = std::make_unique<TestPreferences>();
    runTask((*prefs)->set(UserPreferences::mergeRecentRowsByType(), true));
    const auto rows = runTask(repository->getAggregatedLatestMediaRows());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, QStringLiteral("mergedtype_latest_movies"));
    EXPECT_EQ(rows[0].title, QStringLiteral("Recently Added Movies"));
    QStringList ids;
    for (const auto& item : rows[0].items)
        ids << item.id();
    EXPECT_EQ(ids, (QStringList{"same", "s1", "f1"})); // the first "same" (dated March) wins
    EXPECT_EQ(rows[0].totalCount, 3);
    EXPECT_EQ(genericDescriptorForCollectionType(RowTitles{}, QStringLiteral("TVSHOWS")), QStringLiteral("TV Shows"));
    EXPECT_EQ(genericDescriptorForCollectionType(RowTitles{}, QStringLiteral("photos")), QStringLiteral("Home Videos"));
    EXPECT_EQ(genericDescriptorForCollectionType(RowTitles{}, QString()), QStringLiteral("Library"));
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

using namespace testing;

TEST_F(MultiServerTest, PlaylistsByNameKeepCaseOrderAndOnlyBrowsablePlaylists)
{
    fast.on("GET", "/Users/ua/Items").respond(Response::json(R"({"Items":[
        {"Id":"p1","Name":"beta","Type":"Playlist","ChildCount":3},
        {"Id":"f","Name":"Folder","Type":"Folder"}],"TotalRecordCount":9})"));
    slow.on("GET", "/Users/ub/Items").respond(Response::json(R"({"Items":[
        {"Id":"p2","Name":"Zulu","Type":"Playlist","ChildCount":1},
        {"Id":"p3","Name":"alpha","Type":"Playlist","ChildCount":2}]})"));
    const HomeRow row = runTask(repository->getAggregatedPlaylists(QStringLiteral("SortName"), QStringLiteral("Ascending")));
    QStringList names;
    for (const auto& item : row.items)
        names << item.name();
    EXPECT_EQ(names, (QStringList{"Zulu", "alpha", "beta"})); // upper case first: no case folding
    EXPECT_EQ(row.id, QStringLiteral("playlists"));
    EXPECT_EQ(row.totalCount, 9 + 2);
    EXPECT_EQ(fast.requests().front().queryValue("IncludeItemTypes"), "Playlist");
    EXPECT_EQ(fast.requests().front().queryValue("Limit"), "15");
}

TEST_F(MultiServerTest, PickedStudiosAreLookedUpPageByPage)
{
    auto page = [](int from, int count) {
        Json list = Json::array();
        for (int i = from; i < from + count; ++i)
            list.push_back({{"Id", "st" + std::to_string(i)}, {"Name", "Studio " + std::to_string(i)}});
        return Response::json(Json{{"Items", list}}.dump());
    };
    // The client may page on the server or fetch the whole list and cut the page itself (Jellyfin
    // does not sort studios): both give the same studios.
    fast.on("GET", "/Studios").handle([&](const RecordedRequest& r) {
        const std::string start = r.queryValue("StartIndex").value_or("");
        return start.empty() ? page(0, 210) : start == "0" ? page(0, 200) : page(200, 10);
    });
    slow.on("GET", "/Studios").respond(page(0, 3));
    const HomeRow row = runTask(repository->getAggregatedStudios(QStringLiteral(" st205 , st1,,nope"),
                                                                QStringLiteral("SortName"), QStringLiteral("Ascending"),
                                                                QStringLiteral("Studios")));
    QStringList ids;
    for (const auto& item : row.items)
        ids << item.serverId() + QLatin1Char('/') + item.id();
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"A/st1", "A/st205", "B/st1"}));
    EXPECT_EQ(countPath(fast, "/Studios"), 2);   // the second page held fewer than 200
    EXPECT_EQ(countPath(slow, "/Studios"), 1);
    EXPECT_EQ(row.totalCount, 3);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

using namespace testing;

TEST_F(MultiServerTest, GenresGetPicturesFromTheirOwnServerAndSumTheTotals)
{
    fast.on("GET", "/Genres").respond(Response::json(
        R"({"Items":[{"Id":"g1","Name":"Drama","MovieCount":3},{"Id":"g2","Name":"Empty","MovieCount":0}],"TotalRecordCount":20})"));
    slow.on("GET", "/Genres").respond(Response::json(R"({"Items":[
        {"Id":"h1","Name":"Action","MovieCount":2},{"Id":"h2","Name":"Broken","MovieCount":2},
        {"Id":"h3","Name":"Comedy","MovieCount":1},{"Id":"h4","Name":"Noir","MovieCount":1},
        {"Id":"h5","Name":"Western","MovieCount":1}]})"));
    fast.on("GET", "/Users/ua/Items").respond(Response::json(R"({"Items":[{"Id":"m1","Type":"Movie"}],"TotalRecordCount":3})"));
    slow.on("GET", "/Users/ub/Items").handle([](const RecordedRequest& r) {
        if (r.queryValue("GenreIds") == "h2")
            return Response::status(500);
        return Response::json(R"({"Items":[{"Id":"m2","Type":"Movie"},{"Id":"m3","Type":"Movie"}]})");
    });
    const HomeRow row = runTask(repository->getAggregatedGenres(QStringList{QStringLiteral("Movie")},
                                                               QStringLiteral("SortName"), QStringLiteral("Ascending")));
    QStringList names;
    for (const auto& item : row.items)
        names << item.serverId() + QLatin1Char('/') + item.name();
    EXPECT_EQ(names, (QStringList{"B/Action", "B/Comedy", "A/Drama", "B/Noir", "B/Western"}));
    EXPECT_EQ(row.title, QStringLiteral("Genres"));
    EXPECT_EQ(row.totalCount, 20 + 4); // the second server reports no total: its enriched genres count
    for (const auto& r : slow.requests())
        if (r.path == "/Users/ub/Items") {
            EXPECT_EQ(r.queryValue("Limit"), "10");
            EXPECT_EQ(r.queryValue("ExcludeItemTypes"), "Episode");
        }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

using namespace testing;

TEST_F(MultiServerTest, GenresRowPagesFromTheNextMultipleOfFifteenOnEveryServer)
{
    fast.on("GET", "/Genres").respond(Response::json(R"({"Items":[{"Id":"g16","Name":"Noir","MovieCount":1}],"TotalRecordCount":16})"));
    slow.on("GET", "/Genres").respond(Response::json(R"({"Items":[{"Id":"h1","Name":"Action","MovieCount":1}],"TotalRecordCount":1})"));
    fast.on("GET", "/Users/ua/Items").respond(Response::json(R"({"Items":[{"Id":"m1"}],"TotalRecordCount":1})"));
    slow.on("GET", "/Users/ub/Items").respond(Response::json(R"({"Items":[{"Id":"m2"}],"TotalRecordCount":1})"));
    HomeRow row = HomeRow::empty(QStringLiteral("genres"), QStringLiteral("Genres"), HomeRowType::genres);
    row.totalCount = 40;
    for (int i = 0; i < 14; ++i)
        row.items.push_back(AggregatedItem::fromServer(Json{{"Id", "a" + std::to_string(i)}, {"Name", "A"}},
                                                       QStringLiteral("A")));
    const auto page = runTask(repository->loadMore(row));
    EXPECT_EQ(page.items.size(), 16u);
    EXPECT_EQ(page.totalCount, 17);
    for (const auto* fake : {&fast, &slow}) {
        for (const auto& r : fake->requests()) {
            if (r.path != "/Genres")
                continue;
            EXPECT_EQ(r.queryValue("StartIndex"), fake == &fast ? std::optional<std::string>("15") : std::nullopt);
            EXPECT_EQ(r.queryValue("Limit"), "15");
            EXPECT_EQ(r.queryValue("Fields"), "ItemCounts");
        }
    }
    EXPECT_EQ(repository->rowOffsets().value(QStringLiteral("genres_A")), 30);
}

} // namespace
} // namespace orvane
