#pragma once

#include "hls_server/segment_provider.h"
#include "platform/engine_clock.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace nimbra {

class SegmentCache;

// Follows a staging file the producer is still writing, so a segment can be sent while it is
// cut. Reads whatever lies past its position; when nothing new is there it asks the cache
// whether the segment is still being written, has been adopted (and how long it is) or was
// given up. The descriptor outlives the file's move into the session folder and its deletion.
// Used by one connection at a time.
class ProgressiveSegmentReader final : public ProgressiveSegmentSource {
public:
    // Takes ownership of `fd`.
    ProgressiveSegmentReader(int index, std::filesystem::path stagingPath, int fd, std::weak_ptr<SegmentCache> cache,
                             std::shared_ptr<EngineClock> clock);
    ~ProgressiveSegmentReader();
    ProgressiveSegmentReader(const ProgressiveSegmentReader&) = delete;
    ProgressiveSegmentReader& operator=(const ProgressiveSegmentReader&) = delete;

    // Blocks up to `timeoutSeconds` of the clock for the next bytes, polling every
    // `pollIntervalSeconds` while the segment is being written.
    ProgressiveRead read(std::size_t maxLength, double pollIntervalSeconds, double timeoutSeconds) override;

    int index() const override { return _index; }
    const std::filesystem::path& stagingPath() const { return _stagingPath; }
    int64_t offset() const { return _offset; }

private:
    bool fileSize(int64_t& size) const;

    const int _index;
    const std::filesystem::path _stagingPath;
    const int _fd;
    std::weak_ptr<SegmentCache> _cache;
    std::shared_ptr<EngineClock> _clock;
    int64_t _offset = 0;
};

} // namespace nimbra
