// Remote control: the volume and repeat commands on a scripted player, playstate commands, and
// volume commands queued under a session that has since ended.
#include "session_test_support.h"

#include "app/auth/services/signal_latch.h"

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
