// Method channels: answers of every kind reach the caller through the event loop, a reply
// answers exactly once, and a caller never hangs.
#include "method_channel.h"
#include "standard_message_codec.h"

#include <orvane/testing/qt_message_capture.h>
#include <orvane/testing/run_task.h>

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace orvane;
using orvane::testing::processPendingEvents;
using orvane::testing::QtMessageCapture;
using orvane::testing::runTask;
using orvane::testing::waitUntil;

namespace {

class MethodChannelTest : public ::testing::Test {
protected:
    BinaryMessenger messenger;
    MethodChannel native{"orvane/test", &messenger};
    MethodChannel app{"orvane/test", &messenger};
};

} // namespace

TEST_F(MethodChannelTest, CallWithoutHandlerIsNotImplemented)
{
    EXPECT_TRUE(runTask(app.invoke("anything")).isNotImplemented());

    native.setMethodCallHandler([](const MethodCall&, MethodResultReply reply) { reply.success(1); });
    EXPECT_TRUE(runTask(app.invoke("anything")).isSuccess());
    native.setMethodCallHandler(nullptr); // a null handler removes it
    EXPECT_TRUE(runTask(app.invoke("anything")).isNotImplemented());

    // A handler on the other side of the same name does not answer app-to-native calls.
    MethodChannel appHandler("orvane/test", &messenger, ChannelSide::App);
    appHandler.setMethodCallHandler([](const MethodCall&, MethodResultReply reply) { reply.success(2); });
    EXPECT_TRUE(runTask(app.invoke("anything")).isNotImplemented());
    MethodChannel nativeCaller("orvane/test", &messenger, ChannelSide::App);
    EXPECT_EQ(runTask(nativeCaller.invoke("anything")).value(), ChannelValue(2));
}

TEST_F(MethodChannelTest, ArgumentsAndResultsSurviveTheCodec)
{
    std::optional<MethodCall> seen;
    native.setMethodCallHandler([&](const MethodCall& call, MethodResultReply reply) {
        seen = call;
        reply.success(ChannelMap{{"echo", call.arguments}, {"method", call.method}});
    });
    const ChannelValue args = ChannelMap{{"i", 1}, {"d", 1.0}, {"b", QByteArray("\x01", 1)},
                                         {"l", ChannelList{1}}, {"f", std::vector<double>{2.0}}};
    const MethodResult result = runTask(app.invoke("echo", args));
    ASSERT_TRUE(result.isSuccess());
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->method, "echo");
    EXPECT_EQ(seen->arguments, args);
    EXPECT_TRUE(seen->argument("i").isInt());
    EXPECT_TRUE(seen->argument("d").isDouble());
    EXPECT_TRUE(seen->argument("b").isBytes());
    EXPECT_TRUE(seen->argument("l").isList());
    EXPECT_TRUE(seen->argument("f").isFloat64Array());
    EXPECT_EQ(result.value()["echo"], args);
    EXPECT_EQ(result.value()["method"].toString(), "echo");
}

TEST_F(MethodChannelTest, ErrorsReachTheCallerWithCodeMessageAndDetails)
{
    native.setMethodCallHandler([](const MethodCall& call, MethodResultReply reply) {
        if (call.method == "answerError")
            reply.error("open_failed", "cannot open", ChannelMap{{"path", "/x"}});
        else if (call.method == "codeOnly")
            reply.error("bad_args");
        else if (call.method == "throwChannelError")
            throw ChannelError("core_missing", "no core", 42);
        else if (call.method == "throwOther")
            throw std::runtime_error("boom");
        else if (call.method == "answerThenThrow") {
            reply.success(1);
            throw std::runtime_error("late");
        } else
            reply.notImplemented();
    });
    struct Case {
        const char* method;
        MethodResult expected;
    };
    const Case cases[] = {
        {"answerError", MethodResult::error("open_failed", "cannot open", ChannelMap{{"path", "/x"}})},
        {"codeOnly", MethodResult::error("bad_args")},
        {"throwChannelError", MethodResult::error("core_missing", "no core", 42)},
        {"throwOther", MethodResult::error("handler_failed", "boom")},
        {"answerThenThrow", MethodResult::success(1)},
        {"other", MethodResult::notImplemented()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(runTask(app.invoke(c.method)), c.expected);
    }
}

TEST_F(MethodChannelTest, ReplyAnsweredLaterResumesTheCaller)
{
    native.setMethodCallHandler([](const MethodCall& call, MethodResultReply reply) {
        QTimer::singleShot(20, [reply, n = call.arguments.toInt()] { reply.success(n * 2); });
    });
    EXPECT_EQ(runTask(app.invoke("double", 21)).value(), ChannelValue(42));

    // A coroutine handler that awaits before answering.
    native.setAsyncMethodCallHandler([](MethodCall call) -> QCoro::Task<MethodResult> {
        QTimer timer;
        timer.start(10);
        co_await timer;
        if (call.method == "fail")
            throw ChannelError("late_failure", "after await");
        co_return MethodResult::success(call.method);
    });
    EXPECT_EQ(runTask(app.invoke("hello")).value(), ChannelValue("hello"));
    EXPECT_EQ(runTask(app.invoke("fail")), MethodResult::error("late_failure", "after await"));
}

TEST_F(MethodChannelTest, SecondAnswerIsRefusedAndNeverDelivered)
{
    QtMessageCapture messages;
    messages.expect("second answer to \"x\" refused");
    std::optional<MethodResultReply> kept;
    std::vector<bool> answers;
    native.setMethodCallHandler([&](const MethodCall&, MethodResultReply reply) {
        answers.push_back(reply.success("first"));
        MethodResultReply copy = reply; // copies share the one answer
        answers.push_back(copy.error("second"));
        answers.push_back(copy.success("third"));
        kept = reply;
    });
    int delivered = 0;
    MethodResult last;
    app.invokeMethod("x", {}, [&](const MethodResult& r) {
        ++delivered;
        last = r;
    });
    ASSERT_TRUE(waitUntil([&] { return delivered > 0; }));
    // Let any stray second delivery arrive before checking.
    processPendingEvents();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(last.value(), ChannelValue("first"));
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->isAnswered());
    EXPECT_FALSE(kept->notImplemented());
    EXPECT_EQ(messages.matching("refused").size(), 3u) << messages.all();
}

