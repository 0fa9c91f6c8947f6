#include "orvane_net/loggable_url.h"

#include <QUrl>

#include "orvane_net/server_url.h"

namespace orvane {

QString loggableUrl(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return QStringLiteral("unparsable url");
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString out = url.scheme() + QStringLiteral("://") + host;
    const int port = url.port();
    if (port >= 0 && port != defaultPortForScheme(url.scheme()))
        out += QLatin1Char(':') + QString::number(port);
    out += url.path(QUrl::FullyEncoded);
    return out;
}

} // namespace orvane
