#include "bitstream/fragment_splitter.h"

#include <algorithm>
#include <limits>

namespace nimbra {

namespace {

constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max();

std::string boxTypeText(const uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        if (p[i] > 0x7F)
            return "????";
    return std::string(reinterpret_cast<const char*>(p), 4);
}

uint64_t bigEndian(const uint8_t* p, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

} // namespace

FragmentSplitter::FragmentSplitter(HeaderHandler onHeaderComplete, FragmentHandler onFragmentBytes)
    : _onHeaderComplete(std::move(onHeaderComplete)), _onFragmentBytes(std::move(onFragmentBytes))
{
    _pendingHeaderBytes.reserve(16);
}

void FragmentSplitter::startBox(const std::string& type, int64_t contentLength)
{
    _boxType = type;
    _bytesRemaining = contentLength;
    if (type == "ftyp" || type == "moov") {
        _headerBuffer.insert(_headerBuffer.end(), _pendingHeaderBytes.begin(), _pendingHeaderBytes.end());
        _phase = Phase::insideHeaderBox;
    } else if (type == "moof" || type == "mdat" || type == "styp" || type == "sidx") {
        if (_onFragmentBytes)
            _onFragmentBytes(_pendingHeaderBytes.data(), _pendingHeaderBytes.size());
        _phase = Phase::insideFragmentBox;
    } else {
        _phase = Phase::insideDiscardBox;
    }
    _pendingHeaderBytes.clear();
}

void FragmentSplitter::append(const uint8_t* bytes, int64_t count)
{
    if (!bytes || count <= 0)
        return;
    int64_t offset = 0;
    while (offset < count) {
        const int64_t available = count - offset;
        switch (_phase) {
        case Phase::awaitingBoxHeader:
        case Phase::awaitingLargeSize: {
            const size_t wanted = _phase == Phase::awaitingBoxHeader ? 8 : 16;
            const size_t take = std::min<size_t>(wanted - _pendingHeaderBytes.size(), size_t(available));
            _pendingHeaderBytes.insert(_pendingHeaderBytes.end(), bytes + offset, bytes + offset + take);
            offset += int64_t(take);
            if (_pendingHeaderBytes.size() < wanted)
                break;
            const std::string type = boxTypeText(_pendingHeaderBytes.data() + 4);
            if (_phase == Phase::awaitingBoxHeader) {
                const uint64_t size = bigEndian(_pendingHeaderBytes.data(), 4);
                if (size == 1) {
                    _boxType = type;
                    _phase = Phase::awaitingLargeSize;
                    break;
                }
                const int64_t content = size == 0 ? kUnbounded : (size >= 8 ? int64_t(size) - 8 : 0);
                startBox(type, content);
            } else {
                const uint64_t size = bigEndian(_pendingHeaderBytes.data() + 8, 8);
                const int64_t large = (size >> 63) ? kUnbounded : int64_t(size);
                startBox(_boxType, large > 16 ? (large == kUnbounded ? kUnbounded : large - 16) : 0);
            }
            break;
        }
        case Phase::insideHeaderBox:
        case Phase::insideFragmentBox:
        case Phase::insideDiscardBox: {
            const int64_t n = std::min(available, _bytesRemaining);
            if (_phase == Phase::insideHeaderBox)
                _headerBuffer.insert(_headerBuffer.end(), bytes + offset, bytes + offset + n);
            else if (_phase == Phase::insideFragmentBox && n > 0 && _onFragmentBytes)
                _onFragmentBytes(bytes + offset, size_t(n));
            offset += n;
            if (n == _bytesRemaining) {
                if (_phase == Phase::insideHeaderBox && _boxType == "moov") {
                    std::vector<uint8_t> header;
                    header.swap(_headerBuffer);
                    if (_onHeaderComplete)
                        _onHeaderComplete(std::move(header));
                }
                _phase = Phase::awaitingBoxHeader;
            } else if (_bytesRemaining != kUnbounded) {
                _bytesRemaining -= n;
            }
            break;
        }
        }
    }
}

} // namespace nimbra
