#include "segment_cache/progressive_segment_reader.h"

#include "segment_cache/clock_condition.h"
#include "segment_cache/segment_cache.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra {

ProgressiveSegmentReader::ProgressiveSegmentReader(int index, std::filesystem::path stagingPath, int fd,
                                                   std::weak_ptr<SegmentCache> cache, std::shared_ptr<EngineClock> clock)
    : _index(index), _stagingPath(std::move(stagingPath)), _fd(fd), _cache(std::move(cache)),
      _clock(clock ? std::move(clock) : EngineClock::shared())
{
}

ProgressiveSegmentReader::~ProgressiveSegmentReader()
{
    if (_fd >= 0)
        ::close(_fd);
}

bool ProgressiveSegmentReader::fileSize(int64_t& size) const
{
    struct stat info {};
    if (::fstat(_fd, &info) != 0)
        return false;
    size = info.st_size;
    return true;
}

ProgressiveRead ProgressiveSegmentReader::read(std::size_t maxLength, double pollIntervalSeconds, double timeoutSeconds)
{
    const auto deadline = _clock->now() + ClockCondition::seconds(timeoutSeconds);
    const auto poll = ClockCondition::seconds(pollIntervalSeconds);
    while (true) {
        int64_t size = 0;
        if (maxLength > 0 && fileSize(size) && size > _offset) {
            const auto wanted = static_cast<std::size_t>(std::min<int64_t>(size - _offset, static_cast<int64_t>(maxLength)));
            std::vector<uint8_t> buffer(wanted);
            ssize_t got;
            do {
                got = ::pread(_fd, buffer.data(), wanted, _offset);
            } while (got < 0 && errno == EINTR);
            if (got > 0) {
                buffer.resize(static_cast<std::size_t>(got));
                _offset += got;
                return ProgressiveRead::chunk(std::move(buffer));
            }
        }
        auto cache = _cache.lock();
        if (!cache)
            return ProgressiveRead::abandoned();
        const StagingState state = cache->stagingState(_index, _stagingPath);
        cache.reset();
        switch (state.kind) {
        case StagingState::Kind::sealed:
            if (_offset >= state.bytes)
                return ProgressiveRead::finished();
            // Bytes the size shows but a read did not return: try again until the deadline.
            if (fileSize(size) && size > _offset && _clock->now() < deadline)
                continue;
            return ProgressiveRead::abandoned();
        case StagingState::Kind::writing:
            if (_clock->now() >= deadline)
                return ProgressiveRead::abandoned();
            _clock->sleepFor(poll);
            continue;
        case StagingState::Kind::untracked:
            return ProgressiveRead::abandoned();
        }
    }
}

} // namespace nimbra
