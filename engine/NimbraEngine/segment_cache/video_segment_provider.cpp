#include "segment_cache/video_segment_provider.h"

#include "diagnostics/engine_log.h"
#include "platform/serial_queue.h"
#include "segment_cache/live_dvr_retention_policy.h"
#include "segment_cache/segment_cache.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <numeric>

namespace nimbra {

void VideoSegmentProvider::log(const std::string& line) { EngineLog::log(line, EngineLog::Category::session); }

std::string VideoSegmentProvider::formatted(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::shared_ptr<VideoSegmentProvider> VideoSegmentProvider::create(Config config)
{
    return std::shared_ptr<VideoSegmentProvider>(new VideoSegmentProvider(config));
}

VideoSegmentProvider::VideoSegmentProvider(Config& c)
    : _cache(std::move(c.cache)), _segments(std::move(c.segments)), _isLive(c.isLive),
      _servesSegmentsProgressively(c.servesSegmentsProgressively), _sequentialAppendPlaylist(c.sequentialAppendPlaylist),
      _baseLiveWindowSizing(c.baseLiveWindowSizing), _nativeLiveDVRPolicy(std::move(c.nativeLiveDVRPolicy)),
      _allowsBoundedDegradedStart(c.allowsBoundedDegradedStart),
      _startupGraceSeconds(LiveStartupPolicy::startupGrace(c.startupGraceSeconds)),
      _singleSegmentStartupMinimumSeconds(LiveStartupPolicy::singleSegmentMinimum(c.singleSegmentStartupMinimumSeconds)),
      _boundedStartFloorsAtHoldback(c.boundedStartFloorsAtHoldback),
      _firstServeLatchCoversEngineCut(c.firstServeLatchCoversEngineCut), _blockingReloadOverride(c.blockingReloadOverride),
      _codecsString(std::move(c.codecsString)), _supplementalCodecsString(std::move(c.supplementalCodecsString)),
      _resolution(c.resolution), _videoRange(c.videoRange), _videoLayout(std::move(c.videoLayout)),
      _frameRate(c.frameRate), _hdcpLevel(std::move(c.hdcpLevel)), _sourceBitrate(c.sourceBitrate),
      _sourcePeakBitrate(c.sourcePeakBitrate), _bridgedAudioPeakBitrate(c.bridgedAudioPeakBitrate),
      _audioLanguage(std::move(c.audioLanguage)), _audioChannelCount(c.audioChannelCount),
      _audioIsAtmosStreamCopy(c.audioIsAtmosStreamCopy), _nativeSubtitleWholeProgram(c.nativeSubtitleWholeProgram),
      _currentShiftSeconds(std::move(c.currentShiftSeconds)), _segmentPlacedHandler(std::move(c.segmentPlacedHandler)),
      _segmentServedHandler(std::move(c.segmentServedHandler)), _restartHandler(std::move(c.restartHandler)),
      _unrecoverableGapHandler(std::move(c.unrecoverableGapHandler)), _restartActivity(std::move(c.restartActivity)),
      _activeProducerBase(std::move(c.activeProducerBase)), _producerFinished(std::move(c.producerFinished)),
      _languageDisplayName(std::move(c.languageDisplayName)), _repositionWaitSlice(c.repositionWaitSlice),
      _sparseHoleWaitSlice(c.sparseHoleWaitSlice), _repositionRideCapSeconds(c.repositionRideCapSeconds),
      _forwardBackpressureWaitSeconds(c.forwardBackpressureWaitSeconds),
      _slowServeThresholdSeconds(c.slowServeThresholdSeconds),
      _firstSegmentCondition(c.clock ? c.clock : _cache->clock()), _lastRestartIndex(c.lastRestartIndex)
{
}

// --- plain slots ---

std::optional<std::vector<uint8_t>> VideoSegmentProvider::initSegment() { return _cache->waitForInitSegment(30); }

std::optional<std::vector<uint8_t>> VideoSegmentProvider::initSegment(int version)
{
    return _cache->initSegment(version);
}

int VideoSegmentProvider::initVersion(int segment) { return _cache->initSegmentVersion(segment); }

std::optional<std::filesystem::path> VideoSegmentProvider::segmentFileURL(int index)
{
    if (index < 0 || index >= segmentCount())
        return std::nullopt;
    declareTarget(index);
    return _cache->segmentFileURL(index);
}

void VideoSegmentProvider::segmentServed(int index, bool delivered)
{
    if (_segmentServedHandler)
        _segmentServedHandler(index, delivered);
}

void VideoSegmentProvider::noteProgressiveChunkServed(int)
{
    std::lock_guard guard(_stateLock);
    ++_progressiveChunkCount;
}

int VideoSegmentProvider::segmentCount()
{
    if (!_isLive)
        return static_cast<int>(_segments.size());
    std::lock_guard guard(_stateLock);
    return static_cast<int>(_segments.size());
}

std::optional<VideoSegmentProvider::Segment> VideoSegmentProvider::segmentAt(int index)
{
    if (index < 0)
        return std::nullopt;
    if (_isLive) {
        std::lock_guard guard(_stateLock);
        if (index >= static_cast<int>(_segments.size()))
            return std::nullopt;
        return _segments[static_cast<std::size_t>(index)];
    }
    if (index >= static_cast<int>(_segments.size()))
        return std::nullopt;
    return _segments[static_cast<std::size_t>(index)];
}

std::vector<VideoSegmentProvider::Segment> VideoSegmentProvider::liveSegmentsCopy()
{
    if (!_isLive)
        return _segments;
    std::lock_guard guard(_stateLock);
    return _segments;
}

double VideoSegmentProvider::segmentDuration(int index)
{
    if (index < 0)
        return 0;
    if (_sequentialAppendPlaylist && !_isLive) {
        std::lock_guard guard(_stateLock);
        if (index < static_cast<int>(_seqDurations.size()))
            return _seqDurations[static_cast<std::size_t>(index)];
    }
    const auto segment = segmentAt(index);
    return segment ? segment->durationSeconds : 0;
}

bool VideoSegmentProvider::startsDiscontinuity(int index)
{
    const auto segment = segmentAt(index);
    return segment && segment->discontinuous;
}

std::optional<bool> VideoSegmentProvider::vodListingComplete()
{
    if (_isLive)
        return std::nullopt;
    if (!_sequentialAppendPlaylist)
        return true;
    std::lock_guard guard(_stateLock);
    return _seqEnded;
}

int VideoSegmentProvider::livePlaylistEpoch() { return retiredPlaylistCount(); }

int VideoSegmentProvider::retiredPlaylistCount()
{
    std::lock_guard guard(_stateLock);
    return static_cast<int>(_retiredLivePlaylists.size());
}

std::optional<int> VideoSegmentProvider::retiredPlaylistEnd(int epoch)
{
    std::lock_guard guard(_stateLock);
    if (epoch < 0 || epoch >= static_cast<int>(_retiredLivePlaylists.size()))
        return std::nullopt;
    return _retiredLivePlaylists[static_cast<std::size_t>(epoch)].second;
}

int VideoSegmentProvider::liveTargetDuration(int epoch, double longestSegment)
{
    std::lock_guard guard(_stateLock);
    if (epoch >= 0 && epoch < static_cast<int>(_retiredLivePlaylists.size()))
        return _retiredLivePlaylists[static_cast<std::size_t>(epoch)].first;
    if (_sealedTargetDuration)
        return *_sealedTargetDuration;
    return std::max(1, static_cast<int>(std::ceil(longestSegment)));
}

std::optional<int64_t> VideoSegmentProvider::peakBandwidth()
{
    const int64_t average = _sourceBitrate > 0 ? _sourceBitrate : 25'000'000;
    const int64_t peak = std::max<int64_t>(2 * average, 5'000'000);
    if (!_sourcePeakBitrate || *_sourcePeakBitrate <= 0)
        return peak;
    const int64_t cap = std::clamp<int64_t>(4 * average, 40'000'000, 160'000'000);
    const double candidate = std::min<double>(
        static_cast<double>(std::max<int64_t>(_bridgedAudioPeakBitrate, 0)) + 1.2 * static_cast<double>(*_sourcePeakBitrate),
        static_cast<double>(cap));
    return std::max(peak, static_cast<int64_t>(candidate));
}

std::optional<int64_t> VideoSegmentProvider::averageBandwidth()
{
    return _sourceBitrate > 0 ? _sourceBitrate : 25'000'000;
}

std::optional<AudioRendition> VideoSegmentProvider::audioRendition()
{
    if (!_audioLanguage) {
        if (_audioIsAtmosStreamCopy)
            return AudioRendition{std::nullopt, "Dolby Atmos"};
        return std::nullopt; // no audio group
    }
    std::optional<std::string> name = _languageDisplayName ? _languageDisplayName(*_audioLanguage) : std::nullopt;
    return AudioRendition{_audioLanguage, name.value_or(*_audioLanguage)};
}

std::optional<std::string> VideoSegmentProvider::audioChannels()
{
    if (_audioIsAtmosStreamCopy)
        return std::string("16/JOC");
    if (_audioLanguage && _audioChannelCount && *_audioChannelCount >= 1)
        return std::to_string(*_audioChannelCount);
    return std::nullopt;
}

// --- I-frame rendition ---

bool VideoSegmentProvider::hasIFrameRendition() { return iFrameSource() != nullptr; }

std::optional<IFrameRenditionFormat> VideoSegmentProvider::iFrameRenditionFormat()
{
    auto source = iFrameSource();
    return source ? std::optional(source->format()) : std::nullopt;
}

std::shared_ptr<IFrameSegmentSource> VideoSegmentProvider::iFrameSource()
{
    std::lock_guard guard(_iFrameSourceLock);
    return _iFrameSource;
}

std::optional<std::vector<uint8_t>> VideoSegmentProvider::iFrameInitSegment()
{
    auto source = iFrameSource();
    return source ? source->initSegment() : std::nullopt;
}

std::optional<std::vector<uint8_t>> VideoSegmentProvider::iFrameSegment(int index)
{
    auto source = iFrameSource();
    return source ? source->fragment(index) : std::nullopt;
}

void VideoSegmentProvider::attachIFrameSource(std::shared_ptr<IFrameSegmentSource> source)
{
    std::lock_guard guard(_iFrameSourceLock);
    _iFrameSource = std::move(source);
}

void VideoSegmentProvider::detachIFrameSource()
{
    std::shared_ptr<IFrameSegmentSource> released;
    std::lock_guard guard(_iFrameSourceLock);
    released = std::move(_iFrameSource);
}

// --- the engine's side ---

void VideoSegmentProvider::wakeAll()
{
    std::lock_guard guard(_firstSegmentCondition.mutex());
    _firstSegmentCondition.broadcast();
}

bool VideoSegmentProvider::appendLiveSegment(int index, bool discontinuous, double startSeconds, double durationSeconds)
{
    std::optional<std::size_t> refusedExpecting;
    {
        std::lock_guard guard(_stateLock);
        if (index != static_cast<int>(_segments.size())) {
            refusedExpecting = _segments.size();
        } else {
            _segments.push_back({startSeconds, durationSeconds, discontinuous});
            _liveRecentDurations.push_back(durationSeconds);
            if (_liveRecentDurations.size() > static_cast<std::size_t>(liveRecentDurationsKept))
                _liveRecentDurations.erase(_liveRecentDurations.begin());
            _lastLiveSegmentFinalizedAt = _firstSegmentCondition.now();
        }
    }
    if (refusedExpecting) {
        log("[HLSVideoEngine] live segment append out of order: got index=" + std::to_string(index) + ", expected " +
            std::to_string(*refusedExpecting) + "; ignoring");
        return false;
    }
    wakeAll();
    return true;
}

void VideoSegmentProvider::appendSequentialSegment(int index, double durationSeconds)
{
    std::size_t count;
    {
        std::lock_guard guard(_stateLock);
        count = _seqDurations.size();
        if (index == static_cast<int>(count)) {
            const double stored = (std::isnan(durationSeconds) || durationSeconds < 0) ? 0 : durationSeconds;
            _seqDurations.push_back(stored);
            if (stored > 0)
                ++_seqAdvertisableCount;
        }
    }
    if (index == static_cast<int>(count)) {
        wakeAll();
        return;
    }
    log("[HLSVideoEngine] sequential segment append out of order: got index=" + std::to_string(index) + ", expected " +
        std::to_string(count) + "; ignoring");
}

bool VideoSegmentProvider::awaitFirstListedSegment(double timeout)
{
    const auto deadline = _firstSegmentCondition.deadlineAfter(timeout);
    std::unique_lock lock(_firstSegmentCondition.mutex());
    ++_parkedWaiters;
    bool answer;
    while (true) {
        int count;
        bool ended, aborted;
        {
            std::lock_guard guard(_stateLock);
            count = _seqAdvertisableCount;
            ended = _seqEnded;
            aborted = _seqStartupAborted;
        }
        if (count > 0 || ended) {
            answer = true;
            break;
        }
        if (aborted || !_firstSegmentCondition.waitUntil(lock, deadline)) {
            answer = false;
            break;
        }
    }
    --_parkedWaiters;
    return answer;
}

void VideoSegmentProvider::recordLiveSegmentSound(int index, double first, double last)
{
    std::lock_guard guard(_stateLock);
    _liveSegmentSound[index] = {first, last};
    _liveSegmentSound.erase(index - liveSoundMemory);
}

std::optional<VideoSegmentProvider::LiveSound> VideoSegmentProvider::liveSegmentSound(double atSeconds)
{
    std::lock_guard guard(_stateLock);
    for (int i = static_cast<int>(_segments.size()) - 1; i >= 0; --i) {
        const auto& s = _segments[static_cast<std::size_t>(i)];
        if (s.startSeconds <= atSeconds && atSeconds < s.startSeconds + s.durationSeconds) {
            LiveSound found{i, std::max(0.0, atSeconds - s.startSeconds), s.startSeconds, std::nullopt};
            if (auto it = _liveSegmentSound.find(i); it != _liveSegmentSound.end())
                found.sound = it->second;
            return found;
        }
    }
    return std::nullopt;
}

std::optional<LiveRejoinStart> VideoSegmentProvider::liveRejoin(double atSeconds)
{
    const auto segments = liveSegmentsCopy();
    for (int i = static_cast<int>(segments.size()) - 1; i >= 0; --i) {
        const auto& s = segments[static_cast<std::size_t>(i)];
        if (s.startSeconds <= atSeconds && atSeconds < s.startSeconds + s.durationSeconds) {
            LiveRejoinStart start{i, std::max(0.0, atSeconds - s.startSeconds)};
            std::lock_guard guard(_stateLock);
            _liveRejoinStart = start;
            _servedLiveRejoinPlacement.reset();
            return start;
        }
    }
    return std::nullopt;
}

std::optional<LiveRejoinStart> VideoSegmentProvider::liveRejoinStart()
{
    std::lock_guard guard(_stateLock);
    return _liveRejoinStart;
}

void VideoSegmentProvider::noteServedRejoinPlacement(int firstIndex, double timeOffset)
{
    std::lock_guard guard(_stateLock);
    if (_servedLiveRejoinPlacement || firstIndex < 0 || firstIndex >= static_cast<int>(_segments.size()))
        return;
    _servedLiveRejoinPlacement = std::make_pair(timeOffset, _segments[static_cast<std::size_t>(firstIndex)].startSeconds);
}

void VideoSegmentProvider::noteServedLiveAxis(int firstIndex)
{
    std::lock_guard guard(_stateLock);
    if (_servedLiveItemAxisOutputSeconds || firstIndex < 0 || firstIndex >= static_cast<int>(_segments.size()))
        return;
    _servedLiveItemAxisOutputSeconds = _segments[static_cast<std::size_t>(firstIndex)].startSeconds;
}

int VideoSegmentProvider::segmentIndex(double atSeconds)
{
    const auto segments = liveSegmentsCopy();
    if (segments.empty() || !(atSeconds > 0))
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        sum += segments[i].durationSeconds;
        if (sum > atSeconds)
            return static_cast<int>(i);
    }
    return static_cast<int>(segments.size()) - 1;
}

std::optional<double> VideoSegmentProvider::earliestHeldSegmentStart()
{
    std::optional<std::pair<int, int>> range;
    {
        auto guard = _cache->lock();
        range = _cache->storedRange();
    }
    if (!range)
        return std::nullopt;
    const auto segment = segmentAt(_cache->storedRunStart(range->second));
    return segment ? std::optional(segment->startSeconds) : std::nullopt;
}

std::optional<double> VideoSegmentProvider::latestHeldSegmentEnd()
{
    std::optional<std::pair<int, int>> range;
    {
        auto guard = _cache->lock();
        range = _cache->storedRange();
    }
    if (!range)
        return std::nullopt;
    const auto segment = segmentAt(range->second);
    return segment ? std::optional(segment->startSeconds + segment->durationSeconds) : std::nullopt;
}

std::optional<VideoSegmentProvider::StoredSegment> VideoSegmentProvider::storedSegment(double containing)
{
    const auto segments = liveSegmentsCopy();
    for (int i = static_cast<int>(segments.size()) - 1; i >= 0; --i) {
        const auto& s = segments[static_cast<std::size_t>(i)];
        if (s.startSeconds <= containing && containing < s.startSeconds + s.durationSeconds) {
            auto file = _cache->segmentFileURL(i);
            if (!file)
                return std::nullopt;
            return StoredSegment{i, s.startSeconds, s.durationSeconds, *file};
        }
    }
    return std::nullopt;
}

bool VideoSegmentProvider::isSegmentStored(int index) { return _cache->segmentFileURL(index).has_value(); }

std::pair<int, int> VideoSegmentProvider::currentTargetFoldCount()
{
    auto guard = _cache->lock();
    const int target = _cache->currentTargetIndex();
    return {target, _cache->foldCount(target)};
}

void VideoSegmentProvider::cancelWaiters()
{
    std::lock_guard guard(_firstSegmentCondition.mutex());
    _waitersCancelled = true;
    _firstSegmentCondition.broadcast();
}

void VideoSegmentProvider::haltLiveProduction()
{
    {
        std::lock_guard guard(_stateLock);
        _liveProductionHalted = true;
    }
    cancelWaiters();
}

void VideoSegmentProvider::endSequentialSource()
{
    {
        std::lock_guard guard(_stateLock);
        _seqEnded = true;
    }
    wakeAll();
}

void VideoSegmentProvider::abortSequentialStartup()
{
    {
        std::lock_guard guard(_stateLock);
        _seqStartupAborted = true;
    }
    wakeAll();
}

void VideoSegmentProvider::clearLiveOutageEndlistLatch()
{
    std::lock_guard guard(_stateLock);
    _liveOutageEndlistLatched = false;
}

void VideoSegmentProvider::sealTargetDuration(int seconds)
{
    std::lock_guard guard(_stateLock);
    if (!_sealedTargetDuration)
        _sealedTargetDuration = seconds;
}

uint64_t VideoSegmentProvider::mediaFetchCount()
{
    std::lock_guard guard(_stateLock);
    return _mediaFetchCount;
}

uint64_t VideoSegmentProvider::progressiveChunkCount()
{
    std::lock_guard guard(_stateLock);
    return _progressiveChunkCount;
}

int VideoSegmentProvider::lastRestartIndex()
{
    std::lock_guard guard(_stateLock);
    return _lastRestartIndex;
}

} // namespace nimbra
