// Event channels: events flow only between listen and cancel, in order, through the codec.
#include "event_channel.h"

#include <orvane/testing/run_task.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace orvane;
using orvane::testing::processPendingEvents;
using orvane::testing::waitUntil;

namespace {

using namespace std::chrono_literals;

// Records what an app-side subscription receives.
struct Received {
    std::vector<ChannelValue> events;
    std::vector<QString> errors;
    int done = 0;

    void attach(EventSubscription* sub)
    {
        QObject::connect(sub, &EventSubscription::event, [this](const ChannelValue& v) { events.push_back(v); });
        QObject::connect(sub, &EventSubscription::error,
                         [this](const QString& code, const QString&, const ChannelValue&) { errors.push_back(code); });
        QObject::connect(sub, &EventSubscription::done, [this] { ++done; });
    }
};

class EventChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        native.setStreamHandler({
            .onListen =
                [this](const ChannelValue& arguments, EventSink s) {
                    listenArguments.push_back(arguments);
                    sink = s;
                },
            .onCancel = [this](const ChannelValue& arguments) { cancelArguments.push_back(arguments); },
        });
    }

    BinaryMessenger messenger;
    EventChannel native{"orvane/events", &messenger};
    EventChannel app{"orvane/events", &messenger};
    EventSink sink;
    std::vector<ChannelValue> listenArguments;
    std::vector<ChannelValue> cancelArguments;
};

} // namespace

TEST_F(EventChannelTest, EventsWithoutListenerAreDroppedAndLaterOnesArriveInOrder)
{
    // Nobody listens yet: a default sink sends nothing.
    EXPECT_FALSE(sink.success("lost"));

    auto sub = app.receiveBroadcastStream(ChannelMap{{"player", 1}});
    Received got;
    got.attach(sub.get());
    ASSERT_TRUE(waitUntil([&] { return sink.isActive(); }));
    ASSERT_EQ(listenArguments.size(), 1u);
    EXPECT_EQ(listenArguments[0]["player"], ChannelValue(1));

    EXPECT_TRUE(sink.success(ChannelMap{{"type", "state"}, {"position", 1.5}}));
    EXPECT_TRUE(sink.success(2));
    EXPECT_TRUE(sink.error("playback_error", "decoder failed", ChannelMap{{"recoverable", false}}));
    EXPECT_TRUE(sink.success(QByteArray("\x01", 1)));
    // Nothing arrives synchronously.
    EXPECT_TRUE(got.events.empty());
    ASSERT_TRUE(waitUntil([&] { return got.events.size() == 3; }));
    EXPECT_EQ(got.events[0]["position"].toDouble(), 1.5);
    EXPECT_TRUE(got.events[0]["position"].isDouble());
    EXPECT_EQ(got.events[1], ChannelValue(2));
    EXPECT_TRUE(got.events[2].isBytes());
    EXPECT_EQ(got.errors, (std::vector<QString>{"playback_error"}));
}

TEST_F(EventChannelTest, CancelStopsEventsAndCallsOnCancel)
{
    auto sub = app.receiveBroadcastStream("args");
    Received got;
    got.attach(sub.get());
    ASSERT_TRUE(waitUntil([&] { return sink.isActive(); }));
    sink.success(1);
    ASSERT_TRUE(waitUntil([&] { return got.events.size() == 1; }));

    sub->cancel();
    EXPECT_FALSE(sub->isActive());
    // An event already on its way when the app cancelled is dropped on arrival.
    sink.success(2);
    ASSERT_TRUE(waitUntil([&] { return !cancelArguments.empty(); }));
    EXPECT_EQ(cancelArguments[0], ChannelValue("args"));
    EXPECT_FALSE(sink.isActive());
    EXPECT_FALSE(sink.success(3));
    EXPECT_FALSE(native.isListening());
    processPendingEvents();
    EXPECT_EQ(got.events.size(), 1u);

    // Destroying a subscription cancels it too.
    auto second = app.receiveBroadcastStream();
    ASSERT_TRUE(waitUntil([&] { return sink.isActive(); }));
    second.reset();
    ASSERT_TRUE(waitUntil([&] { return cancelArguments.size() == 2; }));
}

TEST_F(EventChannelTest, EndOfStreamFinishesTheSubscription)
{
    auto sub = app.receiveBroadcastStream();
    Received got;
    got.attach(sub.get());
    ASSERT_TRUE(waitUntil([&] { return sink.isActive(); }));
    sink.success("last");
    EXPECT_TRUE(sink.endOfStream());
    EXPECT_FALSE(sink.success("after end"));
    ASSERT_TRUE(waitUntil([&] { return got.done == 1; }));
    EXPECT_EQ(got.events.size(), 1u);
    EXPECT_FALSE(sub->isActive());
    sub.reset();
    // The native side ended the stream itself: no onCancel.
    processPendingEvents();
    EXPECT_TRUE(cancelArguments.empty());
}

TEST_F(EventChannelTest, NewListenerTakesOverTheChannel)
{
    auto first = app.receiveBroadcastStream("first");
    Received gotFirst;
    gotFirst.attach(first.get());
    ASSERT_TRUE(waitUntil([&] { return listenArguments.size() == 1; }));

    auto second = app.receiveBroadcastStream("second");
    Received gotSecond;
    gotSecond.attach(second.get());
    EXPECT_FALSE(first->isActive());
    ASSERT_TRUE(waitUntil([&] { return listenArguments.size() == 2; }));
    EXPECT_EQ(cancelArguments, (std::vector<ChannelValue>{"first"}));

    sink.success("to second");
    ASSERT_TRUE(waitUntil([&] { return gotSecond.events.size() == 1; }));
    EXPECT_TRUE(gotFirst.events.empty());
    first.reset(); // the old subscription no longer cancels anything
    sink.success("still second");
    ASSERT_TRUE(waitUntil([&] { return gotSecond.events.size() == 2; }));
    EXPECT_EQ(cancelArguments.size(), 1u);
}

TEST(EventChannel, ListenWithoutStreamHandlerReportsAnError)
{
    BinaryMessenger messenger;
    EventChannel app("orvane/silent", &messenger);
    auto sub = app.receiveBroadcastStream();
    Received got;
    got.attach(sub.get());
    ASSERT_TRUE(waitUntil([&] { return !got.errors.empty(); }));
    EXPECT_EQ(got.errors[0], "listen_failed");
}

TEST(EventChannel, SubscriptionOutlivingItsMessengerIsHarmless)
{
    auto messenger = std::make_unique<BinaryMessenger>();
    auto native = std::make_unique<EventChannel>("orvane/late_events", messenger.get());
    native->setStreamHandler({.onListen = [](const ChannelValue&, EventSink) {}, .onCancel = {}});
    auto sub = EventChannel("orvane/late_events", messenger.get()).receiveBroadcastStream();
    messenger.reset();
    sub.reset();
    native.reset();
}
