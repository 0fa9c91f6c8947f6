#pragma once
// SocketHandler: the WebSocket of the active server. It connects to the server of a client,
// republishes the server's messages typed (messageReceived) and tells each established
// connection (connected). The live-session subsystem extends it with keep-alive and backoff;
// here it reconnects when asked (retryNow).
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

#include "app/auth/services/server_socket_message.h"

class QWebSocket;

namespace orvane {

class MediaServerClient;

class SocketHandler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SocketHandler() override;

    // Disconnects an earlier socket, then opens the socket of the client's server.
    virtual void connectTo(std::shared_ptr<MediaServerClient> client);
    virtual void disconnect();
    virtual void retryNow();
    bool isConnected() const;

    // The socket address of a client's server; none for a server kind without one here.
    static std::optional<QUrl> socketUrl(const MediaServerClient& client);

signals:
    void messageReceived(const orvane::ServerWebSocketMessage& message);
    void connected();

private:
    void open();

    std::optional<QUrl> url_;
    QWebSocket* socket_ = nullptr;
};

} // namespace orvane
