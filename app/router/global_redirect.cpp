#include "global_redirect.h"

#include <array>

namespace orvane {
namespace {

bool startsWithAny(const QString& path, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace

bool GlobalRedirect::isPublicPath(const QString& path)
{
    static const std::array<const char*, 8> publicPaths{"/",     "/server-select", "/emby-connect", "/plex-sign-in",
                                                        "/_diag", "/server",       "/login",        "/tarsel-login"};
    for (const char* p : publicPaths) {
        if (path == QLatin1String(p))
            return true;
    }
    return false;
}

bool GlobalRedirect::isOfflineBlocked(const QString& path)
{
    return startsWithAny(path, {"/live-tv", "/seerr", "/admin", "/games"});
}

bool GlobalRedirect::isKidsModeBlocked(const QString& path) { return startsWithAny(path, {"/admin", "/seerr", "/live-tv"}); }

bool GlobalRedirect::adminAvailable() const
{
    if (session_.tvLayout())
        return false;
    return session_.adminServerSupported();
}

bool GlobalRedirect::shouldRedirectVideoToExternalPlayer(const QString& path) const
{
    if (path != QLatin1String("/player/video"))
        return false;
    if (session_.consumeSkipExternalRoutingOnce())
        return false;
    return session_.externalPlayerCoversCurrentItem();
}

std::optional<QString> GlobalRedirect::redirect(const QString& path) const
{
    const QString home = QStringLiteral("/home");
    // This build has no tenant unless a tenant panel is configured: the tenant sign-in is then
    // replaced by the server list, where users add their own server.
    if (path == QLatin1String("/tarsel-login") && session_.tenantPanelAddress().trimmed().isEmpty())
        return QStringLiteral("/server-select");
    if (isPublicPath(path))
        return std::nullopt;
    if (path == QLatin1String("/folders"))
        return home;
    if (!session_.currentUserId())
        return QStringLiteral("/");
    if (path.startsWith(QLatin1String("/admin"))) {
        if (!session_.isAdministrator().value_or(false))
            return home;
        if (!adminAvailable())
            return home;
    }
    if (session_.kidsMode() && isKidsModeBlocked(path))
        return home;
    if ((!session_.networkAvailable() || !session_.serverReachable()) && isOfflineBlocked(path))
        return home;
    if (shouldRedirectVideoToExternalPlayer(path))
        return QStringLiteral("/player/external");
    return std::nullopt;
}

} // namespace orvane
