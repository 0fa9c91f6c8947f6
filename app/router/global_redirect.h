#pragma once
// The global redirect: before every navigation it decides where the user may go. Signed-out
// users stay on the sign-in routes, the administration area needs an administrator and a
// server that offers it, kids mode stays out of administration, Seerr and live TV, an offline
// device stays out of the server-only areas, and the video player is handed to the external
// player when the external-player policy covers the queue.
#include "route_table.h"
#include "router_session.h"

namespace orvane {

class GlobalRedirect {
public:
    explicit GlobalRedirect(RouterSession session) : session_(std::move(session)) {}

    std::optional<QString> operator()(const RouteState& state) const { return redirect(state.path()); }
    std::optional<QString> redirect(const QString& path) const;

    static bool isPublicPath(const QString& path);
    static bool isOfflineBlocked(const QString& path);
    static bool isKidsModeBlocked(const QString& path);
    bool adminAvailable() const;
    // Consumes the playback manager's skip flag on "/player/video".
    bool shouldRedirectVideoToExternalPlayer(const QString& path) const;

    const RouterSession& session() const { return session_; }

private:
    RouterSession session_;
};

} // namespace orvane
