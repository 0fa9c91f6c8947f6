#include "server_core/client/media_browser_flavour.h"

#include "server_core/network/auth_header.h"

namespace orvane {

const MediaBrowserFlavour MediaBrowserFlavour::jellyfin{ServerType::jellyfin};
const MediaBrowserFlavour MediaBrowserFlavour::emby{ServerType::emby};

QString MediaBrowserFlavour::authScheme() const
{
    return isEmby() ? kEmbyAuthScheme : kJellyfinAuthScheme;
}

std::chrono::milliseconds MediaBrowserFlavour::receiveTimeout() const
{
    return isEmby() ? std::chrono::seconds(180) : std::chrono::seconds(30);
}

QString MediaBrowserFlavour::param(const char* camelCaseName) const
{
    QString name = QString::fromLatin1(camelCaseName);
    if (isEmby() && !name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

QString MediaBrowserFlavour::pluginPath(const QString& jellyfinPath) const
{
    return isEmby() ? QStringLiteral("/Orvane") + jellyfinPath : jellyfinPath;
}

} // namespace orvane
