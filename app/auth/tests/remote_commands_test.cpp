// Remote control: the volume and repeat commands on a scripted player, playstate commands, and
// volume commands queued under a session that has since ended.
#include "session_test_support.h"

#include "app/auth/services/signal_latch.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/wait_until.h>
#include <qcorosignal.h>

namespace orvane {
namespace {

using testing::runTask;
using testing::SessionWorld;

class ScriptedPlayer : public RemoteControlHost {
public:
    bool hasPlayerBackend() const override { return backend; }
    double volume() const override { return volume_; }
    QCoro::Task<void> setBackendVolume(double v) override
    {
        ++volumeCalls;
        if (gate && !gate->isReleased())
            co_await qCoro(gate.get(), &SignalLatch::changed);
        volume_ = v;
    }
    void reportVolumeState(bool muted, double v, bool immediately) override
    {
        reports.push_back({muted, v, immediately});
    }
    RemoteRepeatMode repeatMode() const override { return repeat; }
    void advanceRepeatMode() override
    {
        ++advances;
        if (!stuck)
            repeat = static_cast<RemoteRepeatMode>((static_cast<int>(repeat) + 1) % 3);
    }
    std::int64_t positionMs() const override { return position; }
    std::int64_t durationMs() const override { return 60000; }
    QCoro::Task<void> seekTo(std::int64_t ms) override
    {
        seeks.push_back(ms);
        co_return;
    }

