// Search against a loopback fake Jellyfin server (the studio prefix, people, suggestions) and
// the recent searches kept in the preference store.
#include <gtest/gtest.h>

#include "app/data/repositories/recent_searches_store.h"
#include "app/data/repositories/search_repository.h"
#include "app/data/tests/signed_in_client.h"
#include "jellyfin_preference/store/preference_store.h"

#include <nlohmann/json.hpp>

#include <QTemporaryDir>

namespace orvane {
namespace {

using namespace testing;

class RecentSearchesTest : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    void reopen()
    {
        recent.reset();
        store.reset();
        store = std::make_shared<PreferenceStore>(dir.path() + QStringLiteral("/prefs.json"));
        runTask(store->init());
        recent = std::make_unique<RecentSearchesStore>(store);
    }
    QTemporaryDir dir;
    std::shared_ptr<PreferenceStore> store;
    std::unique_ptr<RecentSearchesStore> recent;
};

TEST_F(RecentSearchesTest, KeptMostRecentFirstWithoutCaseRepeatsAndTrimmedToTwelve)
{
    for (int i = 1; i <= 13; ++i)
        runTask(recent->add(QStringLiteral("  term %1 ").arg(i)));
    QStringList list = recent->recent();
    ASSERT_EQ(list.size(), 12);
    EXPECT_EQ(list.first(), QStringLiteral("term 13"));
    EXPECT_EQ(list.last(), QStringLiteral("term 2"));

    runTask(recent->add(QStringLiteral("TERM 5")));
    list = recent->recent();
    EXPECT_EQ(list.size(), 12);
    EXPECT_EQ(list.first(), QStringLiteral("TERM 5"));
    EXPECT_EQ(list.count(QStringLiteral("term 5")), 0);
    EXPECT_EQ(list.last(), QStringLiteral("term 2"));

    runTask(recent->add(QStringLiteral("   ")));
    EXPECT_EQ(recent->recent(), list);

    reopen(); // survives the store being opened again
    EXPECT_EQ(recent->recent(), list);
    EXPECT_EQ(store->getStringList(QStringLiteral("recent_searches_v1")), list);
}

TEST_F(RecentSearchesTest, ReadingDropsBlankAndRepeatedEntries)
{
    store->setStringList(QStringLiteral("recent_searches_v1"), {" a ", "", "A", "b", "   "});
    EXPECT_EQ(recent->recent(), (QStringList{"a", "b"}));
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setDefaultResponse(Response::json(R"({"Items":[]})"));
        client = signedInJellyfin(server);
        search = std::make_unique<SearchRepository>(client);
    }
    FakeHttpServer server;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::unique_ptr<SearchRepository> search;
};

TEST_F(SearchTest, StudioPrefixSearchesTheStudioAsWrittenAndNotPeopleOrSuggestions)
{
    server.on("GET", "/Users/u1/Items").respond(Response::json(R"({"Items":[{"Id":"1","Name":"A","ServerId":"srv"}]})"));
    const auto items = runTask(search->search(QStringLiteral("STUDIO: Ghibli"), 20, std::nullopt, std::nullopt));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].serverId(), QStringLiteral("srv"));
    const auto r = server.requests().back();
    EXPECT_EQ(r.queryValue("Studios"), " Ghibli");
    EXPECT_FALSE(r.queryValue("SearchTerm").has_value());
    EXPECT_FALSE(r.queryValue("searchTerm").has_value());
    EXPECT_TRUE(runTask(search->searchPeople(QStringLiteral("studio:x"))).empty());
    EXPECT_TRUE(runTask(search->suggest(QStringLiteral("Studio:x"), std::nullopt)).isEmpty());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SearchTest, SuggestionsSkipTheTermAndCaseRepeats)
{
    server.on("GET", "/Users/u1/Items").respond(Response::json(R"({"Items":[
        {"Name":"alien"},{"Name":" Aliens "},{"Name":"ALIENS"},{"Name":""},{"Name":"Alien 3"}]})"));
    EXPECT_EQ(runTask(search->suggest(QStringLiteral(" Alien "), std::nullopt)), (QStringList{"Aliens", "Alien 3"}));
    EXPECT_EQ(server.requests().back().queryValue("Limit"), "5");
}

TEST_F(SearchTest, PeopleWithoutATypeArePersons)
{
    server.on("GET", "/Persons").respond(Response::json(R"({"Items":[{"Id":"p","Name":"P"},{"Id":"q","Type":"Actor"}]})"));
    const auto people = runTask(search->searchPeople(QStringLiteral(" Pat ")));
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].rawData()["Type"], "Person");
    EXPECT_EQ(people[1].rawData()["Type"], "Actor");
    EXPECT_EQ(server.requests().back().queryValue("SearchTerm"), "Pat");
}

} // namespace
} // namespace orvane
