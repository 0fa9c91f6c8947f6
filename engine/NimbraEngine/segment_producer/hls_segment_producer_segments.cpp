// Segment assignment, the muxer's lifecycle, and the cut and finalisation of segments.
#include "segment_producer/hls_segment_producer.h"

#include "bitstream/video_config_record.h"
#include "diagnostics/engine_log.h"
#include "segment_producer/producer_timing.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <system_error>

namespace nimbra {

namespace {
std::string fixed(double value)
{
    return producer_timing::decimals(value, 3);
}

struct CodecParametersDeleter {
    void operator()(AVCodecParameters* par) const { avcodec_parameters_free(&par); }
};
using OwnedCodecParameters = std::unique_ptr<AVCodecParameters, CodecParametersDeleter>;
} // namespace

int HLSSegmentProducer::planSlotIndex(int64_t pts) const
{
    if (_in.segmentBoundaries.size() <= 1)
        return _in.baseIndex;
    return _in.baseIndex + producer_timing::planSlot(_in.segmentBoundaries, producer_timing::add(pts, _in.planAnchorVideoPts));
}

int HLSSegmentProducer::liveSegmentIndex(int64_t outputPts, bool isKeyframe)
{
    const double seconds = outputPts == kNoTimestamp ? 0.0 : double(outputPts) * sourceSecondsPerTick();
    if (!_liveFirstSegmentOpened) {
        _liveFirstSegmentOpened = true;
        _liveCurrentSegmentIndex = _in.baseIndex;
        _liveSegmentStartPtsSeconds = seconds;
        _liveSegmentStartByIndex[_in.baseIndex] = seconds;
        _liveSegmentDiscontinuousByIndex[_in.baseIndex] = _in.firstSegmentDiscontinuous;
        _pendingForceCutFlag = false;
        return _in.baseIndex;
    }
    if (isKeyframe &&
        (_pendingForceCutFlag || seconds - _liveSegmentStartPtsSeconds >= _in.targetSegmentDurationSeconds)) {
        _liveCurrentSegmentIndex += 1;
        _liveSegmentStartPtsSeconds = seconds;
        _liveSegmentStartByIndex[_liveCurrentSegmentIndex] = seconds;
        _pendingForceCutFlag = false;
        _liveSegmentDiscontinuousByIndex[_liveCurrentSegmentIndex] = _pendingDiscontinuityFlag;
        _pendingDiscontinuityFlag = false;
    }
    return _liveCurrentSegmentIndex;
}

MP4SegmentMuxer* HLSSegmentProducer::muxerForSegment(int index)
{
    const int m = std::max(index, _currentMuxerSegmentIndex);
    if (_currentMuxer) {
        if (_currentMuxer->currentSegmentIndex() == m)
            return _currentMuxer.get();
        if (_currentMuxerSegmentIndex < index && _pendingVideoProgramSwitch)
            return rotateMuxerForProgramSwitch(m);
        return cutSegment(m);
    }
    std::optional<PendingVideoConfig> join = std::move(_pendingJoinVideoConfig);
    _pendingJoinVideoConfig.reset();
    return allocateMuxer(m, std::move(join), false, false);
}

MP4SegmentMuxer* HLSSegmentProducer::allocateMuxer(int index, std::optional<PendingVideoConfig> join, bool versioned,
                                                   bool adCreative)
{
    if (index != _in.baseIndex && !_in.isLive &&
        !parkForBackpressure(index - _in.bufferAheadSegments, index, "alloc"))
        return nullptr;
    if (stopRequested())
        return nullptr;

    OwnedCodecParameters joinParameters;
    const AVCodecParameters* videoParameters = _in.videoConfig.codecpar;
    if (join) {
        joinParameters.reset(avcodec_parameters_alloc());
        if (!joinParameters)
            return nullptr;
        joinParameters->codec_type = AVMEDIA_TYPE_VIDEO;
        joinParameters->codec_id = AV_CODEC_ID_H264;
        joinParameters->width = join->width;
        joinParameters->height = join->height;
        if (auto* bytes = static_cast<uint8_t*>(av_mallocz(join->extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE))) {
            std::memcpy(bytes, join->extradata.data(), join->extradata.size());
            joinParameters->extradata = bytes;
            joinParameters->extradata_size = int(join->extradata.size());
        }
        videoParameters = joinParameters.get();
    }

    MP4SegmentMuxer::VideoConfig video;
    video.codecpar = videoParameters;
    video.timeBase = _in.videoConfig.frameGrid ? _in.videoConfig.frameGrid->outputTimeBase : _in.videoConfig.timeBase;
    video.codecTagOverride = _in.videoConfig.codecTagOverride;
    if (!adCreative) {
        video.doviConfig = _in.videoConfig.doviConfig;
        video.colorOverride = _in.videoConfig.colorOverride;
        video.extradataOverride = _in.videoConfig.extradataOverride;
        // A re-initialisation for new parameter sets must not keep the old record.
        if (versioned && join && video.extradataOverride)
            video.extradataOverride =
                VideoConfigRecord::recordFromAnnexB(join->extradata, AV_CODEC_ID_H264, join->width, join->height);
        video.convertsAnnexBSamples = _in.videoConfig.convertsAnnexBSamples;
        video.nalFramingLatch = _in.videoConfig.nalFramingLatch;
        video.stereo = _in.videoConfig.stereo;
        video.codedSideData = _in.videoConfig.codedSideData;
    }
    std::optional<MP4SegmentMuxer::AudioConfig> audio;
    if (_in.audioConfig)
        audio = MP4SegmentMuxer::AudioConfig{_in.audioConfig->codecpar, _in.audioConfig->inputTimeBase, std::nullopt,
                                             _in.audioConfig->language};
    const double fragmentSeconds = !_in.isLive && _in.servesSegmentsProgressively
                                       ? 0.5
                                       : std::max(2 * _in.targetSegmentDurationSeconds, 8.0);
    std::weak_ptr<HLSSegmentProducer> weak = weak_from_this();
    std::weak_ptr<SegmentCache> weakCache = _in.cache;
    try {
        auto muxer = std::make_unique<MP4SegmentMuxer>(
            index, _in.cache->sessionDir(), video, audio, _audioMoovPrimeFrame,
            [weakCache] {
                if (auto cache = weakCache.lock())
                    cache->markStorageExhausted();
            },
            fragmentSeconds, _in.audioDelaySeconds,
            [weak, versioned, index, adCreative](std::vector<uint8_t> data) {
                captureInitSegment(weak, std::move(data), versioned, index, adCreative);
            });
        MP4SegmentMuxer* raw = muxer.get();
        setCurrentMuxer(std::move(muxer));
        _currentMuxerSegmentIndex = index;
        if (!_in.isLive && _in.servesSegmentsProgressively)
            _in.cache->recordSegmentLocation(index, raw->currentStagingPath());
        return raw;
    } catch (const std::exception& error) {
        log("[HLSSegmentProducer] muxer alloc for seg-" + std::to_string(index) + " failed: " + error.what());
        return nullptr;
    }
}

MP4SegmentMuxer* HLSSegmentProducer::rotateMuxerForProgramSwitch(int index)
{
    if (stopRequested())
        return nullptr;
    const int old = _currentMuxerSegmentIndex;
    finalizeCurrentSegment();
    const bool adCreative = _pendingReinitIsAdCreative;
    _pendingVideoProgramSwitch = false;
    _pendingReinitIsAdCreative = false;
    if (!_pendingAdVideoConfig) {
        log("[HLSSegmentProducer] program switch: no parsed ad video config; cannot re-init muxer");
        return nullptr;
    }
    PendingVideoConfig config = std::move(*_pendingAdVideoConfig);
    _pendingAdVideoConfig.reset();
    log("[HLSSegmentProducer] muxer rotation (" +
        std::string(adCreative ? "SSAI program switch" : "same-PID parameter-set change") + "): seg-" +
        std::to_string(old) + " finalized on old init, fresh versioned init for seg-" + std::to_string(index) + " (" +
        std::to_string(config.width) + "x" + std::to_string(config.height) + ")");
    return allocateMuxer(index, std::move(config), true, adCreative);
}

void HLSSegmentProducer::setCurrentMuxer(std::unique_ptr<MP4SegmentMuxer> muxer)
{
    std::unique_ptr<MP4SegmentMuxer> replaced;
    {
        std::lock_guard guard(_stateLock);
        if (_currentMuxer) {
            _retiredMuxerBytes += _currentMuxer->byteCounter().lifetimeFragmentBytes;
            _retiredMuxerFragmentCuts += _currentMuxer->byteCounter().fragmentCuts;
        }
        replaced = std::exchange(_currentMuxer, std::move(muxer));
    }
}

void HLSSegmentProducer::captureInitSegment(const std::weak_ptr<HLSSegmentProducer>& weak, std::vector<uint8_t> data,
                                            bool versioned, int segment, bool adCreative)
{
    std::shared_ptr<HLSSegmentProducer> self = weak.lock();
    if (!self)
        return;
    const size_t bytes = data.size();
    if (versioned) {
        self->_in.cache->recordInitSegment(std::move(data), segment);
        self->log("[HLSSegmentProducer] versioned init captured for seg-" + std::to_string(segment) + " (" +
                  std::to_string(bytes) + " B, " +
                  (adCreative ? "SSAI program switch" : "same-PID parameter-set change") + ")");
        return;
    }
    if (self->_initCaptured)
        return;
    self->_initCaptured = true;
    self->_in.cache->setInitSegment(std::move(data));
    self->log("[HLSSegmentProducer] init.mp4 captured (" + std::to_string(bytes) + " B)");
}

std::optional<SegmentCache::VideoReach> HLSSegmentProducer::videoReach(int segment)
{
    std::optional<int64_t> first;
    if (auto it = _firstSyncItemPtsBySegment.find(segment); it != _firstSyncItemPtsBySegment.end())
        first = it->second;
    _firstSyncItemPtsBySegment.erase(_firstSyncItemPtsBySegment.begin(),
                                     _firstSyncItemPtsBySegment.upper_bound(segment));
    const double s = sourceSecondsPerTick();
    const int slot = segment - _in.baseIndex;
    if (_in.isLive || s <= 0 || slot < 0 || slot >= int(_in.segmentBoundaries.size()))
        return std::nullopt;
    const int64_t boundary = _in.segmentBoundaries[size_t(slot)];
    if (!first) {
        log("[HLSSegmentProducer] #412 seg-" + std::to_string(segment) + " carries no random-access point (advertised " +
            fixed(double(boundary) * s) + "s); a cold arrival cannot start a decode run in it");
        return SegmentCache::VideoReach::noSync();
    }
    const int64_t shift = _videoShiftPts == kNoTimestamp ? 0 : _videoShiftPts;
    const double offset = s * double(producer_timing::subtract(producer_timing::add(*first, shift), boundary));
    if (offset > 0)
        log("[HLSSegmentProducer] #412 seg-" + std::to_string(segment) + " opens " + fixed(offset) +
                "s below its first random-access point; a cold arrival below that lands late",
            true);
    return SegmentCache::VideoReach::syncAt(offset);
}

void HLSSegmentProducer::adopt(int index, const std::filesystem::path& path, int64_t bytes)
{
    log("[HLSSegmentProducer] seg-" + std::to_string(index) + ".m4s captured (" + std::to_string(bytes) + " B)", true);
    // A segment without a plan slot (live) opens on the keyframe that cut it.
    const SegmentCache::VideoReach reach = videoReach(index).value_or(SegmentCache::VideoReach::syncAt(0));
    _in.cache->adoptSegment(index, path, bytes, reach);
    _pumpEpochHighestStored = std::max(_pumpEpochHighestStored, index);
    if (onSegmentStored)
        onSegmentStored(index, bytes);
}

MP4SegmentMuxer* HLSSegmentProducer::cutSegment(int index)
{
    if (!_currentMuxer || stopRequested())
        return nullptr;
    const int cur = _currentMuxerSegmentIndex;
    const MP4SegmentMuxer::CutOutcome outcome = _currentMuxer->cutSegment(index);
    using Kind = MP4SegmentMuxer::CutOutcome::Kind;
    if (outcome.kind == Kind::deferredAwaitingAudioSampleEntry) {
        _cutDeferredAwaitingAudioSampleEntry = true;
        if (_in.audioConfig && _in.audioConfig->bridge)
            log("[HLSSegmentProducer] #371 seg-" + std::to_string(cur) +
                ".m4s cut deferred: the audio sample entry is built from a BRIDGED packet and the bridge has muxed "
                "none. Bridge: " +
                _in.audioConfig->bridge->statsSummary());
        else
            log("[HLSSegmentProducer] #371 seg-" + std::to_string(cur) +
                ".m4s cut deferred: audio sample entry needs a parsed packet and none has been muxed; scanning "
                "forward for a prime frame");
        return nullptr;
    }
    if (outcome.kind == Kind::failed) {
        if (!_in.isLive && _in.servesSegmentsProgressively)
            _in.cache->clearSegmentLocation(cur);
        log("[HLSSegmentProducer] seg-" + std::to_string(cur) + ".m4s cut FAILED; muxer is wedged, ending pump");
        return nullptr;
    }

    adopt(cur, outcome.path, outcome.bytesWritten);
    if (_in.isLive) {
        SoundRange sound;
        if (_currentMuxer->segmentSoundFirstPts() != kNoTimestamp) {
            const AVRational tb = _currentMuxer->muxerAudioTimeBase();
            const double s = tb.den >= 1 ? double(tb.num) / double(tb.den) : 0.0;
            sound = {true, double(_currentMuxer->segmentSoundFirstPts()) * s,
                     double(_currentMuxer->segmentSoundLastPts()) * s};
            _currentMuxer->resetSegmentSoundPts();
        }
        _liveSegmentSoundByIndex[cur] = sound;
        finalizeLiveSegmentRecord(cur, index, false);
    } else if (onSequentialSegmentFinalized) {
        if (auto it = _seqDurationAwaitingCapture.find(cur); it != _seqDurationAwaitingCapture.end()) {
            const double duration = it->second;
            _seqDurationAwaitingCapture.erase(it);
            reportSequentialSegment(cur, duration);
        } else {
            _seqCapturedAwaitingDuration.insert(cur);
        }
    }
    if (_currentMuxer->isWedged()) {
        log("[HLSSegmentProducer] muxer wedged after seg-" + std::to_string(cur) +
            " cut (next staging fd open failed), ending pump");
        return nullptr;
    }
    if (_in.isLive) {
        _currentMuxerSegmentIndex = index;
    } else {
        const int first = cur + 1;
        if (first < index) {
            _in.cache->recordFold(first, index);
            if (index - first > 64)
                log("[HLSSegmentProducer] #369 cut leap of " + std::to_string(index - first) +
                    " plan indices (discontinuity-scale; a timeline jump escaped the rebase)");
            log("[HLSSegmentProducer] #358 plan indices " + std::to_string(first) + "..." + std::to_string(index - 1) +
                " folded into seg-" + std::to_string(index) + " (no IRAP reached their boundary)");
        }
        _currentMuxerSegmentIndex = index;
        if (_in.servesSegmentsProgressively)
            _in.cache->recordSegmentLocation(index, _currentMuxer->currentStagingPath());
        const int target = index - _in.bufferAheadSegments;
        if (onSequentialSegmentFinalized && target >= 0 && _seqHighestAdvertisedIndex < target) {
            if (!_loggedSequentialParkSkip) {
                _loggedSequentialParkSkip = true;
                log("[HLSSegmentProducer] #369 backpressure park skipped: target=" + std::to_string(target) +
                    " is beyond the advertisable frontier=" + std::to_string(_seqHighestAdvertisedIndex) +
                    "; the frontier only advances while this pump runs");
            }
        } else if (!parkForBackpressure(target, index, "advance")) {
            return nullptr;
        }
    }
    if (stopRequested())
        return nullptr;
    return _currentMuxer.get();
}

bool HLSSegmentProducer::parkForBackpressure(int /*target*/, int /*head*/, const char* /*reason*/)
{
    // The consumer-driven holds (backpressure, prefetch disk budget, live headroom) and their
    // wedge verdict are not part of this producer yet: it runs ahead freely and only honours
    // a stop request here.
    return !stopRequested();
}

void HLSSegmentProducer::finalizeCurrentSegment()
{
    if (!_currentMuxer)
        return;
    const int n = _currentMuxerSegmentIndex;
    const std::optional<MP4SegmentMuxer::Finished> finished = _currentMuxer->finish();
    if (!finished) {
        if (!_in.isLive && _in.servesSegmentsProgressively)
            _in.cache->clearSegmentLocation(n);
        log("[HLSSegmentProducer] seg-" + std::to_string(n) + ".m4s final finalize failed; not adopted");
    } else {
        adopt(n, finished->path, finished->bytesWritten);
        if (_in.isLive) {
            finalizeLiveSegmentRecord(n, 0, true);
        } else if (onSequentialSegmentFinalized) {
            double duration = _in.targetSegmentDurationSeconds;
            if (auto it = _seqDurationAwaitingCapture.find(n); it != _seqDurationAwaitingCapture.end()) {
                duration = it->second;
                _seqDurationAwaitingCapture.erase(it);
            } else if (auto start = _vodSegmentStartByIndex.find(n);
                       start != _vodSegmentStartByIndex.end() && start->second < _lastMuxedItemAxisSeconds) {
                duration = _lastMuxedItemAxisSeconds - start->second;
            }
            reportSequentialSegment(n, duration);
        }
    }
    setCurrentMuxer(nullptr);
    _currentMuxerSegmentIndex = kNoSegment;
}

void HLSSegmentProducer::discardPartialSegment()
{
    if (!_currentMuxer)
        return;
    const int n = _currentMuxerSegmentIndex;
    if (!_in.isLive && _in.servesSegmentsProgressively)
        _in.cache->clearSegmentLocation(n);
    if (const std::optional<MP4SegmentMuxer::Finished> finished = _currentMuxer->finish()) {
        std::error_code ignored;
        std::filesystem::remove(finished->path, ignored);
        log("[HLSSegmentProducer] seg-" + std::to_string(n) + ".m4s partial at teardown (" +
            std::to_string(finished->bytesWritten) + " B) discarded, not adopted");
    }
    setCurrentMuxer(nullptr);
    _currentMuxerSegmentIndex = kNoSegment;
}

void HLSSegmentProducer::finalizeLiveSegmentRecord(int index, int nextIndex, bool final)
{
    auto startIt = _liveSegmentStartByIndex.find(index);
    if (startIt == _liveSegmentStartByIndex.end()) {
        _liveSegmentSoundByIndex.erase(index);
        log("[HLSSegmentProducer] live finalize: no recorded start for seg-" + std::to_string(index) +
            "; skipping append");
        return;
    }
    const double start = startIt->second;
    double duration = _in.targetSegmentDurationSeconds;
    if (!final)
        if (auto next = _liveSegmentStartByIndex.find(nextIndex);
            next != _liveSegmentStartByIndex.end() && next->second - start > 0)
            duration = next->second - start;
    bool discontinuous = false;
    if (auto it = _liveSegmentDiscontinuousByIndex.find(index); it != _liveSegmentDiscontinuousByIndex.end())
        discontinuous = it->second;
    std::optional<SoundRange> sound;
    if (auto it = _liveSegmentSoundByIndex.find(index); it != _liveSegmentSoundByIndex.end()) {
        sound = it->second;
        _liveSegmentSoundByIndex.erase(it);
    }
    _liveSegmentStartByIndex.erase(index);
    _liveSegmentDiscontinuousByIndex.erase(index);
    noteLiveSegmentFinalized();
    std::string line = "[HLSSegmentProducer] live seg-" + std::to_string(index) + " finalized: start=" + fixed(start) +
                       "s dur=" + fixed(duration) + "s";
    if (sound)
        line += sound->hasSound ? " sound=" + fixed(sound->first) + ".." + fixed(sound->last) + "s" : " sound=none";
    if (discontinuous)
        line += " [DISCONTINUITY]";
    log(line);
    if (sound && sound->hasSound && onLiveSegmentSound)
        onLiveSegmentSound(index, sound->first, sound->last);
    if (onLiveSegmentFinalized)
        onLiveSegmentFinalized(index, duration, start, discontinuous);
}

void HLSSegmentProducer::noteLiveSegmentFinalized()
{
    _lastLiveSegmentFinalizeAt = now();
}

void HLSSegmentProducer::noteSequentialDuration(int index, double duration)
{
    if (_seqCapturedAwaitingDuration.erase(index) > 0)
        reportSequentialSegment(index, duration);
    else
        _seqDurationAwaitingCapture[index] = duration;
}

void HLSSegmentProducer::reportSequentialSegment(int index, double duration)
{
    int next = _seqNextReportIndex.value_or(std::min(_in.baseIndex, index));
    _seqReadyReports[index] = duration;
    for (auto it = _seqReadyReports.find(next); it != _seqReadyReports.end(); it = _seqReadyReports.find(next)) {
        const double d = it->second;
        _seqReadyReports.erase(it);
        if (onSequentialSegmentFinalized)
            onSequentialSegmentFinalized(next, d);
        if (d > 0)
            _seqHighestAdvertisedIndex = next;
        next += 1;
    }
    _seqNextReportIndex = next;
}

} // namespace nimbra