    struct Report {
        bool muted;
        double volume;
        bool immediately;
    };
    bool backend = true;
    double volume_ = 80;
    int volumeCalls = 0;
    std::vector<Report> reports;
    RemoteRepeatMode repeat = RemoteRepeatMode::none;
    int advances = 0;
    bool stuck = false;
    std::int64_t position = 4000;
    std::vector<std::int64_t> seeks;
    std::shared_ptr<SignalLatch> gate;
};

ServerWebSocketMessage command(const QString& name, QMap<QString, QString> args = {})
{
    ServerWebSocketMessage m;
    m.type = ServerWebSocketMessage::Type::generalCommand;
    m.name = name;
    m.arguments = std::move(args);
    return m;
}

TEST(RemoteCommandsTest, VolumeCommands)
{
    struct Case {
        const char* name;
        double start;
        std::vector<ServerWebSocketMessage> commands;
        double expected;
    };
    const auto set = [](const char* v) { return command("SetVolume", {{"Volume", v}}); };
    const std::vector<Case> cases = {
        {"fraction", 80, {set("0.5")}, 50},
        {"one is one", 80, {set("1")}, 1},
        {"above range", 80, {set("150")}, 100},
        {"below range", 80, {set("-5")}, 0},
        {"not a number", 80, {set("loud")}, 80},
        {"NaN", 80, {set("nan")}, 80},
        {"mute then unmute", 40, {command("Mute"), command("Unmute")}, 40},
        {"unmute while audible", 30, {command("Unmute")}, 30},
        {"up to the top", 95, {command("VolumeUp")}, 100},
        {"down to the bottom", 5, {command("volumedown")}, 0},
        {"toggle at zero", 0, {command("ToggleMute")}, 100},
        {"toggle twice", 60, {command("ToggleMute"), command("ToggleMute")}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = std::make_shared<ScriptedPlayer>();
        player->volume_ = c.start;
        SessionWorld w(player);
        for (const auto& m : c.commands)
            runTask(w.sessions->handleRemoteMessage(m));
        EXPECT_EQ(player->volume_, c.expected);
        if (!player->reports.empty()) {
            EXPECT_EQ(player->reports.back().muted, c.expected <= 0);
            EXPECT_TRUE(player->reports.back().immediately);
        }
    }
    // Without a player backend nothing happens.
    auto idle = std::make_shared<ScriptedPlayer>();
    idle->backend = false;
    SessionWorld w(idle);
    runTask(w.sessions->handleRemoteMessage(set("20")));
    EXPECT_EQ(idle->volume_, 80);
    EXPECT_EQ(idle->volumeCalls, 0);
}

TEST(RemoteCommandsTest, RepeatCommands)
{
    using M = RemoteRepeatMode;
    struct Case {
        M start;
        std::optional<QString> argument;
        M expected;
        int advances;
    };
    const Case cases[] = {
        {M::none, QStringLiteral("RepeatAll"), M::all, 1},  {M::all, QStringLiteral("repeatall"), M::all, 0},
        {M::none, QStringLiteral("RepeatOne"), M::one, 2},  {M::one, QStringLiteral("RepeatNone"), M::none, 1},
        {M::all, QStringLiteral("anything"), M::none, 2},   {M::all, std::nullopt, M::all, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.value_or("absent").toStdString());
        auto player = std::make_shared<ScriptedPlayer>();
        player->repeat = c.start;
        SessionWorld w(player);
        QMap<QString, QString> args;
        if (c.argument)
            args.insert("RepeatMode", *c.argument);
        runTask(w.sessions->handleRemoteMessage(command("SetRepeatMode", args)));
        EXPECT_EQ(player->repeat, c.expected);
        EXPECT_EQ(player->advances, c.advances);
    }
    // A queue that never reaches the wanted mode is advanced three times at most.
    auto stuck = std::make_shared<ScriptedPlayer>();
    stuck->stuck = true;
    SessionWorld w(stuck);
    runTask(w.sessions->handleRemoteMessage(command("SetRepeatMode", {{"RepeatMode", "RepeatOne"}})));
    EXPECT_EQ(stuck->advances, 3);
}

TEST(RemoteCommandsTest, SeekAndSkipStayInsideTheItem)
{
    auto player = std::make_shared<ScriptedPlayer>();
    SessionWorld w(player);
    ServerWebSocketMessage state;
    state.type = ServerWebSocketMessage::Type::playstate;
    state.command = QStringLiteral("Rewind");
    runTask(w.sessions->handleRemoteMessage(state));
    state.command = QStringLiteral("Seek");
    state.seekPositionTicks = 0;
    runTask(w.sessions->handleRemoteMessage(state));
    state.seekPositionTicks = 150000000;
    runTask(w.sessions->handleRemoteMessage(state));
    player->position = 50000;
    state.command = QStringLiteral("fastforward");
    runTask(w.sessions->handleRemoteMessage(state));
    EXPECT_EQ(player->seeks, (std::vector<std::int64_t>{0, 15000, 60000}));
}

TEST(RemoteCommandsTest, VolumeCommandQueuedBeforeASessionEndIsDropped)
{
    auto player = std::make_shared<ScriptedPlayer>();
    player->gate = std::make_shared<SignalLatch>();
    SessionWorld w(player);
    auto first = w.sessions->handleRemoteMessage(command("SetVolume", {{"Volume", "30"}}));
    auto second = w.sessions->handleRemoteMessage(command("SetVolume", {{"Volume", "70"}}));
    EXPECT_EQ(player->volumeCalls, 1); // the second waits behind the first
    runTask(w.sessions->destroyCurrentSession());
    player->gate->release();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(player->volumeCalls, 1);
    EXPECT_EQ(player->volume_, 30);
}

// A player with a queue, for the play commands.
class QueuePlayer : public ScriptedPlayer {
public:
    void insertNext(RemotePlayItem item) override { queue.insert(queue.begin() + 1, item.id); }
    void addItems(std::vector<RemotePlayItem> items) override
    {
        for (const auto& i : items)
            queue.push_back(i.id);
    }
    QCoro::Task<void> playItems(std::vector<RemotePlayItem> items, RemotePlayOptions o) override
    {
        played.clear();
        for (const auto& i : items)
            played.push_back(i.id);
        options = o;
        co_return;
    }
    QString currentLocation() const override { return location; }
    void push(const QString& path, std::shared_ptr<RemoteSearchSession>) override { location = path; }

    std::vector<QString> queue = {"C"};
    std::vector<QString> played;
    RemotePlayOptions options;
    QString location = QStringLiteral("/home");
};

TEST(RemoteCommandsTest, PlayCommands)
{
    testing::FakeHttpServer server;
    server.onPrefix("GET", "/Users/u1/Items/").handle([](const testing::RecordedRequest& r) {
        const std::string id = r.path.substr(r.path.rfind('/') + 1);
        if (id == "gone")
            return testing::Response::status(404);
        const std::string type = id == "tv" ? "TvChannel" : id == "song" ? "Audio" : "Movie";
        return testing::Response::json(R"({"Id":")" + id + R"(","Type":")" + type + R"("})");
    });
    auto player = std::make_shared<QueuePlayer>();
    SessionWorld w(player);
    w.addServerAndUser(QString::fromStdString(server.origin()), "Ann", "tok");
    ASSERT_TRUE(runTask(w.sessions->switchCurrentSession("s1", "u1")));
    const auto play = [](QString command, QStringList ids, int start = 0) {
        ServerWebSocketMessage m;
        m.type = ServerWebSocketMessage::Type::play;
        m.playCommand = std::move(command);
        m.itemIds = std::move(ids);
        m.startIndex = start;
        m.startPositionTicks = 600000000;
        return m;
    };

    runTask(w.sessions->handleRemoteMessage(play("PlayNext", {"A", "B"})));
    EXPECT_EQ(player->queue, (std::vector<QString>{"C", "A", "B"}));
    runTask(w.sessions->handleRemoteMessage(play("PlayLast", {"D"})));
    EXPECT_EQ(player->queue, (std::vector<QString>{"C", "A", "B", "D"}));
    EXPECT_TRUE(player->played.empty());

    // An item that cannot be fetched is left out; the start index is kept inside the list.
    runTask(w.sessions->handleRemoteMessage(play("PlayNow", {"A", "gone", "B", "song"}, 7)));
    EXPECT_EQ(player->played, (std::vector<QString>{"A", "B", "song"}));
    EXPECT_EQ(player->options.startIndex, 2);
    EXPECT_EQ(player->options.startPositionMs, 60000);
    EXPECT_EQ(player->location, "/player/audio");
    EXPECT_TRUE(player->options.enableDirectPlay && player->options.enableTranscoding);

    // Live TV without direct play allowed is transcoded only.
    player->location = QStringLiteral("/home");
    runTask(w.sessions->handleRemoteMessage(play("PlayNow", {"tv"})));
    EXPECT_FALSE(player->options.enableDirectPlay);
    EXPECT_FALSE(player->options.enableDirectStream);
    EXPECT_TRUE(player->options.enableTranscoding);
    EXPECT_EQ(player->location, "/player/video");
}

TEST(RemoteCommandsTest, RemoteSearch)
{
    auto player = std::make_shared<QueuePlayer>();
    SessionWorld w(player);
    // Typing for a remote keyboard whose session is gone is ignored.
    runTask(w.sessions->handleRemoteMessage(command("SendString", {{"String", "dune"}, {"OrvaneInputId", "k1"}})));
    EXPECT_EQ(player->location, "/home");
    // Plain typing opens search with the text.
    runTask(w.sessions->handleRemoteMessage(command("SendString", {{"String", "dune"}})));
    EXPECT_EQ(player->location, "/search");
    ASSERT_TRUE(w.sessions->remoteSearchSession());
    EXPECT_EQ(w.sessions->remoteSearchSession()->text(), "dune");

    // A keyboard session takes only newer revisions of its own input.
    runTask(w.sessions->handleRemoteMessage(command("GoToSearch", {{"OrvaneInputId", "k2"}})));
    auto session = w.sessions->remoteSearchSession();
    const auto type = [&](const char* text, const char* id, const char* revision) {
        runTask(w.sessions->handleRemoteMessage(
            command("SendString", {{"String", text}, {"OrvaneInputId", id}, {"OrvaneRevision", revision}})));
    };
    type("al", "k2", "1");
    type("alien", "k2", "3");
    type("ali", "k2", "2");
    type("other", "k9", "4");
    EXPECT_EQ(session->text(), "alien");

    // Back while the search screen has not attached yet closes the session.
    runTask(w.sessions->handleRemoteMessage(command("Back")));
    EXPECT_FALSE(session->isOpen());
    EXPECT_FALSE(w.sessions->remoteSearchSession());
}

TEST(RemoteCommandsTest, SocketMessagesReachTheCommands)
{
    auto player = std::make_shared<ScriptedPlayer>();
    SessionWorld w(player);
    w.addServerAndUser(QStringLiteral("http://127.0.0.1:9"), "Ann", "tok");
    ASSERT_TRUE(runTask(w.sessions->switchCurrentSession("s1", "u1")));
    const auto parsed =
        ServerWebSocketMessage::parse(R"({"MessageType":"GeneralCommand","Data":{"Name":"SetVolume","Arguments":{"Volume":25}}})");
    ASSERT_TRUE(parsed);
    emit w.socket->messageReceived(*parsed);
    EXPECT_TRUE(testing::waitUntil([&] { return player->volume_ == 25; }));
}

} // namespace
} // namespace orvane
