#include "demux/data_io_reader.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

DataIOReader::DataIOReader(std::vector<std::vector<uint8_t>> parts) : _parts(std::move(parts))
{
    for (const auto& part : _parts) {
        _partStarts.push_back(_totalCount);
        _totalCount += static_cast<int64_t>(part.size());
    }
}

DataIOReader::DataIOReader(std::vector<uint8_t> bytes) : DataIOReader(std::vector<std::vector<uint8_t>>{std::move(bytes)}) {}

int32_t DataIOReader::read(uint8_t* destination, int32_t size)
{
    if (!destination || size < 1)
        return -1;
    std::lock_guard lock(_lock);
    const int64_t position = _position;
    if (position >= _totalCount)
        return 0;
    std::size_t index = 0;
    for (std::size_t i = _partStarts.size(); i-- > 0;) {
        if (_partStarts[i] <= position) {
            index = i;
            break;
        }
    }
    const int64_t wanted = std::min<int64_t>(_totalCount - position, size);
    int64_t copied = 0;
    for (; copied < wanted && index < _parts.size(); ++index) {
        const auto& part = _parts[index];
        const int64_t from = position + copied - _partStarts[index];
        if (from < 0 || from >= static_cast<int64_t>(part.size()))
            continue;
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(part.size()) - from, wanted - copied);
        std::memcpy(destination + copied, part.data() + from, static_cast<std::size_t>(n));
        copied += n;
    }
    _position += copied;
    return static_cast<int32_t>(copied);
}

int64_t DataIOReader::seek(int64_t offset, int32_t whence)
{
    if (whence == IOReader::seekSize)
        return _totalCount;
    std::lock_guard lock(_lock);
    int64_t target = 0;
    switch (whence) {
    case IOReader::seekSet:
        target = offset;
        break;
    case IOReader::seekCurrent:
        target = offset + _position;
        break;
    case IOReader::seekEnd:
        target = offset + _totalCount;
        break;
    default:
        return -1;
    }
    if (target < 0)
        return -1;
    _position = std::min(target, _totalCount);
    return _position;
}

} // namespace nimbra
