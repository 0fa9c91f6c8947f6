#include "server_plex/api/plex_live_ids.h"

#include <QStringList>

namespace orvane {

QString plexChannelId(const QString& source, const QString& channel)
{
    return QStringLiteral("channel-") + source + QLatin1Char('-') + channel;
}

QString plexAiringId(const QString& source, std::int64_t start, const QString& channel)
{
    return QStringLiteral("airing-") + source + QLatin1Char('-') + QString::number(start) + QLatin1Char('-') + channel;
}

std::optional<PlexChannelRef> plexChannelOf(const QString& id)
{
    const QString prefix = QStringLiteral("channel-");
    if (!id.startsWith(prefix))
        return std::nullopt;
    const QString rest = id.mid(prefix.size());
    const int dash = rest.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return std::nullopt;
    return PlexChannelRef{rest.left(dash), rest.mid(dash + 1)};
}

std::optional<PlexAiringRef> plexAiringOf(const QString& id)
{
    const QString prefix = QStringLiteral("airing-");
    if (!id.startsWith(prefix))
        return std::nullopt;
    const QStringList pieces = id.mid(prefix.size()).split(QLatin1Char('-'));
    if (pieces.size() < 3)
        return std::nullopt;
    bool ok = false;
    const qlonglong start = pieces[1].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return PlexAiringRef{pieces[0], start, pieces.mid(2).join(QLatin1Char('-'))};
}

} // namespace orvane
