#pragma once
// BinaryMessenger routes encoded messages between the two sides of the process: the
// application library and native code (host, engine bridge, plug-ins). Both sides share
// one messenger, BinaryMessenger::processMessenger(); tests create their own.
//
// Every message and every reply is delivered through the Qt event loop of the thread the
// messenger lives on (the main thread), never synchronously from send() or from the reply
// call: a handler that answers at once still resumes its caller in a later turn.
//
// Handlers are kept per side: a message sent to ChannelSide::Native reaches the handler the
// native side set for that channel name, one sent to ChannelSide::App reaches the app
// side's handler. The same name can so carry calls in both directions.
//
// A messenger lives as long as the channels that use it: messages and replies still queued
// when it is destroyed are discarded.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace orvane {

enum class ChannelSide { Native, App };

class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    // The reply to a message. An empty reply means "not handled" (no handler, or the handler
    // does not implement the call). A reply may be given at most once; later calls are
    // ignored. A reply that is destroyed unanswered answers empty, so no caller hangs.
    class Reply {
    public:
        Reply() = default;
        void operator()(const QByteArray& reply) const;
        bool isAnswered() const;
        explicit operator bool() const { return m_state != nullptr; }

    private:
        friend class BinaryMessenger;
        struct State;
        explicit Reply(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    using ReplyCallback = std::function<void(const QByteArray& reply)>;
    using MessageHandler = std::function<void(const QByteArray& message, Reply reply)>;

    explicit BinaryMessenger(QObject* parent = nullptr);
    ~BinaryMessenger() override;

    // The messenger the host and the application library share. Created on first use on the
    // calling thread, which must be the main thread.
    static BinaryMessenger& processMessenger();

    // Sets the handler of `channel` on `side`; an empty handler removes it. Answers a token
    // that removeMessageHandler can use to remove only this registration.
    quint64 setMessageHandler(ChannelSide side, const QString& channel, MessageHandler handler);
    // Removes the handler only if it is still the one registered under `token`.
    void removeMessageHandler(ChannelSide side, const QString& channel, quint64 token);
    bool hasMessageHandler(ChannelSide side, const QString& channel) const;

    // Sends `message` to the handler of `channel` on side `to`. The handler is looked up when
    // the message is delivered (a later event-loop turn); `onReply`, when given, is called in
    // a later turn still. Safe to call from any thread; delivery happens on this object's thread.
    void send(ChannelSide to, const QString& channel, const QByteArray& message,
              ReplyCallback onReply = {});

private:
    struct Registration {
        quint64 token = 0;
        std::shared_ptr<MessageHandler> handler;
    };
    static QString key(ChannelSide side, const QString& channel);
    void deliver(ChannelSide to, const QString& channel, const QByteArray& message, ReplyCallback onReply);

    mutable std::mutex m_mutex;
    QHash<QString, Registration> m_handlers;
    quint64 m_nextToken = 1;
};

} // namespace orvane
