#pragma once
// MethodChannel: named method calls between the application library and native code.
//
//   // native side (host): answer calls
//   auto* channel = new MethodChannel("orvane/sf_symbols", messenger, ChannelSide::Native, this);
//   channel->setMethodCallHandler([](const MethodCall& call, MethodResultReply reply) {
//       if (call.method == "render") { reply.success(renderSymbol(call.arguments)); return; }
//       reply.notImplemented();
//   });
//
//   // app side: call
//   MethodChannel symbols("orvane/sf_symbols", messenger);
//   MethodResult result = co_await symbols.invoke("render", ChannelMap{{"name", "play.fill"}});
//
// `handlerSide` names the side whose handler the calls reach; both ends of a channel pass
// the same value. The default, ChannelSide::Native, is the usual app-to-native direction:
// invoke() reaches the handler that setMethodCallHandler() installed on the native side.
// For calls that native code makes to the application, both ends use ChannelSide::App.
// A channel name used in both directions is two MethodChannel objects.
//
// Arguments and results always pass through the standard codec (encode, bytes, decode), so
// the receiver holds its own copy and every kind survives exactly as it would across a
// process boundary. Every call and answer is delivered through the event loop.
#include "binary_messenger.h"
#include "channel_value.h"
#include "method_call.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace orvane {

namespace detail {
struct MethodReplyState;
}

// The answer to one method call. Copies share one state: the call is answered by whichever
// copy answers first; every later answer is refused (answers false, logs a warning and is
// never delivered). It may be kept and answered later (after an await or a timer). When the
// last copy is destroyed unanswered, the caller receives the error "reply_dropped" (an error
// rather than "not implemented", because a handler did take the call), so no caller hangs.
class MethodResultReply {
public:
    MethodResultReply() = default; // detached: every answer is refused

    bool success(const ChannelValue& value = {}) const;
    bool error(const QString& code, const QString& message = {}, const ChannelValue& details = {}) const;
    bool notImplemented() const;
    bool reply(const MethodResult& result) const;
    bool isAnswered() const;

private:
    friend class MethodChannel;
    explicit MethodResultReply(std::shared_ptr<detail::MethodReplyState> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::MethodReplyState> m_state;
};

class MethodChannel : public QObject {
    Q_OBJECT
public:
    // Handler exceptions: ChannelError is answered as its error; any other exception as the
    // error "handler_failed" (only if the handler had not answered yet).
    using MethodCallHandler = std::function<void(const MethodCall& call, MethodResultReply reply)>;
    // A coroutine handler: its returned result is the answer; a thrown exception is handled
    // as above.
    using AsyncMethodCallHandler = std::function<QCoro::Task<MethodResult>(MethodCall call)>;
    using ResultCallback = std::function<void(const MethodResult& result)>;

    // messenger: nullptr means BinaryMessenger::processMessenger().
    explicit MethodChannel(QString name, BinaryMessenger* messenger = nullptr,
                           ChannelSide handlerSide = ChannelSide::Native, QObject* parent = nullptr);
    // Removes the handler this object installed (if it is still the installed one).
    ~MethodChannel() override;

    const QString& name() const { return m_name; }
    BinaryMessenger* messenger() const { return m_messenger.data(); }
    ChannelSide handlerSide() const { return m_handlerSide; }

    // Calls `method` on the other end. The task completes in a later event-loop turn with the
    // handler's answer, or notImplemented when no handler is set. The call is sent at once,
    // so a caller that does not await it (fire-and-forget) still sends it.
    QCoro::Task<MethodResult> invoke(QString method, ChannelValue arguments = {}) const;
    // The same with a callback (called in a later turn; may be empty).
    void invokeMethod(const QString& method, const ChannelValue& arguments = {},
                      ResultCallback onResult = {}) const;

    // Installs the handler for this channel on its handler side; an empty handler removes it.
    // The handler runs on the messenger's thread with `this` alive (it is removed when this
    // object is destroyed).
    void setMethodCallHandler(MethodCallHandler handler);
    void setAsyncMethodCallHandler(AsyncMethodCallHandler handler);
    bool hasMethodCallHandler() const;

private:
    void handleMessage(const QByteArray& message, BinaryMessenger::Reply reply);

    QString m_name;
    QPointer<BinaryMessenger> m_messenger; // cleared if the messenger goes first
    ChannelSide m_handlerSide;
    MethodCallHandler m_handler;
    quint64 m_token = 0;
};

} // namespace orvane
