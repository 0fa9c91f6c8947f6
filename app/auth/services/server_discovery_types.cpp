#include "app/auth/services/server_discovery_types.h"

#include "orvane_net/json_fields.h"

#include <QMap>
#include <QNetworkInterface>

#include <nlohmann/json.hpp>

namespace orvane {

std::optional<DiscoveredServer> parseDiscoveryResponse(const QString& text)
{
    Json answer;
    try {
        answer = Json::parse(text.toStdString());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (!answer.is_object())
        return std::nullopt;
    const std::optional<QString> address = jsonText(answer, "Address");
    const std::optional<QString> id = jsonTextForm(answer, "Id");
    if (!address || !id)
        return std::nullopt;
    DiscoveredServer server;
    server.id = *id;
    server.name = jsonText(answer, "Name").value_or(*id);
    server.serverType = server.name.toLower().contains(QLatin1String("emby")) ? ServerType::emby : ServerType::jellyfin;
    server.address = *address;
    return server;
}

std::optional<DiscoveredServer> parsePlexGdmResponse(const QString& text, const QString& senderIp)
{
    QMap<QString, QString> headers;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 1)
            continue;
        headers.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
    }
    if (!headers.contains(QStringLiteral("resource-identifier"))
        || headers.value(QStringLiteral("content-type")) != QLatin1String("plex/media-server"))
        return std::nullopt;
    DiscoveredServer server;
    server.id = headers.value(QStringLiteral("resource-identifier"));
    server.name = headers.value(QStringLiteral("name"), server.id);
    server.address = QStringLiteral("http://") + senderIp + QLatin1Char(':') + headers.value(QStringLiteral("port"), QStringLiteral("32400"));
    server.serverType = ServerType::plex;
    return server;
}

QStringList broadcastAddressesFor(const QList<QNetworkInterface>& interfaces)
{
    QStringList out = {QStringLiteral("255.255.255.255")};
    for (const QNetworkInterface& iface : interfaces) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal())
                continue;
            const QStringList parts = ip.toString().split(QLatin1Char('.'));
            if (parts.size() != 4)
                continue;
            const QString broadcast = parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[2] + QStringLiteral(".255");
            if (!out.contains(broadcast))
                out.push_back(broadcast);
        }
    }
    return out;
}

} // namespace orvane
