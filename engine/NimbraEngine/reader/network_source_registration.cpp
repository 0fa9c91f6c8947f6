// Registers the network byte reader as the demuxer's default provider for HTTP(S) addresses:
// the demuxer sits below the reader and reaches it only through this registration.
#include "demux/network_source_provider.h"
#include "reader/avio_reader.h"

namespace nimbra {
namespace {

std::shared_ptr<AVIOProvider> makeReader(const NetworkSourceRequest& request)
{
    auto reader = AVIOReader::create(request.url, request.headers,
                                     AVIOReader::fromProfile(request.profile, request.isLive, request.routesDiscMediaType));
    // Replacing the phase receiver also resets the reader's phase gate.
    reader->setNetworkPhaseReceiver(request.onNetworkPhaseChanged);
    reader->setPlayIntentProvider(request.playIntentProvider);
    return reader;
}

struct Registration {
    Registration() { NetworkSourceProviders::registerDefault(&makeReader); }
};
const Registration registration;

} // namespace
} // namespace nimbra

// Referenced by the reader library's link options, so the static library always brings this
// file (and the registration above) into a program that links it.
extern "C" const int nimbra_reader_network_source_anchor = 0;
