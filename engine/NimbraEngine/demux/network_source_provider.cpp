#include "demux/network_source_provider.h"

#include <mutex>
#include <stdexcept>

namespace nimbra::NetworkSourceProviders {

namespace {
struct Makers {
    std::mutex lock;
    NetworkSourceProviderMaker installed;
    NetworkSourceProviderMaker registeredDefault;
};
Makers& makers()
{
    static Makers* m = new Makers(); // never destroyed: readers may be made during exit
    return *m;
}
} // namespace

void install(NetworkSourceProviderMaker maker)
{
    Makers& m = makers();
    std::lock_guard lock(m.lock);
    m.installed = std::move(maker);
}

void registerDefault(NetworkSourceProviderMaker maker)
{
    Makers& m = makers();
    std::lock_guard lock(m.lock);
    m.registeredDefault = std::move(maker);
}

NetworkSourceProviderMaker current()
{
    Makers& m = makers();
    std::lock_guard lock(m.lock);
    if (m.installed)
        return m.installed;
    return &makeDefault;
}

std::shared_ptr<AVIOProvider> makeDefault(const NetworkSourceRequest& request)
{
    NetworkSourceProviderMaker maker;
    {
        Makers& m = makers();
        std::lock_guard lock(m.lock);
        maker = m.registeredDefault;
    }
    if (!maker)
        throw std::logic_error("no network byte reader is registered (link nimbra_reader)");
    return maker(request);
}

} // namespace nimbra::NetworkSourceProviders
