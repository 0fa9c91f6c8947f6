#pragma once
// Where Jellyfin and Emby differ over their shared HTTP API, read in one place: the server
// type, the authorization scheme, the spelling of query names, the paths of the user-scoped and
// companion plug-in endpoints. Every MediaBrowser area holds the flavour of its client.
#include <QString>
#include <chrono>

#include "orvane_net/server_type.h"

namespace orvane {

class MediaBrowserFlavour {
public:
    // Jellyfin or Emby.
    constexpr MediaBrowserFlavour(ServerType type) : type_(type) {}

    static const MediaBrowserFlavour jellyfin;
    static const MediaBrowserFlavour emby;

    ServerType serverType() const { return type_; }
    bool isEmby() const { return type_ == ServerType::emby; }

    // The scheme word of the authorization header ("MediaBrowser", "Emby").
    QString authScheme() const;
    // How long a reply may take: Emby's transcoding answers are slow to start.
    std::chrono::milliseconds receiveTimeout() const;
    // A query name given in Jellyfin's camelCase ("includeFiles"); Emby spells it in
    // PascalCase ("IncludeFiles").
    QString param(const char* camelCaseName) const;
    // The same choice for a JSON key or any other word the two spell differently.
    template <typename T>
    T pick(T jellyfinWord, T embyWord) const
    {
        return isEmby() ? embyWord : jellyfinWord;
    }
    // An endpoint of the companion plug-in: Emby serves it under "/Orvane" ("/Orvane/ClientLog/Document").
    QString pluginPath(const QString& jellyfinPath) const;

private:
    ServerType type_;
};

} // namespace orvane
