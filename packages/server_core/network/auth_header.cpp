#include "server_core/network/auth_header.h"

#include <QStringList>

namespace orvane {

QString sanitizeHeaderValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u < 32 || u > 126) {
            out += QLatin1Char(' ');
        } else if (u == '"' || u == '\\') {
            continue;
        } else if (u == ',') {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    QString collapsed;
    collapsed.reserve(out.size());
    for (const QChar c : out) {
        if (c == QLatin1Char(' ') && collapsed.endsWith(QLatin1Char(' ')))
            continue;
        collapsed += c;
    }
    collapsed = collapsed.trimmed();
    while (collapsed.startsWith(QLatin1Char(' ')))
        collapsed.remove(0, 1);
    return collapsed.isEmpty() ? QStringLiteral("Unknown") : collapsed;
}

QString buildServerAuthorizationHeader(const DeviceInfo& device, const QString& scheme,
                                       const std::optional<QString>& accessToken)
{
    QStringList fields;
    auto add = [&](const char* name, const QString& value) {
        fields << QString::fromLatin1(name) + QStringLiteral("=\"") + sanitizeHeaderValue(value) + QLatin1Char('"');
    };
    add("Client", device.clientName);
    add("Device", device.deviceName);
    add("DeviceId", device.deviceId);
    add("Version", device.clientVersion);
    if (accessToken && !accessToken->isEmpty())
        add("Token", *accessToken);
    return scheme + QLatin1Char(' ') + fields.join(QStringLiteral(", "));
}

} // namespace orvane
