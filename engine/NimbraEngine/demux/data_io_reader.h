#pragma once

#include "demux/io_reader_capabilities.h"

#include <mutex>
#include <vector>

namespace nimbra {

// An IOReader over bytes in memory, held as parts that read as one stream (for example an
// initialisation segment followed by a media segment).
class DataIOReader : public IOReader {
public:
    explicit DataIOReader(std::vector<std::vector<uint8_t>> parts);
    explicit DataIOReader(std::vector<uint8_t> bytes);

    int32_t read(uint8_t* destination, int32_t size) override;
    int64_t seek(int64_t offset, int32_t whence) override;

private:
    const std::vector<std::vector<uint8_t>> _parts;
    std::vector<int64_t> _partStarts;
    int64_t _totalCount = 0;
    std::mutex _lock;
    int64_t _position = 0;
};

} // namespace nimbra
