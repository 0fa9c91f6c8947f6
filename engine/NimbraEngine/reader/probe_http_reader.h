#pragma once

#include "http1/io_reader_interface.h"
#include "types/probe_control.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nimbra {

class AVIOReader;

// The byte source over an HTTP(S) URL while a source is probed: a network byte reader set up
// for small, quick, non-prefetching reads (64 KiB chunks, 2 s per request, one try), which
// also tells whether the source is worth inspecting as a disc image. The prober opens
// `reader` (so the content type is known) before asking isDiscImageCandidate().
class ProbeHTTPReader : public IOReader {
public:
    // `boundedInitialFetch`, when given, bounds the initial fetch and the window (at least 1 byte).
    ProbeHTTPReader(const std::string& url, std::map<std::string, std::string> headers,
                    std::shared_ptr<ProbeControl> control, std::optional<int64_t> boundedInitialFetch = std::nullopt);

    // The network reader's read; its end of data is 0 here, every other result passes unchanged.
    int32_t read(uint8_t* buffer, int32_t size) override;
    int64_t seek(int64_t offset, int32_t whence) override;
    // Stops the transfers, then frees everything the network reader holds.
    void close() override;
    // Stops the transfers; a blocked read returns promptly.
    void cancelTransfers() override;
    // A disc image by its address, or by the content type the source answered with.
    bool isDiscImageCandidate() const override;

    // Whether the URL's path extension is "iso", "img" or "udf" (any letter case).
    static bool isDiscImageAddress(const std::string& url);

    const std::shared_ptr<AVIOReader> reader;
    const bool isDiscImageURL;
};

} // namespace nimbra
