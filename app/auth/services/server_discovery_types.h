#pragma once
// What LAN discovery finds, and how the answers of the three server kinds are read.
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

#include "orvane_net/server_type.h"

class QNetworkInterface;

namespace orvane {

struct DiscoveredServer {
    QString id;
    QString name;
    QString address;
    ServerType serverType = ServerType::jellyfin;
    bool operator==(const DiscoveredServer&) const = default;
};

// A Jellyfin or Emby answer: a JSON object with "Address" and "Id" ("Name" optional).
std::optional<DiscoveredServer> parseDiscoveryResponse(const QString& text);
// A Plex GDM answer (HTTP-like header lines) from `senderIp`.
std::optional<DiscoveredServer> parsePlexGdmResponse(const QString& text, const QString& senderIp);

// "255.255.255.255", then the a.b.c.255 address of every IPv4 address of the listed interfaces
// (each treated as a /24), without repeats. Loopback and link-local addresses are skipped.
QStringList broadcastAddressesFor(const QList<QNetworkInterface>& interfaces);

// Where one discovery run sends its requests. The defaults are the protocols' own; tests point
// them at loopback responders.
struct DiscoveryTargets {
    // Empty: "255.255.255.255" and the /24 broadcast address of each local network.
    QStringList broadcastAddresses;
    quint16 mediaBrowserPort = 7359; // Jellyfin and Emby
    quint16 plexPort = 32414;        // Plex GDM
};

} // namespace orvane
