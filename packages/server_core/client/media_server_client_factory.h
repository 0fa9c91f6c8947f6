#pragma once
// MediaServerClientFactory: the one place where server clients are made. It keeps one client
// per server identifier until the server is removed.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "server_core/api/media_server_client.h"

namespace orvane {

class MediaServerClientFactory {
public:
    // Makes the raw client of a server kind for a normalised base address.
    using RawClientCreator = std::function<std::shared_ptr<MediaServerClient>(
        const QString& baseUrl, ServerType type, const DeviceInfo& device, const std::function<void()>& onRefused)>;
    // Wraps a new raw client (the offline-aware wrapper of the application); none keeps it raw.
    using Wrapper = std::function<std::shared_ptr<MediaServerClient>(std::shared_ptr<MediaServerClient>)>;
    // The inner client of a wrapped one, or the client itself.
    using Unwrapper = std::function<MediaServerClient*(MediaServerClient*)>;
    // The active client of the session (registered by the wiring), or nullptr.
    using ActiveClientSource = std::function<std::shared_ptr<MediaServerClient>()>;

    MediaServerClientFactory(DeviceInfo device, RawClientCreator creator, std::function<void()> onRefused = {});

    void setWrapper(Wrapper wrapper, Unwrapper unwrapper);
    void setActiveClientSource(ActiveClientSource source) { activeSource_ = std::move(source); }

    std::shared_ptr<MediaServerClient> getClient(const QString& baseUrl, const QString& serverId, ServerType type);
    std::shared_ptr<MediaServerClient> getClientIfExists(const QString& serverIdOrAddress) const;
    std::shared_ptr<MediaServerClient> clientForServerOrActive(const std::optional<QString>& serverId) const;
    // The client added most recently; StateError("No active server clients") when there is none.
    std::shared_ptr<MediaServerClient> getActiveClient() const;
    const std::vector<std::pair<QString, std::shared_ptr<MediaServerClient>>>& clients() const { return table_; }
    QString serverIdOf(MediaServerClient& client) const;
    void removeClient(const QString& serverId);

private:
    MediaServerClient* unwrapped(MediaServerClient* client) const;

    DeviceInfo device_;
    RawClientCreator creator_;
    std::function<void()> onRefused_;
    Wrapper wrapper_;
    Unwrapper unwrapper_;
    ActiveClientSource activeSource_;
    std::vector<std::pair<QString, std::shared_ptr<MediaServerClient>>> table_;
};

} // namespace orvane
