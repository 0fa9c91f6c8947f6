#include "demux/network_source_provider.h"

#include "demux/custom_io_reader_bridge.h"
#include "demux/held_http_reader.h"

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

// The bridge owns the reader it was made for: closing the bridge's source closes the reader.
class OwningBridge : public CustomIOReaderBridge {
public:
    using CustomIOReaderBridge::CustomIOReaderBridge;
    void closeFully() override
    {
        CustomIOReaderBridge::closeFully();
        reader()->close();
    }
};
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
    HeldHTTPReader::Options options;
    options.url = request.url;
    options.headers = request.headers;
    options.headerStore = request.profile.requestHeaders;
    options.label = request.profile.readerLabel;
    options.slotWaitSeconds = std::max(request.profile.avioRequestTimeout, 1.0);
    return std::make_shared<OwningBridge>(HeldHTTPReader::create(std::move(options)), false);
}

} // namespace nimbra::NetworkSourceProviders
