#pragma once

#include "dash/dash_virtual_layout.h"
#include "http1/io_reader_interface.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace nimbra {

// The byte source the demuxer reads for a DASH presentation: the virtual fragmented MP4 of a
// DASHVirtualLayout, its header from memory and every subsegment from its representation's
// reader through a cache of 1 MiB blocks, with the fragment patches laid over the bytes.
class DASHVirtualMP4Reader : public IOReader, public SourceTransferCounting {
public:
    static constexpr int64_t kBlockSize = 1048576;
    static constexpr size_t kBlocksPerSource = 8;
    static constexpr int64_t kMaximumMoofSize = 33554432;

    // One per source: the source's blocks, least recently used first.
    class BlockCache {
    public:
        explicit BlockCache(std::shared_ptr<IOReader> reader);
        // Copies up to `count` bytes from `offset`; the count copied, or -1 when nothing.
        int64_t read(int64_t offset, uint8_t* into, int64_t count);
        const Bytes* block(int64_t start);
        int64_t fileSize() const { return _fileSize; }

    private:
        std::shared_ptr<IOReader> _reader;
        int64_t _fileSize = 0;
        std::map<int64_t, Bytes> _blocks;
        std::list<int64_t> _recency;
    };

    DASHVirtualMP4Reader(std::shared_ptr<const DASHVirtualLayout> layout, std::vector<std::shared_ptr<IOReader>> sources);

    int32_t read(uint8_t* buffer, int32_t size) override;
    int64_t seek(int64_t offset, int32_t whence) override;
    void close() override;
    void cancelTransfers() override;
    std::shared_ptr<IOReader> makeIndependentReader() override;
    bool isDiscImageCandidate() const override { return false; }
    int64_t bytesTransferred() const override;

    const DASHVirtualLayout& layout() const { return *_layout; }

private:
    struct Scan {
        int64_t next = 0;
        std::vector<DASHFragmentPatcher::Patch> patches;
    };
    // The patches of a piece from the start up to `through`, scanning what was not yet scanned.
    const std::vector<DASHFragmentPatcher::Patch>& patches(size_t piece, int64_t through);

    const std::shared_ptr<const DASHVirtualLayout> _layout;
    const std::vector<std::shared_ptr<IOReader>> _sources;
    std::mutex _lock;
    std::vector<BlockCache> _caches;
    int64_t _position = 0;
    std::map<size_t, Scan> _scans;
};

} // namespace nimbra
