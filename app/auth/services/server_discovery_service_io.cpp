#include "app/auth/services/server_discovery_service_io.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QStringDecoder>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>

namespace orvane {
namespace {

Q_LOGGING_CATEGORY(lcNetwork, "orvane.network")

constexpr std::chrono::milliseconds kBurstInterval{800};
constexpr std::chrono::milliseconds kRunLength{2500};

const QByteArray kJellyfinRequest = QByteArrayLiteral("who is JellyfinServer?");
const QByteArray kEmbyRequest = QByteArrayLiteral("who is EmbyServer?");
const QByteArray kPlexRequest = QByteArrayLiteral("M-SEARCH * HTTP/1.1\r\n\r\n");

} // namespace

ServerDiscoveryService::ServerDiscoveryService(Clock* clock, DiscoveryTargets targets, QObject* parent)
    : QObject(parent), clock_(clock ? *clock : defaultClock()), targets_(std::move(targets))
{
}

ServerDiscoveryService::~ServerDiscoveryService()
{
    stop();
}

void ServerDiscoveryService::discoverLocalServers()
{
    if (used_)
        return;
    used_ = true;
    socket_ = new QUdpSocket(this);
    bool ready = socket_->bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress);
    if (ready) {
        // Requests stay on the local network (one hop) and may go to broadcast addresses.
        const int fd = static_cast<int>(socket_->socketDescriptor());
        const int ttl = 1;
        const int on = 1;
        ready = ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0
            && ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
    }
    if (!ready) {
        qCCritical(lcNetwork) << "Local server discovery failed";
        stop();
        emit finished();
        return;
    }
    addresses_ = targets_.broadcastAddresses.isEmpty() ? broadcastAddressesFor(QNetworkInterface::allInterfaces())
                                                       : targets_.broadcastAddresses;
    connect(socket_, &QUdpSocket::readyRead, this, &ServerDiscoveryService::readAnswers);
    sendBurst();
    burstTimer_ = clock_.scheduleRepeating(kBurstInterval, this, [this] { sendBurst(); });
    stopTimer_ = clock_.schedule(kRunLength, this, [this] {
        stop();
        emit finished();
    });
}

void ServerDiscoveryService::sendBurst()
{
    if (!socket_)
        return;
    for (const QString& address : addresses_) {
        const QHostAddress target(address);
        socket_->writeDatagram(kJellyfinRequest, target, targets_.mediaBrowserPort);
        socket_->writeDatagram(kEmbyRequest, target, targets_.mediaBrowserPort);
        socket_->writeDatagram(kPlexRequest, target, targets_.plexPort);
    }
}

void ServerDiscoveryService::readAnswers()
{
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(datagram.data());
        if (decoder.hasError())
            continue;
        QHostAddress sender = datagram.senderAddress();
        bool mapped = false;
        const quint32 v4 = sender.toIPv4Address(&mapped);
        const QString senderIp = mapped ? QHostAddress(v4).toString() : sender.toString();
        const std::optional<DiscoveredServer> server = text.startsWith(QLatin1String("HTTP/"))
            ? parsePlexGdmResponse(text, senderIp)
            : parseDiscoveryResponse(text);
        if (!server || yielded_.contains(server->id))
            continue;
        yielded_.insert(server->id);
        emit serverFound(*server);
    }
}

void ServerDiscoveryService::cancel()
{
    stop();
}

void ServerDiscoveryService::stop()
{
    burstTimer_.cancel();
    stopTimer_.cancel();
    if (socket_) {
        socket_->close();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

} // namespace orvane
