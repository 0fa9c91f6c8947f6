#include "event_channel.h"

#include "method_call.h"
#include "standard_message_codec.h"

#include <QLoggingCategory>
#include <QPointer>

#include <atomic>
#include <map>

namespace orvane {

Q_LOGGING_CATEGORY(lcEventChannel, "orvane.toolkit.events")

namespace detail {

struct EventSinkState {
    QPointer<BinaryMessenger> messenger;
    QString channel;
    std::atomic<bool> active{true};

    bool send(const QByteArray& message)
    {
        BinaryMessenger* target = messenger.data();
        if (!active.load() || !target)
            return false;
        target->send(ChannelSide::App, channel, message);
        return true;
    }
};

} // namespace detail

namespace {

// The subscription currently attached to each channel of each messenger, so that a newer
// listener can take the channel over from an older one.
std::map<std::pair<const BinaryMessenger*, QString>, QPointer<EventSubscription>>& currentSubscriptions()
{
    static std::map<std::pair<const BinaryMessenger*, QString>, QPointer<EventSubscription>> subscriptions;
    return subscriptions;
}

} // namespace

// ---- EventSink ---------------------------------------------------------------------------

bool EventSink::success(const ChannelValue& event) const
{
    return m_state && m_state->send(StandardMethodCodec::encodeSuccessEnvelope(event));
}

bool EventSink::error(const QString& code, const QString& message, const ChannelValue& details) const
{
    return m_state && m_state->send(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

bool EventSink::endOfStream() const
{
    if (!m_state || !m_state->send(QByteArray()))
        return false;
    m_state->active = false;
    return true;
}

bool EventSink::isActive() const
{
    return m_state && m_state->active.load();
}

// ---- EventSubscription (app side) ----------------------------------------------------------

EventSubscription::EventSubscription(BinaryMessenger* messenger, QString channel)
    : m_messenger(messenger)
    , m_channel(std::move(channel))
{
}

EventSubscription::~EventSubscription()
{
    stop(true);
}

void EventSubscription::cancel()
{
    stop(true);
}

void EventSubscription::stop(bool notifyNative)
{
    if (!m_active)
        return;
    m_active = false;
    BinaryMessenger* messenger = m_messenger.data();
    auto& current = currentSubscriptions();
    for (auto it = current.begin(); it != current.end(); ++it) {
        if (it->second == this) {
            current.erase(it);
            break;
        }
    }
    if (!messenger)
        return;
    messenger->removeMessageHandler(ChannelSide::App, m_channel, m_token);
    m_token = 0;
    if (notifyNative) {
        messenger->send(ChannelSide::Native, m_channel,
                          StandardMethodCodec::encodeMethodCall({QStringLiteral("cancel"), {}}));
    }
}

void EventSubscription::handleMessage(const QByteArray& message)
{
    if (!m_active)
        return;
    if (message.isEmpty()) {
        stop(false); // the native side ended the stream itself
        emit done();
        return;
    }
    const MethodResult envelope = StandardMethodCodec::decodeEnvelope(message);
    if (envelope.isSuccess())
        emit event(envelope.value());
    else
        emit error(envelope.errorCode(), envelope.errorMessage(), envelope.errorDetails());
}

// ---- EventChannel ------------------------------------------------------------------------

EventChannel::EventChannel(QString name, BinaryMessenger* messenger, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_messenger(messenger ? messenger : &BinaryMessenger::processMessenger())
{
}

EventChannel::~EventChannel()
{
    if (m_token && m_messenger)
        m_messenger->removeMessageHandler(ChannelSide::Native, m_name, m_token);
    if (m_activeSink)
        m_activeSink->active = false;
}

void EventChannel::setStreamHandler(StreamHandler handler)
{
    if (m_activeSink) {
        m_activeSink->active = false;
        m_activeSink.reset();
    }
    m_handler = std::move(handler);
    if (!m_handler.onListen || !m_messenger) {
        if (m_token && m_messenger)
            m_messenger->removeMessageHandler(ChannelSide::Native, m_name, m_token);
        m_token = 0;
        return;
    }
    m_token = m_messenger->setMessageHandler(
        ChannelSide::Native, m_name,
        [this](const QByteArray& message, BinaryMessenger::Reply reply) { handleCall(message, std::move(reply)); });
}

bool EventChannel::hasStreamHandler() const
{
    return m_token != 0;
}

bool EventChannel::isListening() const
{
    return m_activeSink && m_activeSink->active.load();
}

void EventChannel::cancelActive()
{
    if (!m_activeSink)
        return;
    auto sink = std::exchange(m_activeSink, {});
    const ChannelValue arguments = std::exchange(m_activeArguments, {});
    // A stream that the native side already ended gets no onCancel.
    if (sink->active.exchange(false) && m_handler.onCancel)
        m_handler.onCancel(arguments);
}

void EventChannel::handleCall(const QByteArray& message, BinaryMessenger::Reply reply)
{
    QString decodeError;
    const std::optional<MethodCall> call = StandardMethodCodec::decodeMethodCall(message, &decodeError);
    if (!call) {
        reply(StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("codec_error"), decodeError, {}));
        return;
    }
    if (call->method == QLatin1String("listen")) {
        try {
            cancelActive();
        } catch (...) {
            qCWarning(lcEventChannel).noquote() << QStringLiteral("[EventChannel] %1: onCancel threw").arg(m_name);
        }
        auto sink = std::make_shared<detail::EventSinkState>();
        sink->messenger = m_messenger.data();
        sink->channel = m_name;
        m_activeSink = sink;
        m_activeArguments = call->arguments;
        try {
            m_handler.onListen(call->arguments, EventSink(sink));
        } catch (const std::exception& e) {
            sink->active = false;
            if (m_activeSink == sink)
                m_activeSink.reset();
            reply(StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("listen_failed"), QString::fromUtf8(e.what()), {}));
            return;
        } catch (...) {
            sink->active = false;
            if (m_activeSink == sink)
                m_activeSink.reset();
            reply(StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("listen_failed"), {}, {}));
            return;
        }
        reply(StandardMethodCodec::encodeSuccessEnvelope({}));
        return;
    }
    if (call->method == QLatin1String("cancel")) {
        if (!m_activeSink) {
            reply(StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("error"),
                                                           QStringLiteral("No active stream to cancel"), {}));
            return;
        }
        try {
            cancelActive();
        } catch (...) {
            qCWarning(lcEventChannel).noquote() << QStringLiteral("[EventChannel] %1: onCancel threw").arg(m_name);
        }
        reply(StandardMethodCodec::encodeSuccessEnvelope({}));
        return;
    }
    reply(QByteArray()); // not implemented
}

