#include "app/auth/services/socket_handler.h"

#include <orvane_net/server_url.h>
#include <server_core/api/media_server_client.h>

#include <QWebSocket>

namespace orvane {

SocketHandler::~SocketHandler()
{
    disconnect();
}

std::optional<QUrl> SocketHandler::socketUrl(const MediaServerClient& client)
{
    if (client.serverType() == ServerType::plex || !client.accessToken())
        return std::nullopt;
    QUrl url(client.baseUrl());
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    url.setScheme(url.scheme().toLower() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    const QString path = url.path().endsWith(QLatin1Char('/')) ? url.path().chopped(1) : url.path();
    url.setPath(path + (client.serverType() == ServerType::emby ? QStringLiteral("/embywebsocket") : QStringLiteral("/socket")));
    url.setQuery(QStringLiteral("api_key=") + queryEncode(*client.accessToken()) + QStringLiteral("&deviceId=")
                     + queryEncode(client.deviceInfo().deviceId),
                 QUrl::TolerantMode);
    return url;
}

void SocketHandler::connectTo(std::shared_ptr<MediaServerClient> client)
{
    disconnect();
    if (!client)
        return;
    url_ = socketUrl(*client);
    open();
}

void SocketHandler::open()
{
    if (!url_)
        return;
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QObject::connect(socket_, &QWebSocket::connected, this, &SocketHandler::connected);
    QObject::connect(socket_, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        if (auto message = ServerWebSocketMessage::parse(text.toUtf8()))
            emit messageReceived(*message);
    });
    socket_->open(*url_);
}

void SocketHandler::disconnect()
{
    if (!socket_)
        return;
    QWebSocket* socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SocketHandler::retryNow()
{
    if (!url_ || isConnected())
        return;
    const std::optional<QUrl> url = url_;
    disconnect();
    url_ = url;
    open();
}

bool SocketHandler::isConnected() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

} // namespace orvane
