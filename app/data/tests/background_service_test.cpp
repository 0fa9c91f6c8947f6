// The backdrop behind the screens: which addresses an item gives, the 30-second rotation on the
// virtual clock, repeats shown once, and clearing that evicts the old images.
#include <gtest/gtest.h>

#include "app/data/services/background_service.h"
#include "app/data/tests/signed_in_client.h"

#include <clock/virtual_clock.h>

#include <nlohmann/json.hpp>

#include <QSignalSpy>

namespace orvane {
namespace {

using namespace testing;

class BackgroundServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = signedInJellyfin(server);
        BackgroundService::Hooks hooks;
        hooks.clientFor = [this](const QString&) { return client; };
        hooks.isOffline = [this] { return offline; };
        hooks.evict = [this](const QString& a) { evicted << a; };
        hooks.tmdbImageBaseUrl = QStringLiteral("http://tmdb.test");
        service = std::make_unique<BackgroundService>(clock, hooks);
    }
    AggregatedItem item(const char* json) { return AggregatedItem::fromServer(Json::parse(json), QStringLiteral("s")); }
    QString backdrop(const char* id, int index, const char* tag)
    {
        return client->imageApi().getBackdropImageUrl(QString::fromLatin1(id), 1920, index, QString::fromLatin1(tag));
    }

    FakeHttpServer server;
    VirtualClock clock;
    std::shared_ptr<JellyfinMediaServerClient> client;
    bool offline = false;
    QStringList evicted;
    std::unique_ptr<BackgroundService> service;
};

TEST_F(BackgroundServiceTest, ThreeBackdropsRotateEveryThirtySeconds)
{
    QSignalSpy shown(service.get(), &BackgroundService::backgroundChanged);
    service->setBackground(item(R"({"Id":"i","BackdropImageTags":["a","b","c"]})"));
    const QStringList expected{backdrop("i", 0, "a"), backdrop("i", 1, "b"), backdrop("i", 2, "c"), backdrop("i", 0, "a")};
    EXPECT_EQ(service->current(), expected[0]);
    for (int step = 1; step <= 3; ++step) {
        clock.advance(std::chrono::seconds(29));
        EXPECT_EQ(service->current(), expected[step - 1]);
        clock.advance(std::chrono::seconds(1));
        EXPECT_EQ(service->current(), expected[step]);
    }
    EXPECT_EQ(shown.count(), 4);

    offline = true;
    service->setBackground(item(R"({"Id":"j","BackdropImageTags":["a","b"]})"));
    EXPECT_EQ(service->addresses().size(), 1); // offline: the first backdrop only
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(BackgroundServiceTest, AddressRulesInOrder)
{
    struct Case {
        const char* name;
        const char* item;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"an episode shows its series' backdrops",
         R"({"Id":"e","ParentBackdropItemId":"ser","ParentBackdropImageTags":["p"]})", backdrop("ser", 0, "p")},
        {"a TMDB path", R"({"Id":"x","BackdropPath":"/b.jpg"})", QStringLiteral("http://tmdb.test/t/p/w1280/b.jpg")},
        {"a full address", R"({"Id":"x","BackdropPath":"https://cdn.test/b.jpg"})", QStringLiteral("https://cdn.test/b.jpg")},
        {"a studio tile has no TMDB backdrop", R"({"Id":"x","FilterType":"studio","BackdropPath":"/b.jpg"})", QString()},
        {"a track falls back to its album cover",
         R"({"Id":"t","Type":"Audio","AlbumId":"al","AlbumPrimaryImageTag":"ct"})",
         client->imageApi().getPrimaryImageUrl(QStringLiteral("al"), 1920, std::nullopt, QStringLiteral("ct"))},
    };
    for (const auto& c : cases) {
        const QStringList found = service->addressesFor(item(c.item));
        EXPECT_EQ(found.value(0), c.expected) << c.name;
    }
}

TEST_F(BackgroundServiceTest, RepeatedAddressDoesNotRotateAndClearingEvicts)
{
    QSignalSpy context(service.get(), &BackgroundService::blurContextChanged);
    service->setBackgroundUrl(QStringLiteral("http://a/1.jpg"));
    ASSERT_EQ(context.count(), 1);
    EXPECT_EQ(context.at(0).at(0).value<BlurContext>(), BlurContext::browsing);
    service->setBackground(item(R"({"Id":"x","BackdropPath":"https://a/2.jpg"})"));
    EXPECT_EQ(context.at(1).at(0).value<BlurContext>(), BlurContext::details);
    EXPECT_EQ(clock.pendingCount(), 0u);
    service->clearBackgrounds();
    EXPECT_FALSE(service->current());
    EXPECT_EQ(evicted, QStringList{QStringLiteral("https://a/2.jpg")});
    service->setBackground(item(R"({"Id":"none"})"));
    EXPECT_FALSE(service->current());
}

} // namespace
} // namespace orvane
