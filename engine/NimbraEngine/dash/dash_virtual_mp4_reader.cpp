#include "dash/dash_virtual_mp4_reader.h"

#include "platform/log_hook.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace nimbra {

DASHVirtualMP4Reader::BlockCache::BlockCache(std::shared_ptr<IOReader> reader) : _reader(std::move(reader))
{
    _fileSize = _reader->seek(0, IOReader::seekSize);
}

const Bytes* DASHVirtualMP4Reader::BlockCache::block(int64_t start)
{
    if (const auto found = _blocks.find(start); found != _blocks.end()) {
        if (_recency.back() != start) {
            _recency.remove(start);
            _recency.push_back(start);
        }
        return &found->second;
    }
    int64_t length = kBlockSize;
    if (_fileSize > 0) {
        length = std::min(_fileSize - start, kBlockSize);
        if (length <= 0)
            return nullptr;
    }
    if (_reader->seek(start, IOReader::seekSet) != start)
        return nullptr;
    Bytes bytes(static_cast<size_t>(length), 0);
    int64_t filled = 0;
    while (filled < length) {
        const int32_t got = _reader->read(bytes.data() + filled, static_cast<int32_t>(length - filled));
        if (got <= 0)
            break;
        filled += got;
    }
    if (filled == 0)
        return nullptr;
    bytes.resize(static_cast<size_t>(filled));
    auto& stored = _blocks[start] = std::move(bytes);
    _recency.push_back(start);
    if (_recency.size() > kBlocksPerSource) {
        _blocks.erase(_recency.front());
        _recency.pop_front();
    }
    return &stored;
}

int64_t DASHVirtualMP4Reader::BlockCache::read(int64_t offset, uint8_t* into, int64_t count)
{
    int64_t copied = 0;
    while (copied < count) {
        const int64_t s = offset + copied;
        const int64_t start = s - s % kBlockSize;
        const int64_t within = s - start;
        const Bytes* bytes = block(start);
        if (!bytes || within >= static_cast<int64_t>(bytes->size()))
            break;
        const int64_t n = std::min(static_cast<int64_t>(bytes->size()) - within, count - copied);
        std::memcpy(into + copied, bytes->data() + within, static_cast<size_t>(n));
        copied += n;
    }
    return copied > 0 ? copied : -1;
}

DASHVirtualMP4Reader::DASHVirtualMP4Reader(std::shared_ptr<const DASHVirtualLayout> layout,
                                           std::vector<std::shared_ptr<IOReader>> sources)
    : _layout(std::move(layout)), _sources(std::move(sources))
{
    if (_sources.size() != _layout->trackIDMaps().size())
        throw std::logic_error("DASHVirtualMP4Reader needs one reader per layout source");
    for (const auto& source : _sources)
        _caches.emplace_back(source);
}

const std::vector<DASHFragmentPatcher::Patch>& DASHVirtualMP4Reader::patches(size_t index, int64_t through)
{
    const auto& piece = _layout->pieces()[index];
    Scan& scan = _scans[index];
    BlockCache& cache = _caches[piece.source];
    const int64_t delta = piece.virtualOffset - piece.sourceOffset;
    while (scan.next < through) {
        const int64_t c = scan.next;
        if (piece.size - c < 8)
            break;
        uint8_t head[16] = {};
        const int64_t want = std::min<int64_t>(16, piece.size - c);
        if (cache.read(piece.sourceOffset + c, head, want) < want)
            break;
        uint64_t size = (uint64_t(head[0]) << 24) | (uint64_t(head[1]) << 16) | (uint64_t(head[2]) << 8) | head[3];
        if (size == 1 && want == 16) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | head[i];
        } else if (size == 0) {
            size = static_cast<uint64_t>(piece.size - c);
        }
        if (size <= 7 || size > static_cast<uint64_t>(piece.size - c)) {
            LogHook::log("[DASH] piece " + std::to_string(index) + ": a box at +" + std::to_string(c)
                             + " runs past its subsegment; the rest of it is served unpatched",
                         LogCategory::demux);
            scan.next = piece.size;
            break;
        }
        const std::string type(reinterpret_cast<const char*>(head) + 4, 4);
        if (type == "moof") {
            if (size > static_cast<uint64_t>(kMaximumMoofSize))
                break;
            Bytes moof(size);
            if (cache.read(piece.sourceOffset + c, moof.data(), static_cast<int64_t>(size)) < static_cast<int64_t>(size))
                break;
            for (auto patch : DASHFragmentPatcher::patches(moof, _layout->trackIDMaps()[piece.source], delta)) {
                patch.offset += c;
                scan.patches.push_back(std::move(patch));
            }
        } else if (DASHFragmentPatcher::neutralizedBoxTypes().contains(type)) {
            scan.patches.push_back({c + 4, Bytes{'f', 'r', 'e', 'e'}});
        }
        scan.next = c + static_cast<int64_t>(size);
    }
    return scan.patches;
}

int32_t DASHVirtualMP4Reader::read(uint8_t* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return -1;
    std::lock_guard lock(_lock);
    const int64_t p = _position;
    if (p >= _layout->totalSize())
        return 0;
    const auto& header = _layout->header();
    if (p < static_cast<int64_t>(header.size())) {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(header.size()) - p, size);
        std::memcpy(buffer, header.data() + p, static_cast<size_t>(n));
        _position += n;
        return static_cast<int32_t>(n);
    }
    const auto index = _layout->pieceAt(p);
    if (!index)
        return -1;
    const auto& piece = _layout->pieces()[*index];
    const int64_t d = p - piece.virtualOffset;
    const int64_t r = std::min<int64_t>(piece.size - d, size);
    const auto& found = patches(*index, d + r);
    const int64_t k = _caches[piece.source].read(piece.sourceOffset + d, buffer, r);
    if (k <= 0)
        return -1;
    for (const auto& patch : found) {
        const int64_t from = std::max(patch.offset, d);
        const int64_t to = std::min(patch.offset + static_cast<int64_t>(patch.bytes.size()), d + k);
        for (int64_t j = from; j < to; ++j)
            buffer[j - d] = patch.bytes[static_cast<size_t>(j - patch.offset)];
    }
    _position += k;
    return static_cast<int32_t>(k);
}

int64_t DASHVirtualMP4Reader::seek(int64_t offset, int32_t whence)
{
    std::lock_guard lock(_lock);
    if (whence == seekSize)
        return _layout->totalSize();
    const auto target = seekTarget(_position, _layout->totalSize(), offset, whence);
    if (!target)
        return -1;
    _position = *target;
    return *target;
}

void DASHVirtualMP4Reader::close()
{
    for (const auto& source : _sources)
        source->close();
}

void DASHVirtualMP4Reader::cancelTransfers()
{
    for (const auto& source : _sources)
        source->cancelTransfers();
}

std::shared_ptr<IOReader> DASHVirtualMP4Reader::makeIndependentReader()
{
    std::vector<std::shared_ptr<IOReader>> copies;
    for (const auto& source : _sources) {
        auto copy = source->makeIndependentReader();
        if (!copy) {
            for (const auto& made : copies)
                made->close();
            return nullptr;
        }
        copies.push_back(std::move(copy));
    }
    return std::make_shared<DASHVirtualMP4Reader>(_layout, std::move(copies));
}

int64_t DASHVirtualMP4Reader::bytesTransferred() const
{
    int64_t total = 0;
    for (const auto& source : _sources)
        if (const auto* counting = dynamic_cast<const SourceTransferCounting*>(source.get()))
            total += counting->bytesTransferred();
    return total;
}

} // namespace nimbra
