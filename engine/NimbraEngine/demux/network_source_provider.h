#pragma once

#include "demux/avio_provider.h"
#include "demux/demuxer_open_profile.h"
#include "source/avio_reader_error.h"
#include "types/playback_enums.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nimbra {

// What a network provider offers the demuxer beyond AVIOProvider: its phase reports, the user's
// play intent, and the transport failure it recorded when an open failed. The network byte
// reader (AVIOReader) implements it; the demuxer reaches it with a dynamic cast, so any other
// provider is simply left alone.
class NetworkSourceObservers {
public:
    virtual ~NetworkSourceObservers() = default;
    // Replaces the phase receiver and resets the phase gate, so the next report reaches it.
    virtual void setNetworkPhaseReceiver(std::function<void(ReaderNetworkPhase)> receiver) = 0;
    virtual void setPlayIntentProvider(std::function<bool()> provider) = 0;
    virtual std::optional<int> recordedTransportFailureCode() const = 0;
    // Why the provider's reads fail, once it has given the source up: the demuxer reports this
    // in place of FFmpeg's code.
    virtual std::optional<AVIOReaderError> readFailure() const { return std::nullopt; }
};

// What the demuxer hands the maker of its HTTP(S) provider.
struct NetworkSourceRequest {
    std::string url;
    std::map<std::string, std::string> headers;
    bool isLive = false;
    bool routesDiscMediaType = false;
    DemuxerOpenProfile profile;
    std::function<void(ReaderNetworkPhase)> onNetworkPhaseChanged;
    std::function<bool()> playIntentProvider;
};

// The seam where the demuxer chooses its network byte reader: every HTTP(S) address that is
// not routed elsewhere is read by the provider this maker builds. The default maker is the
// network byte reader (AVIOReader) built from the open profile, which the reader library
// registers, since it sits above the demuxer; tests may install another maker.
using NetworkSourceProviderMaker = std::function<std::shared_ptr<AVIOProvider>(const NetworkSourceRequest&)>;

namespace NetworkSourceProviders {
// Installs a maker in place of the default; an empty maker restores the default.
void install(NetworkSourceProviderMaker maker);
// Registers the default maker (the reader library does, when it is linked).
void registerDefault(NetworkSourceProviderMaker maker);
// The installed maker, or the default one.
NetworkSourceProviderMaker current();
// The default maker's provider: an AVIOReader with the request's profile settings, phase
// receiver and play-intent provider. Throws std::logic_error when no default is registered.
std::shared_ptr<AVIOProvider> makeDefault(const NetworkSourceRequest& request);
} // namespace NetworkSourceProviders

} // namespace nimbra
