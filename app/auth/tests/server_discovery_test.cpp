// LAN discovery against UDP responders on loopback addresses, on the virtual clock: each kind of
// server is found once, bursts go out every 800 ms and the run ends at 2500 ms.
#include "app/auth/services/server_discovery_service_io.h"

#include <clock/virtual_clock.h>
#include <orvane/testing/wait_until.h>

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using testing::waitUntil;

// Answers one request text with one reply, and counts the requests it answered.
class Responder {
public:
    Responder(const QString& address, quint16 port, QByteArray request, QByteArray reply)
        : request_(std::move(request)), reply_(std::move(reply))
    {
        ok = socket.bind(QHostAddress(address), port);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                if (d.data() != request_)
                    continue;
                ++answered;
                socket.writeDatagram(reply_, d.senderAddress(), d.senderPort());
            }
        });
    }
    quint16 port() const { return socket.localPort(); }

    QUdpSocket socket;
    bool ok = false;
    int answered = 0;

private:
    QByteArray request_;
    QByteArray reply_;
};

TEST(ServerDiscoveryTest, FindsEachServerOnceWithinTheRun)
{
    // Jellyfin and Emby share the port, as on a real network; Plex has its own.
    Responder jellyfin(QStringLiteral("127.0.0.1"), 0, "who is JellyfinServer?",
                       R"({"Address":"http://127.0.0.1:8096","Id":"jf-1","Name":"Den"})");
    ASSERT_TRUE(jellyfin.ok);
    Responder emby(QStringLiteral("127.0.0.2"), jellyfin.port(), "who is EmbyServer?",
                   R"({"Address":"http://127.0.0.2:8096","Id":"em-1","Name":"Emby Attic"})");
    Responder plex(QStringLiteral("127.0.0.3"), 0, QByteArray("M-SEARCH * HTTP/1.1\r\n\r\n"),
                   "HTTP/1.0 200 OK\r\nContent-Type: plex/media-server\r\nResource-Identifier: px-1\r\n"
                   "Name: Loft\r\nPort: 32401\r\n\r\n");
    ASSERT_TRUE(emby.ok && plex.ok);

    testing::VirtualClock clock;
    DiscoveryTargets targets;
    targets.broadcastAddresses = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
    targets.mediaBrowserPort = jellyfin.port();
    targets.plexPort = plex.port();
    ServerDiscoveryService discovery(&clock, targets);
    std::vector<DiscoveredServer> found;
    bool finished = false;
    QObject::connect(&discovery, &ServerDiscoveryService::serverFound, [&](const DiscoveredServer& s) { found.push_back(s); });
    QObject::connect(&discovery, &ServerDiscoveryService::finished, [&] { finished = true; });

    discovery.discoverLocalServers();
    ASSERT_TRUE(waitUntil([&] { return found.size() == 3; }));
    for (int burst = 2; burst <= 4; ++burst) {
        clock.advance(std::chrono::milliseconds(800));
        ASSERT_TRUE(waitUntil([&] { return jellyfin.answered == burst && emby.answered == burst && plex.answered == burst; }))
            << "burst " << burst;
        testing::processPendingEvents();
    }
    EXPECT_FALSE(finished); // 2400 ms
    clock.advance(std::chrono::milliseconds(99));
    EXPECT_FALSE(finished);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(discovery.isRunning());
    clock.advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(jellyfin.answered, 4);

    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_EQ(found, (std::vector<DiscoveredServer>{
                         {"em-1", "Emby Attic", "http://127.0.0.2:8096", ServerType::emby},
                         {"jf-1", "Den", "http://127.0.0.1:8096", ServerType::jellyfin},
                         {"px-1", "Loft", "http://127.0.0.3:32401", ServerType::plex},
                     }));
}

TEST(ServerDiscoveryTest, AnswersAreReadByTheirKind)
{
    EXPECT_EQ(parseDiscoveryResponse(R"({"Address":"http://a:8096","Id":7})"),
              (DiscoveredServer{"7", "7", "http://a:8096", ServerType::jellyfin}));
    EXPECT_EQ(parseDiscoveryResponse(R"({"Address":"http://a","Id":"x","Name":"my EMBY box"})")->serverType, ServerType::emby);
    EXPECT_EQ(parseDiscoveryResponse(R"({"Address":"http://a","Id":"x","Name":"Jellyfin"})")->serverType,
              ServerType::jellyfin);
    EXPECT_FALSE(parseDiscoveryResponse(R"({"Id":"x"})"));
    EXPECT_FALSE(parseDiscoveryResponse("who is JellyfinServer?"));

    const QString head = "HTTP/1.0 200 OK\r\ncontent-TYPE: plex/media-server\r\nRESOURCE-IDENTIFIER: abc\r\n";
    EXPECT_EQ(parsePlexGdmResponse(head + "Name: Loft\r\n", "10.0.0.5"),
              (DiscoveredServer{"abc", "Loft", "http://10.0.0.5:32400", ServerType::plex}));
    EXPECT_EQ(parsePlexGdmResponse(head, "10.0.0.5")->name, "abc");
    EXPECT_FALSE(parsePlexGdmResponse("HTTP/1.0 200 OK\r\nContent-Type: plex/media-server\r\n", "10.0.0.5"));
    EXPECT_FALSE(parsePlexGdmResponse("HTTP/1.0 200 OK\r\nContent-Type: plex/player\r\nResource-Identifier: x\r\n", "1.2.3.4"));
}

TEST(ServerDiscoveryTest, BroadcastAddressesLeaveOutLoopback)
{
    const QStringList addresses = broadcastAddressesFor(QNetworkInterface::allInterfaces());
    ASSERT_FALSE(addresses.isEmpty());
    EXPECT_EQ(addresses.first(), "255.255.255.255");
    for (const QString& a : addresses) {
        EXPECT_FALSE(a.startsWith("127.")) << a.toStdString();
        EXPECT_TRUE(a.endsWith(".255")) << a.toStdString();
        EXPECT_EQ(addresses.count(a), 1);
    }
}

} // namespace
} // namespace orvane
