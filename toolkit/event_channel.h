#pragma once
// EventChannel: a stream of events from native code to the application library.
//
//   // native side: produce events while someone listens
//   auto* events = new EventChannel("orvane/nimbra_events", messenger, this);
//   events->setStreamHandler({
//       .onListen = [this](const ChannelValue& args, EventSink sink) { m_sink = sink; },
//       .onCancel = [this](const ChannelValue&) { m_sink = {}; },
//   });
//   m_sink.success(ChannelMap{{"type", "state"}, {"position", 1.25}});
//
//   // app side: listen
//   EventChannel events("orvane/nimbra_events", messenger);
//   std::unique_ptr<EventSubscription> sub = events.receiveBroadcastStream();
//   connect(sub.get(), &EventSubscription::event, this, [](const ChannelValue& e) { ... });
//
// The app side sends "listen" (with arguments) and "cancel" over the channel; the native
// side's sink sends each event as a message to the app side. Events pass through the codec
// and the event loop, in the order they were sent. An event sent while nobody listens
// (before listen reached the native side, after cancel or end of stream) is dropped, never
// queued for a later listener.
//
// One listener per channel: a second receiveBroadcastStream() on the same channel takes over
// (the earlier subscription stops receiving; the native side gets onCancel for the old
// listen, then onListen for the new one).
#include "binary_messenger.h"
#include "channel_value.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace orvane {

namespace detail {
struct EventSinkState;
}

// The native side's handle for sending events; copies share one state. Every call answers
// false (and sends nothing) once the stream is cancelled or ended, or for a default sink.
class EventSink {
public:
    EventSink() = default;

    bool success(const ChannelValue& event) const;
    bool error(const QString& code, const QString& message = {}, const ChannelValue& details = {}) const;
    bool endOfStream() const;
    bool isActive() const;

private:
    friend class EventChannel;
    explicit EventSink(std::shared_ptr<detail::EventSinkState> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::EventSinkState> m_state;
};

struct StreamHandler {
    // Called on listen with the listener's arguments and a sink valid until cancel.
    std::function<void(const ChannelValue& arguments, EventSink sink)> onListen;
    // Called on cancel with the arguments of the listen being cancelled. May be empty.
    std::function<void(const ChannelValue& arguments)> onCancel;
};

// The app side's subscription. Destroying it cancels it.
class EventSubscription : public QObject {
    Q_OBJECT
public:
    ~EventSubscription() override;

    // Stops delivery at once and tells the native side (its onCancel runs in a later turn).
    void cancel();
    // True from listen until cancel, end of stream, or being taken over by another listener.
    bool isActive() const { return m_active; }
    const QString& channelName() const { return m_channel; }

signals:
    void event(const orvane::ChannelValue& value);
    void error(const QString& code, const QString& message, const orvane::ChannelValue& details);
    // End of stream from the native side; no more events follow.
    void done();

private:
    friend class EventChannel;
    EventSubscription(BinaryMessenger* messenger, QString channel);
    void handleMessage(const QByteArray& message);
    void stop(bool notifyNative);

    QPointer<BinaryMessenger> m_messenger; // cleared if the messenger goes first
    QString m_channel;
    quint64 m_token = 0;
    bool m_active = false;
};

class EventChannel : public QObject {
    Q_OBJECT
public:
    // messenger: nullptr means BinaryMessenger::processMessenger().
    explicit EventChannel(QString name, BinaryMessenger* messenger = nullptr, QObject* parent = nullptr);
    // Removes the stream handler this object installed; an active sink becomes inactive.
    ~EventChannel() override;

    const QString& name() const { return m_name; }
    BinaryMessenger* messenger() const { return m_messenger.data(); }

    // Native side. A handler without onListen removes the handler; an active sink becomes
    // inactive (nothing more is sent, onCancel is not called).
    void setStreamHandler(StreamHandler handler);
    bool hasStreamHandler() const;
    // Whether a listener is currently attached on the native side.
    bool isListening() const;

    // App side. Listens with `arguments`. When the native side has no stream handler or its
    // onListen throws, the subscription emits error("listen_failed", ...) and stays silent.
    std::unique_ptr<EventSubscription> receiveBroadcastStream(const ChannelValue& arguments = {}) const;

private:
    void handleCall(const QByteArray& message, BinaryMessenger::Reply reply);
    void cancelActive();

    QString m_name;
    QPointer<BinaryMessenger> m_messenger; // cleared if the messenger goes first
    StreamHandler m_handler;
    quint64 m_token = 0;
    std::shared_ptr<detail::EventSinkState> m_activeSink;
    ChannelValue m_activeArguments;
};

} // namespace orvane