std::unique_ptr<EventSubscription> EventChannel::receiveBroadcastStream(const ChannelValue& arguments) const
{
    std::unique_ptr<EventSubscription> subscription(new EventSubscription(m_messenger.data(), m_name));
    EventSubscription* raw = subscription.get();
    if (!m_messenger)
        return subscription; // never active: nothing can arrive

    auto& current = currentSubscriptions();
    const auto key = std::make_pair(static_cast<const BinaryMessenger*>(m_messenger.data()), m_name);
    if (auto it = current.find(key); it != current.end()) {
        if (EventSubscription* previous = it->second.data()) {
            // Taken over: the native side cancels the old listen when the new one arrives.
            previous->m_active = false;
            previous->m_token = 0;
        }
        current.erase(it);
    }
    current[key] = raw;

    raw->m_active = true;
    raw->m_token = m_messenger->setMessageHandler(
        ChannelSide::App, m_name, [guard = QPointer<EventSubscription>(raw)](const QByteArray& message, BinaryMessenger::Reply reply) {
            reply(QByteArray());
            if (guard)
                guard->handleMessage(message);
        });

    const QString name = m_name;
    m_messenger->send(ChannelSide::Native, m_name,
                      StandardMethodCodec::encodeMethodCall({QStringLiteral("listen"), arguments}),
                      [guard = QPointer<EventSubscription>(raw), name](const QByteArray& reply) {
                          const MethodResult result = StandardMethodCodec::decodeEnvelope(reply);
                          if (result.isSuccess() || !guard || !guard->isActive())
                              return;
                          const QString message = result.isError()
                              ? (result.errorMessage().isEmpty() ? result.errorCode() : result.errorMessage())
                              : QStringLiteral("No stream handler on %1").arg(name);
                          emit guard->error(QStringLiteral("listen_failed"), message, result.errorDetails());
                      });
    return subscription;
}

} // namespace orvane
