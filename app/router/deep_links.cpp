#include "deep_links.h"

#include "destinations.h"
#include "route_table.h"

#include <QStringList>

namespace orvane {

std::optional<QString> routeForDeepLink(const QUrl& link)
{
    if (!link.isValid() || link.scheme() != QLatin1String("orvane"))
        return std::nullopt;
    // Values are read as a form would send them: + is a space.
    const Location query = Location::parse(QStringLiteral("/?") + link.query(QUrl::FullyEncoded));
    const auto value = [&](const char* key) { return query.queryValue(QString::fromLatin1(key)).value_or(QString()); };
    const QString host = link.host();
    if (host == QLatin1String("search")) {
        const QString text = value("query");
        if (text.isEmpty())
            return std::nullopt;
        return QStringLiteral("/search?query=") + encodeUriComponent(text);
    }
    const QString id = value("id");
    if (id.isEmpty())
        return std::nullopt;
    // The id is one path segment: encoded, so that a link cannot reach another route or add
    // query values of its own.
    QString route = QStringLiteral("/item/") + encodeUriComponent(id);
    QStringList parts;
    for (const char* key : {"serverId", "userId"}) {
        const QString v = value(key);
        if (!v.isEmpty())
            parts << QString::fromLatin1(key) + QLatin1Char('=') + encodeQueryComponent(v);
    }
    if (host == QLatin1String("play"))
        parts << QStringLiteral("autoPlay=true");
    if (!parts.isEmpty())
        route += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    return route;
}

bool DeepLinkService::handleLink(const QUrl& link)
{
    const auto route = routeForDeepLink(link);
    if (!route) {
        emit refused(link);
        return false;
    }
    if (navigate_)
        navigate_(*route);
    return true;
}

} // namespace orvane
