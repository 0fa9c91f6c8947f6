#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "http1/io_reader_interface.h"

namespace nimbra {

// The optional capabilities of an IOReader (the plain byte source the demuxer reads through a
// CustomIOReaderBridge: a local file, bytes in memory, a disc image, a DASH presentation, an
// HLS ingest stream), declared with the HTTP/1.1 layer whose probe reader implements it too.

// A reader that seeks by time (the HLS VOD ingest reader). A bridge over it is seekable without
// probing, and the demuxer takes the source duration from it.
class TimeSeekableIOReader : public IOReader {
public:
    // Repositions to the segment holding `seconds`; false when it cannot.
    virtual bool seekToSeconds(double seconds) = 0;
    // The duration of the resolved media in seconds; none until it is known.
    virtual std::optional<double> resolvedDurationSeconds() = 0;
};

} // namespace nimbra
