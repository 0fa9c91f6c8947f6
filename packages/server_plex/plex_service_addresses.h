#pragma once
// The base addresses of the Plex services outside the media server. Settings of the
// application; tests point them at loopback fakes.
#include <QString>

namespace orvane {

struct PlexServiceAddresses {
    // PIN, sign-in, account, Home users and user avatars.
    QString account = QStringLiteral("https://plex.tv");
    // The account's servers and their connections.
    QString resources = QStringLiteral("https://clients.plex.tv");
    // Free channels, their guide grid and streams.
    QString freeGuide = QStringLiteral("https://epg.provider.plex.tv");
};

} // namespace orvane
