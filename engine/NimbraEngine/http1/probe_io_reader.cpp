#include "http1/probe_io_reader.h"

#include <algorithm>

namespace nimbra {

ProbeIOReader::ProbeIOReader(std::shared_ptr<IOReader> reader_, std::shared_ptr<ProbeControl> control_)
    : reader(std::move(reader_)), control(std::move(control_))
{
}

int32_t ProbeIOReader::read(uint8_t* buffer, int32_t size)
{
    try {
        control->checkpoint();
    } catch (...) {
        return -1;
    }
    if (const auto& limits = control->limits(); limits && limits->maxInputBytes) {
        const int64_t remaining = *limits->maxInputBytes - control->inputBytes();
        if (remaining <= 0) {
            control->fail(std::make_exception_ptr(ProbeError::inputLimit()));
            return -1;
        }
        if (remaining < size)
            size = static_cast<int32_t>(remaining);
    }
    const int32_t result = reader->read(buffer, size);
    try {
        control->recordRead(result, size);
    } catch (...) {
        return -1;
    }
    return result;
}

int64_t ProbeIOReader::seek(int64_t offset, int32_t whence)
{
    try {
        control->checkpoint();
        const int64_t result = reader->seek(offset, whence);
        control->checkpoint();
        return result;
    } catch (...) {
        return -1;
    }
}

} // namespace nimbra
