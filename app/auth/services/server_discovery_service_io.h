#pragma once
// ServerDiscoveryService: one run finds the Jellyfin, Emby and Plex servers of the local
// network. It broadcasts the three requests over UDP at 0, 800, 1600 and 2400 ms, listens on
// the same socket, reports each server once (by id) and ends 2500 ms after the start. Each user
// of discovery creates its own service; a run cannot be restarted.
#include <QObject>
#include <QSet>

#include <memory>
#include <vector>

#include <orvane_core/clock.h>

#include "app/auth/services/server_discovery_types.h"

class QUdpSocket;

namespace orvane {

class ServerDiscoveryService : public QObject {
    Q_OBJECT
public:
    explicit ServerDiscoveryService(Clock* clock = nullptr, DiscoveryTargets targets = {}, QObject* parent = nullptr);
    ~ServerDiscoveryService() override;

    // Starts the run; serverFound for each new server, then finished (also when the socket could
    // not be set up). Never reports an error.
    void discoverLocalServers();
    // Ends the run early (no finished signal).
    void cancel();
    bool isRunning() const { return socket_ != nullptr; }

signals:
    void serverFound(const orvane::DiscoveredServer& server);
    void finished();

private:
    void sendBurst();
    void readAnswers();
    void stop();

    Clock& clock_;
    DiscoveryTargets targets_;
    QUdpSocket* socket_ = nullptr;
    QStringList addresses_;
    QSet<QString> yielded_;
    ScopedTimer burstTimer_;
    ScopedTimer stopTimer_;
    bool used_ = false;
};

} // namespace orvane
