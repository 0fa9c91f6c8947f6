#include "demux/network_source_provider.h"

#include "reader/avio_reader.h"

#include <mutex>

namespace nimbra::NetworkSourceProviders {

namespace {
std::mutex& makerLock()
{
    static std::mutex lock;
    return lock;
}
NetworkSourceProviderMaker& installed()
{
    static NetworkSourceProviderMaker maker;
    return maker;
}
} // namespace

void install(NetworkSourceProviderMaker maker)
{
    std::lock_guard lock(makerLock());
    installed() = std::move(maker);
}

NetworkSourceProviderMaker current()
{
    std::lock_guard lock(makerLock());
    if (installed())
        return installed();
    return &makeDefault;
}

std::shared_ptr<AVIOProvider> makeDefault(const NetworkSourceRequest& request)
{
    auto reader = AVIOReader::create(request.url, request.headers,
                                     AVIOReader::fromProfile(request.profile, request.isLive, request.routesDiscMediaType));
    // Replacing the phase receiver also resets the reader's phase gate.
    reader->setNetworkPhaseReceiver(request.onNetworkPhaseChanged);
    reader->setPlayIntentProvider(request.playIntentProvider);
    return reader;
}

} // namespace nimbra::NetworkSourceProviders
