#pragma once

#include "http1/io_reader_interface.h"
#include "types/probe_control.h"

#include <memory>

namespace nimbra {

// Wraps a reader while a probe runs, so that every read and seek honours the probe's
// cancellation, deadline and input-byte limit. Closing the wrapped reader is its creator's job.
class ProbeIOReader : public IOReader {
public:
    ProbeIOReader(std::shared_ptr<IOReader> reader, std::shared_ptr<ProbeControl> control);

    int32_t read(uint8_t* buffer, int32_t size) override;
    int64_t seek(int64_t offset, int32_t whence) override;
    bool isDiscImageCandidate() const override { return reader->isDiscImageCandidate(); }

    const std::shared_ptr<IOReader> reader;
    const std::shared_ptr<ProbeControl> control;
};

} // namespace nimbra
