#include "router_fixture.h"

#include "app/router/deep_link_navigator.h"
#include "app/router/deep_links.h"
#include "app/router/single_instance.h"

#include <clock/virtual_clock.h>
#include <orvane/testing/qt_message_capture.h>
#include <orvane/testing/wait_until.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace orvane {
namespace {

TEST(DeepLinks, LinksBecomeRoutesAndMalformedOnesAreRefused)
{
    const struct {
        const char* link;
        const char* route; // nullptr: refused
    } cases[] = {
        {"orvane://search?query=star%20wars", "/search?query=star%20wars"},
        {"orvane://search?query=a%26b%20c", "/search?query=a%26b%20c"},
        {"orvane://play?id=abc&serverId=s1", "/item/abc?serverId=s1&autoPlay=true"},
        {"orvane://item?id=abc", "/item/abc"},
        {"orvane://anything?id=x&serverId=&userId=u", "/item/x?userId=u"},
        {"orvane://item?id=x&userId=a%20b", "/item/x?userId=a+b"},
        // The id stays one path segment: it cannot reach another route or add query values.
        {"orvane://item?id=..%2Fadmin%3FautoPlay%3Dtrue", "/item/..%2Fadmin%3FautoPlay%3Dtrue"},
        {"orvane://search", nullptr},
        {"orvane://search?query=", nullptr},
        {"orvane://item?serverId=s1", nullptr},
        {"orvane://item?id=", nullptr},
        {"https://search?query=x", nullptr},
        {"other://item?id=x", nullptr},
        {"orvane://ite m?id=x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const auto route = routeForDeepLink(QUrl(QString::fromLatin1(c.link), QUrl::StrictMode));
        if (c.route)
            EXPECT_EQ(route, QString::fromLatin1(c.route));
        else
            EXPECT_FALSE(route.has_value());
    }
}

using DeepLinkRouterTest = testing::RouterFixture;

TEST_F(DeepLinkRouterTest, DeepLinkOpensTheItemThroughTheRouter)
{
    signIn();
    router->go(QStringLiteral("/home"));
    DeepLinkSession session;
    session.currentUserId = [this] { return fake.userId; };
    DeepLinkNavigator navigator(*router, session);
    DeepLinkService service([&](const QString& route) { navigator.navigateWhenReady(route); });
    QSignalSpy refused(&service, &DeepLinkService::refused);
    EXPECT_FALSE(service.handleLink(QUrl(QStringLiteral("orvane://item"))));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_TRUE(service.handleLink(QUrl(QStringLiteral("orvane://item?id=i%2F1&serverId=s1"))));
    ASSERT_TRUE(testing::waitUntil([&] { return router->currentPath() != QLatin1String("/home"); }));
    EXPECT_EQ(screen(), QStringLiteral("ItemDetailScreen"));
    EXPECT_EQ(args().value(QStringLiteral("itemId")), QStringLiteral("i/1"));
    EXPECT_EQ(args().value(QStringLiteral("serverId")), QStringLiteral("s1"));
}

class DeepLinkNavigatorTest : public testing::RouterFixture {
protected:
    testing::VirtualClock clock;
    QStringList switches;
    bool switchAnswers = true;
    QHash<QString, QStringList> serversOfUser;
    QSet<QString> pinUsers;
    bool kids = false;
    std::unique_ptr<DeepLinkNavigator> navigator;
    std::vector<std::function<void()>> frame;

    void SetUp() override
    {
        RouterFixture::SetUp();
        DeepLinkSession s;
        s.currentUserId = [this] { return fake.userId; };
        s.kidsMode = [this] { return kids; };
        s.pinEnabled = [this](const QString& u) { return pinUsers.contains(u); };
        s.serverKnown = [](const QString& id) { return id == QLatin1String("s1") || id == QLatin1String("s2"); };
        s.serversWithUser = [this](const QString& u) { return serversOfUser.value(u); };
        s.switchSession = [this](QString server, QString user) -> QCoro::Task<bool> {
            switches << server + QLatin1Char('/') + user;
            if (switchAnswers)
                fake.userId = user;
            co_return switchAnswers;
        };
        navigator = std::make_unique<DeepLinkNavigator>(*router, s, clock);
        navigator->setAfterNextFrame([this](std::function<void()> f) { frame.push_back(std::move(f)); });
    }
    void runFrame()
    {
        auto due = std::move(frame);
        frame.clear();
        for (auto& f : due)
            f();
    }
};

TEST_F(DeepLinkNavigatorTest, SwitchesToAnAllowedUserThenOpens)
{
    signIn();
    router->go(QStringLiteral("/home"));
    serversOfUser.insert(QStringLiteral("u2"), {QStringLiteral("s1")});
    navigator->navigateWhenReady(QStringLiteral("/item/x?userId=u2"));
    EXPECT_EQ(switches, QStringList{QStringLiteral("s1/u2")});
    runFrame();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/item/x?userId=u2"));
}

TEST_F(DeepLinkNavigatorTest, BlockedSwitchesOpenInTheCurrentSession)
{
    signIn();
    router->go(QStringLiteral("/home"));
    serversOfUser.insert(QStringLiteral("pin"), {QStringLiteral("s1")});
    serversOfUser.insert(QStringLiteral("two"), {QStringLiteral("s1"), QStringLiteral("s2")});
    pinUsers.insert(QStringLiteral("pin"));
    navigator->navigateWhenReady(QStringLiteral("/item/a?userId=pin"));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/item/a?userId=pin"));
    navigator->navigateWhenReady(QStringLiteral("/item/b?userId=two")); // on two servers, no hint
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/item/b?userId=two"));
    navigator->navigateWhenReady(QStringLiteral("/item/c?serverId=s2&userId=two"));
    EXPECT_EQ(switches, QStringList{QStringLiteral("s2/two")});
    kids = true;
    serversOfUser.insert(QStringLiteral("kid"), {QStringLiteral("s1")});
    navigator->navigateWhenReady(QStringLiteral("/item/d?userId=kid"));
    EXPECT_EQ(switches.size(), 1);
}

TEST_F(DeepLinkNavigatorTest, LinkDuringStartUpWaitsForHomeOrIsDropped)
{
    router->go(QStringLiteral("/"));
    navigator->navigateWhenReady(QStringLiteral("/item/x"));
    router->go(QStringLiteral("/server-select"));
    signIn();
    router->go(QStringLiteral("/home"));
    runFrame();
    runFrame();
    ASSERT_TRUE(testing::waitUntil([&] { return router->currentPath() == QLatin1String("/item/x"); }));

    fake.userId.reset();
    router->go(QStringLiteral("/server-select"));
    QSignalSpy dropped(navigator.get(), &DeepLinkNavigator::dropped);
    navigator->navigateWhenReady(QStringLiteral("/item/y"));
    clock.advance(std::chrono::seconds(301));
    EXPECT_EQ(dropped.count(), 1);
    signIn();
    router->go(QStringLiteral("/home"));
    runFrame();
    EXPECT_EQ(router->currentPath(), QStringLiteral("/home"));
}

TEST(SingleInstance, SecondInstanceForwardsItsLinks)
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("orvane-test.socket"));
    SingleInstance first(path);
    EXPECT_FALSE(first.forwardToRunningInstance({}, 200)); // nobody runs yet
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::linkReceived);

    SingleInstance second(path);
    const QStringList arguments{QStringLiteral("orvane"), QStringLiteral("--flag"),
                                QStringLiteral("orvane://search?query=a%20b"), QStringLiteral("orvane://item?id=1")};
    const auto links = SingleInstance::linksIn(arguments);
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(second.forwardToRunningInstance(links));
    ASSERT_TRUE(testing::waitUntil([&] { return received.count() == 2; }));
    EXPECT_EQ(received[0][0].toUrl(), QUrl(QStringLiteral("orvane://search?query=a%20b")));
    EXPECT_FALSE(second.listen()); // the first one answers: not taken over
    testing::QtMessageCapture messages;
    messages.expect(QStringLiteral("XDG_RUNTIME_DIR"));
    EXPECT_TRUE(SingleInstance::defaultSocketPath().endsWith(QStringLiteral(".socket")));
}

} // namespace
} // namespace orvane