TEST_F(MethodChannelTest, DroppedReplyAnswersErrorSoTheCallerNeverHangs)
{
    QtMessageCapture messages;
    messages.expect("\"ignored\" was dropped without an answer");
    native.setMethodCallHandler([](const MethodCall&, MethodResultReply) {});
    const MethodResult result = runTask(app.invoke("ignored"), std::chrono::seconds(5));
    EXPECT_TRUE(result.isError());
    EXPECT_EQ(result.errorCode(), "reply_dropped");
    EXPECT_EQ(messages.count(QtWarningMsg), 1u) << messages.all();
}

TEST_F(MethodChannelTest, SynchronousReplyResumesInALaterTurn)
{
    bool handlerReturned = false;
    native.setMethodCallHandler([&](const MethodCall&, MethodResultReply reply) {
        reply.success(7);
        handlerReturned = true;
    });
    bool resumed = false;
    bool handlerHadReturnedAtResume = false;
    auto caller = [&]() -> QCoro::Task<void> {
        const MethodResult r = co_await app.invoke("now");
        EXPECT_EQ(r.value(), ChannelValue(7));
        handlerHadReturnedAtResume = handlerReturned;
        resumed = true;
    };
    QCoro::Task<void> task = caller();
    // Neither the call nor its immediate answer runs inside invoke().
    EXPECT_FALSE(handlerReturned);
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(waitUntil([&] { return resumed; }));
    // The answer did not resume the caller from inside reply.success().
    EXPECT_TRUE(handlerHadReturnedAtResume);
}

TEST_F(MethodChannelTest, DestroyedChannelRemovesItsHandlerOnly)
{
    {
        MethodChannel temporary("orvane/test", &messenger);
        temporary.setMethodCallHandler([](const MethodCall&, MethodResultReply reply) { reply.success(1); });
        EXPECT_TRUE(runTask(app.invoke("x")).isSuccess());
    }
    EXPECT_TRUE(runTask(app.invoke("x")).isNotImplemented());

    // A channel object that only invokes leaves the other object's handler in place.
    native.setMethodCallHandler([](const MethodCall&, MethodResultReply reply) { reply.success(2); });
    { MethodChannel caller("orvane/test", &messenger); }
    EXPECT_EQ(runTask(app.invoke("x")).value(), ChannelValue(2));
}

TEST_F(MethodChannelTest, MalformedCallBytesAreAnsweredWithCodecError)
{
    QtMessageCapture messages;
    messages.expect("malformed call");
    native.setMethodCallHandler([](const MethodCall&, MethodResultReply reply) { reply.success(); });
    std::optional<QByteArray> reply;
    messenger.send(ChannelSide::Native, "orvane/test", QByteArray("\x07\x09", 2),
                   [&](const QByteArray& bytes) { reply = bytes; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    const MethodResult r = StandardMethodCodec::decodeEnvelope(*reply);
    EXPECT_EQ(r.errorCode(), "codec_error");
    EXPECT_EQ(messages.count(QtWarningMsg), 1u) << messages.all();
}

TEST(MethodChannel, ChannelsOutlivingTheirMessengerAreHarmless)
{
    QtMessageCapture messages;
    messages.expect("no messenger for \"x\"");
    auto messenger = std::make_unique<BinaryMessenger>();
    MethodChannel channel("orvane/late", messenger.get());
    channel.setMethodCallHandler([](const MethodCall&, MethodResultReply reply) { reply.success(); });
    messenger.reset();
    // Shutdown order: the call cannot reach anyone, but the caller still gets an answer.
    EXPECT_TRUE(runTask(channel.invoke("x")).isNotImplemented());
    EXPECT_TRUE(messages.contains("no messenger")) << messages.all();
    channel.setMethodCallHandler(nullptr);
}
