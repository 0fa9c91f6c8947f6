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
    out += maskSecretPathSegments(url.path(QUrl::FullyEncoded));
    return out;
}

bool isSecretParameter(const QString& name)
{
    static const QStringList names{
        QStringLiteral("api_key"), QStringLiteral("apikey"), QStringLiteral("access_token"),
        QStringLiteral("x-plex-token"), QStringLiteral("x-emby-token"), QStringLiteral("pw"),
        QStringLiteral("rawpw"), QStringLiteral("password"), QStringLiteral("token"),
        QStringLiteral("newpw"), QStringLiteral("currentpw"), QStringLiteral("secret"),
    };
    return names.contains(name.trimmed(), Qt::CaseInsensitive);
}

QString maskSecretPathSegments(const QString& encodedPath)
{
    // Segments that follow these (case-insensitively) are secrets: the API key being revoked.
    static const QStringList prefixes{QStringLiteral("/auth/keys/")};
    QString out = encodedPath;
    for (const QString& prefix : prefixes) {
        qsizetype from = 0;
        while ((from = out.indexOf(prefix, from, Qt::CaseInsensitive)) >= 0) {
            const qsizetype start = from + prefix.size();
            qsizetype end = out.indexOf(QLatin1Char('/'), start);
            if (end < 0)
                end = out.size();
            if (end > start)
                out.replace(start, end - start, QStringLiteral("REDACTED"));
            from = start;
        }
    }
    return out;
}

} // namespace orvane
