// Item mutations against a loopback fake Jellyfin server: each sends its request, publishes the
// user-data change only after the server accepted it, and the change updates the item record.
#include <gtest/gtest.h>

#include "app/data/repositories/item_mutation_repository.h"
#include "app/data/tests/signed_in_client.h"

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using namespace testing;

class ItemMutationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setDefaultResponse(Response::status(204));
        client = signedInJellyfin(server);
        ItemMutationHooks hooks;
        hooks.publishUserData = [this](const QString& id, const Json& change) {
            published.emplace_back(id, change);
        };
        hooks.clearStreamChoices = [this](const QString& id) -> QCoro::Task<void> {
            cleared.push_back(id);
            co_return;
        };
        hooks.forgetCollectionIndex = [this] { ++forgotten; };
        repository = std::make_unique<ItemMutationRepository>(client, hooks);
    }
    std::string line(const RecordedRequest& r) const { return r.method + " " + r.target; }

    FakeHttpServer server;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::unique_ptr<ItemMutationRepository> repository;
    std::vector<std::pair<QString, Json>> published;
    QStringList cleared;
    int forgotten = 0;
};

TEST_F(ItemMutationTest, EachMutationSendsItsRequestAndPublishesItsChange)
{
    struct Case {
        std::function<QCoro::Task<Json>()> run;
        std::string request;
        std::string change;
    };
    const std::vector<Case> cases = {
        {[&] { return repository->setFavorite(QStringLiteral("m 1"), true); }, "POST /UserFavoriteItems/m%201",
         R"({"IsFavorite":true})"},
        {[&] { return repository->setFavorite(QStringLiteral("m1"), false); }, "DELETE /UserFavoriteItems/m1",
         R"({"IsFavorite":false})"},
        {[&] { return repository->setPlayed(QStringLiteral("m1"), true); }, "POST /UserPlayedItems/m1",
         R"({"Played":true,"PlayedPercentage":null,"PlaybackPositionTicks":0})"},
        {[&] { return repository->setPlayed(QStringLiteral("m2"), false); }, "DELETE /UserPlayedItems/m2",
         R"({"Played":false,"PlayedPercentage":null,"PlaybackPositionTicks":0})"},
        {[&] { return repository->setRating(QStringLiteral("m1"), true); }, "POST /UserItems/m1/Rating?Likes=true",
         R"({"Likes":true})"},
        {[&] { return repository->clearRating(QStringLiteral("m1")); }, "DELETE /UserItems/m1/Rating",
         R"({"Rating":null,"Likes":null})"},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        published.clear();
        const Json change = runTask(c.run());
        ASSERT_EQ(server.requests().size(), 1u) << c.request;
        EXPECT_EQ(line(server.requests()[0]), c.request);
        ASSERT_EQ(published.size(), 1u) << c.request;
        EXPECT_EQ(published[0].second.dump(), c.change);
        EXPECT_EQ(change.dump(), c.change);
    }
    // Only marking played forgets the remembered track choices.
    EXPECT_EQ(cleared, QStringList{QStringLiteral("m1")});
}

TEST_F(ItemMutationTest, ThePublishedChangeUpdatesTheItemRecord)
{
    const AggregatedItem film = AggregatedItem::fromServer(
        Json::parse(R"({"Id":"m1","Name":"Film","UserData":{"Played":false,"PlaybackPositionTicks":900,"PlayedPercentage":40,"IsFavorite":false,"Rating":6,"Likes":false}})"),
        QStringLiteral("srv"));
    AggregatedItem shown = film;
    shown = ItemMutationRepository::applyUserDataChange(shown, runTask(repository->setFavorite(QStringLiteral("m1"), true)));
    shown = ItemMutationRepository::applyUserDataChange(shown, runTask(repository->setPlayed(QStringLiteral("m1"), true)));
    shown = ItemMutationRepository::applyUserDataChange(shown, runTask(repository->clearRating(QStringLiteral("m1"))));
    EXPECT_TRUE(shown.isFavorite());
    EXPECT_TRUE(shown.isPlayed());
    EXPECT_EQ(shown.playbackPositionTicks(), 0);
    EXPECT_EQ(shown.playedPercentage(), std::nullopt);
    EXPECT_EQ(shown.personalRating(), std::nullopt);
    EXPECT_EQ(shown.personalRatingLikes(), std::nullopt);
    EXPECT_EQ(shown.name(), QStringLiteral("Film"));
    EXPECT_EQ(shown.serverId(), QStringLiteral("srv"));
    // The original record is untouched.
    EXPECT_FALSE(film.isFavorite());
    EXPECT_EQ(film.playbackPositionTicks(), 900);

    const Json numeric = runTask(repository->setNumericRating(QStringLiteral("m1"), 8.5));
    EXPECT_EQ(ItemMutationRepository::applyUserDataChange(film, numeric).personalRating(), 8.5);
}

TEST_F(ItemMutationTest, AFailedCallPublishesNothingAndKeepsTheTrackChoices)
{
    server.onPrefix("", "/UserPlayedItems/").respond(Response::status(500));
    EXPECT_EQ(statusOf(failureOf(repository->setPlayed(QStringLiteral("m1"), true))), 500);
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(cleared.isEmpty());
}

TEST_F(ItemMutationTest, HideFromResumeAndCollections)
{
    EXPECT_FALSE(runTask(repository->hideFromResume(QStringLiteral("m1"))));
    EXPECT_TRUE(server.requests().empty());

    server.on("POST", "/Collections").respond(Response::json(R"({"Id":"col9"})"));
    const Json created = runTask(repository->createCollection(QStringLiteral("Heist films")));
    EXPECT_EQ(created["Id"], "col9");
    EXPECT_EQ(forgotten, 1);
    runTask(repository->addToCollection(QStringLiteral("col9"), {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(forgotten, 2);
    EXPECT_EQ(server.lastRequest()->method, "POST");
    EXPECT_EQ(server.lastRequest()->path, "/Collections/col9/Items");
}

} // namespace
} // namespace orvane
