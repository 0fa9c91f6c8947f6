#include "binary_messenger.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <atomic>
#include <exception>

namespace orvane {

Q_LOGGING_CATEGORY(lcMessenger, "orvane.toolkit.messenger")

struct BinaryMessenger::Reply::State {
    QPointer<BinaryMessenger> messenger;
    ReplyCallback callback;
    std::atomic<bool> answered{false};

    void answer(const QByteArray& reply)
    {
        if (answered.exchange(true))
            return;
        post(reply);
    }

    // Every reply reaches the caller in a later turn of the messenger's event loop.
    void post(const QByteArray& reply)
    {
        if (!callback)
            return;
        BinaryMessenger* target = messenger.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(target, [cb = std::move(callback), reply] { cb(reply); }, Qt::QueuedConnection);
        callback = nullptr;
    }

    ~State()
    {
        // Dropped unanswered: answer "not handled" so the caller does not wait forever.
        if (!answered.exchange(true))
            post(QByteArray());
    }
};

void BinaryMessenger::Reply::operator()(const QByteArray& reply) const
{
    if (m_state)
        m_state->answer(reply);
}

bool BinaryMessenger::Reply::isAnswered() const
{
    return !m_state || m_state->answered.load();
}

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger()
{
    // Destroy handlers outside the lock: they may hold replies whose destruction posts.
    QHash<QString, Registration> handlers;
    {
        std::lock_guard lock(m_mutex);
        handlers.swap(m_handlers);
    }
}

BinaryMessenger& BinaryMessenger::processMessenger()
{
    static QPointer<BinaryMessenger> messenger;
    if (!messenger) {
        messenger = new BinaryMessenger();
        // Owned by the application object so it goes before the event loop does.
        if (QCoreApplication* app = QCoreApplication::instance())
            messenger->setParent(app);
    }
    return *messenger;
}

QString BinaryMessenger::key(ChannelSide side, const QString& channel)
{
    return (side == ChannelSide::Native ? QStringLiteral("native:") : QStringLiteral("app:")) + channel;
}

quint64 BinaryMessenger::setMessageHandler(ChannelSide side, const QString& channel, MessageHandler handler)
{
    Registration old;
    quint64 token = 0;
    {
        std::lock_guard lock(m_mutex);
        const QString k = key(side, channel);
        old = m_handlers.take(k);
        if (handler) {
            token = m_nextToken++;
            m_handlers.insert(k, Registration{token, std::make_shared<MessageHandler>(std::move(handler))});
        }
    }
    return token;
}

void BinaryMessenger::removeMessageHandler(ChannelSide side, const QString& channel, quint64 token)
{
    Registration old;
    {
        std::lock_guard lock(m_mutex);
        const QString k = key(side, channel);
        auto it = m_handlers.find(k);
        if (it != m_handlers.end() && it->token == token) {
            old = *it;
            m_handlers.erase(it);
        }
    }
}

bool BinaryMessenger::hasMessageHandler(ChannelSide side, const QString& channel) const
{
    std::lock_guard lock(m_mutex);
    return m_handlers.contains(key(side, channel));
}

void BinaryMessenger::send(ChannelSide to, const QString& channel, const QByteArray& message, ReplyCallback onReply)
{
    QMetaObject::invokeMethod(
        this, [this, to, channel, message, cb = std::move(onReply)]() mutable { deliver(to, channel, message, std::move(cb)); },
        Qt::QueuedConnection);
}

void BinaryMessenger::deliver(ChannelSide to, const QString& channel, const QByteArray& message, ReplyCallback onReply)
{
    std::shared_ptr<MessageHandler> handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.constFind(key(to, channel));
        if (it != m_handlers.constEnd())
            handler = it->handler;
    }
    auto state = std::make_shared<Reply::State>();
    state->messenger = this;
    state->callback = std::move(onReply);
    Reply reply(std::move(state));
    if (!handler) {
        reply(QByteArray());
        return;
    }
    try {
        (*handler)(message, reply);
    } catch (const std::exception& e) {
        qCWarning(lcMessenger) << "handler of" << channel << "threw:" << e.what();
    } catch (...) {
        qCWarning(lcMessenger) << "handler of" << channel << "threw";
    }
}

} // namespace orvane
