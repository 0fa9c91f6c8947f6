#include "server_core/client/media_server_client_factory.h"

#include "orvane_net/server_url.h"
#include "server_core/network/http_types.h"

namespace orvane {

MediaServerClientFactory::MediaServerClientFactory(DeviceInfo device, RawClientCreator creator,
                                                   std::function<void()> onRefused)
    : device_(std::move(device))
    , creator_(std::move(creator))
    , onRefused_(std::move(onRefused))
{
}

void MediaServerClientFactory::setWrapper(Wrapper wrapper, Unwrapper unwrapper)
{
    wrapper_ = std::move(wrapper);
    unwrapper_ = std::move(unwrapper);
}

std::shared_ptr<MediaServerClient> MediaServerClientFactory::getClient(const QString& baseUrl, const QString& serverId,
                                                                       ServerType type)
{
    const QString normalised = normalizeServerBaseUrl(baseUrl);
    for (const auto& [id, client] : table_)
        if (id == serverId)
            return client;
    std::shared_ptr<MediaServerClient> client = creator_(normalised, type, device_, onRefused_);
    if (wrapper_)
        client = wrapper_(std::move(client));
    table_.emplace_back(serverId, client);
    return client;
}

std::shared_ptr<MediaServerClient> MediaServerClientFactory::getClientIfExists(const QString& text) const
{
    for (const auto& [id, client] : table_)
        if (id == text)
            return client;
    if (!text.contains(QLatin1String("://")))
        return nullptr;
    const QString normalised = normalizeServerBaseUrl(text);
    if (normalised.isEmpty())
        return nullptr;
    for (const auto& [id, client] : table_)
        if (normalizeServerBaseUrl(client->baseUrl()) == normalised)
            return client;
    return nullptr;
}

std::shared_ptr<MediaServerClient> MediaServerClientFactory::clientForServerOrActive(
    const std::optional<QString>& serverId) const
{
    auto active = [this] { return activeSource_ ? activeSource_() : nullptr; };
    if (!serverId || serverId->isEmpty())
        return active();
    if (auto client = getClientIfExists(*serverId))
        return client;
    return active();
}

std::shared_ptr<MediaServerClient> MediaServerClientFactory::getActiveClient() const
{
    if (table_.empty())
        throw StateError("No active server clients");
    return table_.back().second;
}

MediaServerClient* MediaServerClientFactory::unwrapped(MediaServerClient* client) const
{
    return unwrapper_ ? unwrapper_(client) : client;
}

QString MediaServerClientFactory::serverIdOf(MediaServerClient& client) const
{
    MediaServerClient* target = unwrapped(&client);
    for (const auto& [id, entry] : table_)
        if (unwrapped(entry.get()) == target)
            return id;
    return client.baseUrl();
}

void MediaServerClientFactory::removeClient(const QString& serverId)
{
    for (auto it = table_.begin(); it != table_.end(); ++it) {
        if (it->first == serverId) {
            auto client = it->second;
            table_.erase(it);
            client->dispose();
            return;
        }
    }
}

} // namespace orvane
