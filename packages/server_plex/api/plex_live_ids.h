#pragma once
// Identifiers of live channels and guide airings: "channel-<source>-<channel>" and
// "airing-<source>-<start seconds>-<channel>"; the source is a DVR key or "plex" for a free
// channel, and a channel identifier may itself hold "-".
#include <QString>
#include <cstdint>
#include <optional>

namespace orvane {

struct PlexChannelRef {
    QString source;
    QString channel;
};
struct PlexAiringRef {
    QString source;
    std::int64_t start = 0;
    QString channel;
};

QString plexChannelId(const QString& source, const QString& channel);
QString plexAiringId(const QString& source, std::int64_t start, const QString& channel);
std::optional<PlexChannelRef> plexChannelOf(const QString& id);
std::optional<PlexAiringRef> plexAiringOf(const QString& id);

} // namespace orvane
