#include "single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

namespace orvane {
namespace {

constexpr qint64 kMaxLinkBytes = 8 * 1024;
constexpr int kMaxLinksPerConnection = 16;

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath))
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() { server_.close(); }

QString SingleInstance::defaultSocketPath()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(dir).filePath(QStringLiteral("orvane-%1.socket").arg(getuid()));
}

QList<QUrl> SingleInstance::linksIn(const QStringList& arguments)
{
    QList<QUrl> links;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments[i], QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && url.scheme() != QLatin1String("file"))
            links << url;
    }
    return links;
}

bool SingleInstance::forwardToRunningInstance(const QList<QUrl>& links, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    for (const QUrl& link : links)
        socket.write(link.toEncoded() + '\n');
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(timeoutMs)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    // Never take the socket over from an instance that answers on it.
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
    }
    // A socket file left by a process that ended without closing it: nobody answers on it.
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(socketPath_);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto received = std::make_shared<int>(0);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard, received] {
            if (!guard)
                return;
            while (guard->canReadLine()) {
                const QByteArray line = guard->readLine(kMaxLinkBytes + 1).trimmed();
                if (++*received > kMaxLinksPerConnection) {
                    guard->abort();
                    return;
                }
                const QUrl link = QUrl::fromEncoded(line, QUrl::StrictMode);
                if (!line.isEmpty() && link.isValid())
                    emit linkReceived(link);
            }
            if (guard->bytesAvailable() > kMaxLinkBytes)
                guard->abort(); // a line without an end
        });
    }
}

} // namespace orvane
