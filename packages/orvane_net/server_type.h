#pragma once
// The kind of media server a client talks to.
#include <QString>

namespace orvane {

enum class ServerType { jellyfin, emby, plex };

inline QString serverTypeName(ServerType type)
{
    switch (type) {
    case ServerType::jellyfin: return QStringLiteral("jellyfin");
    case ServerType::emby: return QStringLiteral("emby");
    case ServerType::plex: return QStringLiteral("plex");
    }
    return {};
}

} // namespace orvane
