#include "method_channel.h"

#include "standard_message_codec.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <atomic>
#include <coroutine>
#include <optional>

namespace orvane {

Q_LOGGING_CATEGORY(lcMethodChannel, "orvane.toolkit.channel")

namespace detail {

struct MethodReplyState {
    BinaryMessenger::Reply reply;
    QString channel;
    QString method;
    std::atomic<bool> answered{false};

    bool answer(const MethodResult& result, bool warnIfAnswered = true)
    {
        if (answered.exchange(true)) {
            if (warnIfAnswered) {
                qCWarning(lcMethodChannel).noquote()
                    << QStringLiteral("[MethodChannel] %1: second answer to \"%2\" refused (%3)")
                           .arg(channel, method, result.toDebugString());
            }
            return false;
        }
        reply(StandardMethodCodec::encodeResult(result));
        return true;
    }

    ~MethodReplyState()
    {
        if (!answered.exchange(true)) {
            qCWarning(lcMethodChannel).noquote()
                << QStringLiteral("[MethodChannel] %1: \"%2\" was dropped without an answer").arg(channel, method);
            reply(StandardMethodCodec::encodeErrorEnvelope(
                QStringLiteral("reply_dropped"),
                QStringLiteral("The handler of %1 dropped the call \"%2\" without answering").arg(channel, method),
                {}));
        }
    }
};

} // namespace detail

namespace {

// Suspends the invoking coroutine until the reply callback stores the result.
struct PendingResult {
    std::optional<MethodResult> result;
    std::coroutine_handle<> waiting;
};

// Holds a plain pointer: the coroutine's own `pending` keeps the state alive, and no
// owning temporaries sit in the co_await expression (g++ 12 may destroy those twice).
struct PendingResultAwaiter {
    PendingResult* pending;

    bool await_ready() const noexcept { return pending->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiting = handle; }
    MethodResult await_resume() { return std::move(*pending->result); }
};

MethodResult resultOfException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ChannelError& e) {
        return e.toResult();
    } catch (const std::exception& e) {
        return MethodResult::error(QStringLiteral("handler_failed"), QString::fromUtf8(e.what()));
    } catch (...) {
        return MethodResult::error(QStringLiteral("handler_failed"), QStringLiteral("unknown exception"));
    }
}

QCoro::Task<void> runAsyncHandler(MethodChannel::AsyncMethodCallHandler handler, MethodCall call,
                                  MethodResultReply reply)
{
    MethodResult result;
    try {
        result = co_await handler(std::move(call));
    } catch (...) {
        result = resultOfException(std::current_exception());
    }
    reply.reply(result);
}

} // namespace

bool MethodResultReply::success(const ChannelValue& value) const
{
    return reply(MethodResult::success(value));
}

bool MethodResultReply::error(const QString& code, const QString& message, const ChannelValue& details) const
{
    return reply(MethodResult::error(code, message, details));
}

bool MethodResultReply::notImplemented() const
{
    return reply(MethodResult::notImplemented());
}

bool MethodResultReply::reply(const MethodResult& result) const
{
    if (!m_state) {
        qCWarning(lcMethodChannel) << "[MethodChannel] answer on a detached reply refused";
        return false;
    }
    return m_state->answer(result);
}

bool MethodResultReply::isAnswered() const
{
    return !m_state || m_state->answered.load();
}

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger, ChannelSide handlerSide, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_messenger(messenger ? messenger : &BinaryMessenger::processMessenger())
    , m_handlerSide(handlerSide)
{
}

MethodChannel::~MethodChannel()
{
    if (m_token && m_messenger)
        m_messenger->removeMessageHandler(m_handlerSide, m_name, m_token);
}

void MethodChannel::invokeMethod(const QString& method, const ChannelValue& arguments, ResultCallback onResult) const
{
    BinaryMessenger::ReplyCallback onReply;
    if (onResult) {
        onReply = [cb = std::move(onResult)](const QByteArray& reply) {
            cb(StandardMethodCodec::decodeEnvelope(reply));
        };
    }
    BinaryMessenger* messenger = m_messenger.data();
    if (!messenger) {
        // Only at shutdown: the messenger went before this channel. Answer in a later turn
        // while an event loop still exists.
        qCWarning(lcMethodChannel).noquote() << QStringLiteral("[MethodChannel] %1: no messenger for \"%2\"").arg(m_name, method);
        if (onReply && QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [cb = std::move(onReply)] { cb(QByteArray()); }, Qt::QueuedConnection);
        return;
    }
    messenger->send(m_handlerSide, m_name, StandardMethodCodec::encodeMethodCall({method, arguments}), std::move(onReply));
}

QCoro::Task<MethodResult> MethodChannel::invoke(QString method, ChannelValue arguments) const
{
    auto pending = std::make_shared<PendingResult>();
    invokeMethod(method, arguments, [pending](const MethodResult& result) {
        pending->result = result;
        if (auto waiting = std::exchange(pending->waiting, {}))
            waiting.resume();
    });
    PendingResultAwaiter awaiter{pending.get()};
    MethodResult result = co_await awaiter;
    co_return result;
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    m_handler = std::move(handler);
    if (!m_handler || !m_messenger) {
        if (m_token && m_messenger)
            m_messenger->removeMessageHandler(m_handlerSide, m_name, m_token);
        m_token = 0;
        return;
    }
    m_token = m_messenger->setMessageHandler(
        m_handlerSide, m_name,
        [this](const QByteArray& message, BinaryMessenger::Reply reply) { handleMessage(message, std::move(reply)); });
}

void MethodChannel::setAsyncMethodCallHandler(AsyncMethodCallHandler handler)
{
    if (!handler) {
        setMethodCallHandler(nullptr);
        return;
    }
    setMethodCallHandler([handler = std::move(handler)](const MethodCall& call, MethodResultReply reply) {
        auto task = runAsyncHandler(handler, call, std::move(reply));
        Q_UNUSED(task); // runs on by itself; the reply answers the caller
    });
}

bool MethodChannel::hasMethodCallHandler() const
{
    return m_token != 0 && m_messenger && m_messenger->hasMessageHandler(m_handlerSide, m_name);
}

void MethodChannel::handleMessage(const QByteArray& message, BinaryMessenger::Reply reply)
{
    QString error;
    std::optional<MethodCall> call = StandardMethodCodec::decodeMethodCall(message, &error);
    if (!call) {
        qCWarning(lcMethodChannel).noquote() << QStringLiteral("[MethodChannel] %1: malformed call: %2").arg(m_name, error);
        reply(StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("codec_error"),
                                                       QStringLiteral("Malformed method call: %1").arg(error), {}));
        return;
    }
    auto state = std::make_shared<detail::MethodReplyState>();
    state->reply = std::move(reply);
    state->channel = m_name;
    state->method = call->method;
    MethodCallHandler handler = m_handler; // the handler may replace itself while running
    if (!handler) {
        state->answer(MethodResult::notImplemented());
        return;
    }
    try {
        handler(*call, MethodResultReply(state));
    } catch (...) {
        // Answers only if the handler had not answered before throwing.
        state->answer(resultOfException(std::current_exception()), false);
    }
}

} // namespace orvane
