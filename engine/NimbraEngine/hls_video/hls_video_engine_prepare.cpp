// The preparation of a loopback session: source, video admission, segment plan, disk budget,
// audio carriage, first producer, provider and server.
#include "hls_video/hls_video_engine.h"

#include "bitstream/codec_route.h"
#include "bitstream/codec_strings.h"
#include "bitstream/coded_side_data.h"
#include "bitstream/video_config_record.h"
#include "diagnostics/engine_log.h"
#include "hls_server/hls_local_server.h"
#include "hls_video/engine_utilities.h"
#include "hls_video/hls_video_engine_error.h"
#include "hls_video/video_stream_checks.h"
#include "segment_cache/segment_cache.h"
#include "segment_cache/video_segment_provider.h"
#include "http1/language_code.h"
#include "source/avio_reader_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace nimbra {

namespace {

using HLSVideoEngineUtilities::fixed;

// The CODECS entry of an audio stream that is copied into the segments; none for codecs that
// need the transcoding bridge.
std::optional<std::string> audioCodecCompat(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_AAC:
        return "mp4a.40.2";
    case AV_CODEC_ID_AC3:
        return "ac-3";
    case AV_CODEC_ID_EAC3:
        return "ec-3";
    case AV_CODEC_ID_FLAC:
        return "fLaC";
    case AV_CODEC_ID_ALAC:
        return "alac";
    default:
        return std::nullopt;
    }
}

// Codecs the routing table sends to the transcoding bridge.
bool bridgedCodec(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_MP3: case AV_CODEC_ID_OPUS: case AV_CODEC_ID_TRUEHD: case AV_CODEC_ID_DTS:
    case AV_CODEC_ID_VORBIS: case AV_CODEC_ID_MP2: case AV_CODEC_ID_AAC_LATM: case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2: case AV_CODEC_ID_WMAPRO: case AV_CODEC_ID_NELLYMOSER: case AV_CODEC_ID_ADPCM_SWF:
    case AV_CODEC_ID_SPEEX: case AV_CODEC_ID_RA_144: case AV_CODEC_ID_RA_288: case AV_CODEC_ID_COOK:
    case AV_CODEC_ID_AMR_NB: case AV_CODEC_ID_AMR_WB:
        return true;
    default:
        return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT; // PCM
    }
}

} // namespace

void HLSVideoEngine::log(const std::string& line) { EngineLog::log(line, EngineLog::Category::session); }

void HLSVideoEngine::prepare()
{
    if (_demuxer)
        throw HLSVideoEngineError::alreadyStarted();
    openDemuxer();
    admitVideo();
    std::map<int64_t, int64_t> byteMap;
    buildPlan(byteMap);
    configureVideo();
    // The scans moved the demuxer: back to the start for the producer.
    _demuxer->seek(0);
    claimCacheBudget();
    finishPlan(byteMap);
    if (_options.initialStartSeconds && *_options.initialStartSeconds > 0) {
        if (_options.sequentialOrigin) {
            log("[HLSVideoEngine] sequential origin ignores startPosition=" + fixed("%.2f", *_options.initialStartSeconds) +
                "s: only byte 0 is addressable, producing from the beginning");
        } else {
            _initialProducerBaseIndex = segmentIndex(*_options.initialStartSeconds);
            log("[HLSVideoEngine] initial producer anchored at idx=" + std::to_string(_initialProducerBaseIndex) +
                " (startPosition=" + fixed("%.2f", *_options.initialStartSeconds) + "s)");
        }
    }
    _videoFallbackDurationPts = HLSVideoEngineUtilities::videoFrameTicks(_frameRateRational, _videoTimeBase);
    configureAudio();
    startServing();
}

void HLSVideoEngine::openDemuxer()
{
    std::shared_ptr<Demuxer> demuxer;
    {
        std::lock_guard guard(_restartLock);
        demuxer = std::move(_preopenedDemuxer);
    }
    if (!demuxer) {
        demuxer = std::make_shared<Demuxer>();
        DemuxerOpenProfile profile = _options.openProfile;
        try {
            demuxer->openURL(_options.sourceURL, _options.requestHeaders, profile, false);
        } catch (const AVIOReaderError& error) {
            using Case = AVIOReaderError::Case;
            const Case c = error.errorCase();
            if (c == Case::httpStatus || c == Case::transportSecurityFailed || c == Case::hlsPlaylistOnRawLivePath ||
                c == Case::hlsPlaylistOnVODPath)
                throw;
            throw HLSVideoEngineError::openFailed(error.what());
        } catch (const std::exception& error) {
            throw HLSVideoEngineError::openFailed(error.what());
        }
    }
    std::lock_guard guard(_restartLock);
    _demuxer = demuxer;
}

void HLSVideoEngine::admitVideo()
{
    const int32_t index = _demuxer->videoStreamIndex();
    AVStream* stream = index >= 0 ? _demuxer->stream(index) : nullptr;
    if (!stream)
        throw HLSVideoEngineError::noVideoStream();
    const AVCodecParameters* p = stream->codecpar;
    log("[HLSVideoEngine] video stream #" + std::to_string(index) + ": codec=" + avcodec_get_name(p->codec_id) + " " +
        std::to_string(p->width) + "x" + std::to_string(p->height) + " tb=" + std::to_string(stream->time_base.num) +
        "/" + std::to_string(stream->time_base.den) + " extradata=" + std::to_string(p->extradata_size) + "B");
    if (p->codec_id != AV_CODEC_ID_H264 && p->codec_id != AV_CODEC_ID_HEVC)
        throw HLSVideoEngineError::unsupportedCodec(uint32_t(p->codec_id));
    _videoStreamIndex = index;
    _videoTimeBase = stream->time_base;
    _sourceVideoTbSeconds = stream->time_base.den > 0 ? double(stream->time_base.num) / stream->time_base.den : 0;
    _durationSeconds = _demuxer->durationSeconds();
    _planKeyframeAdvanceTicks = 0;
}

void HLSVideoEngine::buildPlan(std::map<int64_t, int64_t>& byteMap)
{
    using namespace SegmentPlanBuilder;
    if (!(_durationSeconds > 0))
        throw HLSVideoEngineError::zeroDuration();
    _sourceBitrate = _demuxer->estimatedBitRate();
    _demuxer->compositionRepairSession();
    _demuxer->beginIndexPass();
    if (_demuxer->timeSeekableReader()) {
        EngineLog::log("[HLSVideoEngine] cue prewarm: skipped for a segmented source (no index to load, every "
                       "reposition refetches a segment)");
    } else if (_demuxer->providerIsSeekable() && !_options.sequentialOrigin) {
        const double target = _durationSeconds / 2;
        const auto started = std::chrono::steady_clock::now();
        const bool landed = _demuxer->seekStream(-1, target, 10);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        EngineLog::log(landed ? "[HLSVideoEngine] cue prewarm: seek to " + fixed("%.1f", target) + "s took " +
                                    fixed("%.1f", ms) + "ms"
                              : "[HLSVideoEngine] cue prewarm: capped at " + fixed("%.1f", ms) +
                                    "ms (no usable Cues index, index points past EOF or is absent); building plan from "
                                    "whatever keyframes were scanned");
    } else {
        EngineLog::log("[HLSVideoEngine] cue prewarm: skipped for a forward-only source (the seek would be a linear "
                       "read, and the prefix it consumes is the producer's only pass)");
    }
    _demuxer->endIndexPass();

    const auto entries = _demuxer->keyframeIndex(_videoStreamIndex);
    std::vector<int64_t> keyframes;
    for (const auto& [pts, position] : entries)
        keyframes.push_back(pts);
    const bool usable = indexIsUsable(keyframes, _videoTimeBase, _durationSeconds, 30, 4, 60);
    const AVStream* stream = _demuxer->stream(_videoStreamIndex);
    int64_t anchor = 0;
    if (!keyframes.empty())
        anchor = *std::min_element(keyframes.begin(), keyframes.end());
    else if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0)
        anchor = stream->start_time;

    if (keyframes.size() >= 2 && usable) {
        _segmentPlan = keyframeAlignedPlan(keyframes, _videoTimeBase, _durationSeconds);
        _planBoundariesClaimRandomAccess = true;
        for (const auto& [pts, position] : entries)
            byteMap[pts] = position;
        _planBoundaryAxis = planBoundaryAxisForContainer(_demuxer->formatName());
        _planKeyframeAdvanceTicks = _demuxer->compositionRepairDecodeLead();
        _indexKeyframes = keyframes;
        _firstKeyframePts = anchor;
        const AVFormatContext* context = _demuxer->formatContext();
        EngineLog::log("[HLSVideoEngine] segment plan: keyframe-aligned, " + std::to_string(keyframes.size()) +
                       " IRAPs → " + std::to_string(_segmentPlan.size()) + " segments [firstKeyframePts=" +
                       std::to_string(anchor) + " (" + fixed("%.3f", anchor * _sourceVideoTbSeconds) +
                       "s) videoStream.start_time=" + std::to_string(stream->start_time) + " format.start_time=" +
                       std::to_string(context ? context->start_time : 0) + "us plan[0].startSeconds=" +
                       fixed("%.3f", _segmentPlan.empty() ? 0 : _segmentPlan[0].startSeconds) + "]");
        return;
    }
    IRAPSpacingResult spacing;
    std::string spacingText = "spacing scan skipped (sequential origin: the scan would consume the non-replayable prefix)";
    if (!_options.sequentialOrigin) {
        spacing = measureIRAPSpacing(*_demuxer, _videoStreamIndex, _videoTimeBase, anchor * _sourceVideoTbSeconds);
        spacingText = spacingReason(spacing);
    }
    const double stride = _options.sequentialOrigin ? targetSeconds : strideForSpacing(spacing);
    _segmentPlan = uniformStridePlan(_videoTimeBase, anchor, _durationSeconds, stride);
    _firstKeyframePts = anchor;
    EngineLog::log("[HLSVideoEngine] segment plan: uniform stride fallback (" + indexUnusableReason(keyframes, _videoTimeBase) +
                   ", anchorPts=" + std::to_string(anchor) + ", " + spacingText + " → stride=" + fixed("%.3f", stride) +
                   "s, " + std::to_string(_segmentPlan.size()) + " segments)");
}

void HLSVideoEngine::configureVideo()
{
    using namespace VideoStreamChecks;
    AVStream* stream = _demuxer->stream(_videoStreamIndex);
    const AVCodecParameters& p = *stream->codecpar;
    const auto sideData = codedSideDataOf(stream);
    CodecRoute route;
    try {
        route = codecRoute(p, sideData, CodecRouteInputs{});
    } catch (const UnsupportedDVProfile& refused) {
        throw HLSVideoEngineError::unsupportedDVProfile(refused.profile, refused.compatID);
    }
    if (const auto record = dolbyVisionRecord(sideData)) {
        const int profile = (*record)[2];
        const int compatibility = (*record)[7];
        _yieldsStills = !(profile == 5 || (profile == 10 && compatibility == 0));
    }
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    _frameRateRational = rate;
    if (rate.num > 0 && rate.den > 0)
        _frameRate = av_q2d(rate);
    _resolution = {p.width, p.height};

    VideoFramingDecision framing = resolveVideoConfigRecordFraming(*_demuxer, _videoStreamIndex, p, false);
    if (p.codec_id == AV_CODEC_ID_H264 && framing.nalFramingOverride &&
        framing.nalFramingOverride->kind == VideoNALFraming::Kind::annexB && !framing.extradataOverride) {
        // The muxer takes H.264 on start codes only with a record and its own sample conversion.
        framing.extradataOverride = VideoConfigRecord::recordFromAnnexB(
            std::span<const uint8_t>(p.extradata, size_t(p.extradata_size)), p.codec_id, p.width, p.height);
        framing.convertsAnnexBSamples = framing.extradataOverride.has_value();
    }
    const bool multilayer = (stream->disposition & (1 << 21)) != 0;
    const auto declared = StereoVideoSignal::stereo3DSideData(sideData);
    const auto [stereo, stereoText] =
        StereoVideoSignal::decide(StereoPresentation::automatic, p.codec_id, multilayer, declared, false);
    if (!framing.extradataOverride && p.codec_id == AV_CODEC_ID_HEVC && p.extradata_size > 0) {
        const int before = p.extradata_size;
        if (VideoConfigRecord::completeFromInBandParameterSets(*_demuxer, _videoStreamIndex, 16 << 20)) {
            log("[HLSVideoEngine] rebuilt hvcC with in-band parameter sets: " + std::to_string(before) + " B → " +
                std::to_string(stream->codecpar->extradata_size) + " B");
        } else {
            std::set<int> keep;
            if (stereo && stereo->kind == StereoVideoSignal::Kind::multiview)
                keep.insert(176);
            if (auto canonical = canonicalizeHVCC(std::span<const uint8_t>(p.extradata, size_t(before)), keep)) {
                log("[HLSVideoEngine] #187 canonicalised hvcC to its parameter-set arrays: " + std::to_string(before) +
                    " B → " + std::to_string(canonical->size()) + " B");
                framing.extradataOverride = std::move(canonical);
            }
        }
    }

    auto copy = OwnedCodecParameters::copying(stream->codecpar);
    if (!copy)
        throw HLSVideoEngineError::openFailed("codecpar copy failed");
    HLSSegmentProducer::StreamConfig config;
    if (route.codecTagOverride && *route.codecTagOverride == "dvh1")
        config.colorOverride = MP4SegmentMuxer::ColorOverride{9, 16, 9, p.color_range == 0 ? 1 : int32_t(p.color_range)};
    const AVRational sar = sanitizedSampleAspectRatio(p.sample_aspect_ratio, stream->sample_aspect_ratio, p.width, p.height);
    copy->ptr->sample_aspect_ratio = sar;
    if (sar.num > 0)
        log("[HLSVideoEngine] SAR " + std::to_string(sar.num) + ":" + std::to_string(sar.den) + " on " +
            std::to_string(p.width) + "x" + std::to_string(p.height) + " into the fMP4 sample entry (bitstream=" +
            std::to_string(p.sample_aspect_ratio.num) + ":" + std::to_string(p.sample_aspect_ratio.den) + " container=" +
            std::to_string(stream->sample_aspect_ratio.num) + ":" + std::to_string(stream->sample_aspect_ratio.den) + ")");
    if (stereo || declared || multilayer)
        log("[HLSVideoEngine] stereo: " + stereoText);
    config.codecpar = copy->ptr;
    config.timeBase = stream->time_base;
    config.codecTagOverride = route.codecTagOverride;
    config.doviConfig = route.doviConfig;
    config.codedSideData = sideData;
    config.extradataOverride = framing.extradataOverride;
    config.convertsAnnexBSamples = framing.convertsAnnexBSamples;
    if (config.convertsAnnexBSamples && !config.codecTagOverride)
        config.codecTagOverride = p.codec_id == AV_CODEC_ID_HEVC ? "hvc1" : "avc1";
    config.nalFramingLatch = std::make_shared<NALFramingLatch>(
        framing.nalFramingOverride && framing.nalFramingOverride->kind == VideoNALFraming::Kind::lengthPrefixed);
    config.stereo = stereo;
    const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    config.frameGrid = frameGrid(stream->time_base, rate, origin);
    if (config.frameGrid)
        log("[HLSVideoEngine] #886 source time base " + std::to_string(stream->time_base.num) + "/" +
            std::to_string(stream->time_base.den) + " is coarser than the frame: video written on a 1/" +
            std::to_string(config.frameGrid->outputTimeBase.den) + " grid, " + std::to_string(config.frameGrid->frameTicks) +
            " ticks per frame from origin " + std::to_string(origin));
    _videoRange = route.videoRange;
    _codecsString = route.primaryCodecs;
    _supplementalCodecs = route.supplementalCodecs;
    std::lock_guard guard(_restartLock);
    _ownedCodecParams.push_back(copy);
    _savedVideoConfig = config;
}

void HLSVideoEngine::finishPlan(const std::map<int64_t, int64_t>& byteMap)
{
    using namespace SegmentPlanBuilder;
    SegmentPlan merged = mergingShortSegments(_segmentPlan, 1.0);
    std::vector<int64_t> starts;
    for (const auto& segment : merged)
        starts.push_back(segment.startPts);
    std::vector<int64_t> keys;
    for (const auto& [pts, position] : byteMap)
        keys.push_back(pts);
    _planKeyframeReachTicks = keyframeReachTicks(_planKeyframeAdvanceTicks, keys, starts);
    {
        std::lock_guard guard(_restartLock);
        _segmentPlan = merged;
    }
    if (!byteMap.empty()) {
        _sourcePeakBitrate = peakSegmentBitrate(merged, byteMap);
        log(_sourcePeakBitrate ? "[HLSVideoEngine] peak segment bitrate: " + std::to_string(*_sourcePeakBitrate) +
                                     " bps (source average " + std::to_string(_sourceBitrate) + " bps)"
                               : "[HLSVideoEngine] peak segment bitrate: not measurable from the index byte positions");
    }
}

void HLSVideoEngine::claimCacheBudget()
{
    std::optional<int64_t> capacity;
    if (_options.volumeCapacity) {
        capacity = _options.volumeCapacity();
    } else {
        std::error_code error;
        const auto space = std::filesystem::space(std::filesystem::temp_directory_path(error), error);
        if (!error)
            capacity = int64_t(space.available);
    }
    const bool uncapped = _forwardWindowSegments >= 151;
    HLSVideoEngineUtilities::CacheBudget budget;
    auto claim = _ledger->claim(capacity, [&](std::optional<int64_t> remaining) {
        budget = HLSVideoEngineUtilities::sessionCacheBudget(remaining.value_or(0), !remaining, uncapped, false,
                                                             _options.requestedSessionCacheBudgetBytes);
        return std::max<int64_t>(0, budget.grantedBytes);
    });
    SegmentCache::Config config;
    config.forwardWindow = _forwardWindowSegments;
    config.backwardWindow = 20;
    config.retentionBudgetBytes = claim->bytes;
    config.rootDirectory = _options.cacheRootDirectory;
    config.sessionName = HLSVideoEngineUtilities::makeSessionName();
    auto cache = SegmentCache::create(config);
    std::weak_ptr<SegmentCache> weakCache = cache;
    claim->update([weakCache] {
        auto held = weakCache.lock();
        return held ? held->totalBytes() : int64_t(0);
    });
    const int64_t granted = claim->bytes;
    {
        std::lock_guard guard(_restartLock);
        _retentionBudgetBytes = granted;
        _sessionCacheBaseEffectiveBytes = budget.baseEffectiveBudgetBytes;
        _sessionCacheVolumeSafetyLimitBytes = budget.volumeSafetyLimitBytes;
        _retentionClaim = std::move(claim);
        _cache = cache;
    }
    if (_options.onSessionCacheStatusChanged)
        _options.onSessionCacheStatusChanged(sessionCacheStatus());
    log("[HLSVideoEngine] session cache budget: " + HLSVideoEngineUtilities::mebibytes(granted) + " (volume safety limit " +
        HLSVideoEngineUtilities::mebibytes(budget.volumeSafetyLimitBytes) + ", forward window " +
        std::to_string(_forwardWindowSegments) + " segments)");
}

void HLSVideoEngine::configureAudio()
{
    const int32_t automatic = _demuxer->audioStreamIndex();
    int32_t index = automatic;
    if (const auto wanted = _options.audioSourceStreamIndexOverride) {
        AVStream* candidate = *wanted >= 0 ? _demuxer->stream(*wanted) : nullptr;
        if (candidate && candidate->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            index = *wanted;
            log("[HLSVideoEngine] audio: override accepted, sourceStreamIndex=" + std::to_string(*wanted) +
                " (auto would have picked " + std::to_string(automatic) + ")");
        } else {
            log("[HLSVideoEngine] audio: override sourceStreamIndex=" + std::to_string(*wanted) +
                " invalid (not an audio stream), falling back to auto=" + std::to_string(automatic));
        }
    }
    AVStream* stream = index >= 0 ? _demuxer->stream(index) : nullptr;
    if (!stream) {
        log("[HLSVideoEngine] audio: none in the source; video only");
        return;
    }
    AVCodecParameters& p = *stream->codecpar;
    std::optional<std::string> language;
    for (const auto& track : _demuxer->audioTracks())
        if (track.id == index) {
            language = normalizedAlpha3LanguageCode(track.language);
            break;
        }
    const auto compat = audioCodecCompat(p.codec_id);
    if (p.codec_id == AV_CODEC_ID_AAC && p.extradata_size < 1 &&
        (p.profile == 4 || p.profile == 28 || p.frame_size == 2048)) {
        log("[HLSVideoEngine] audio: HE-AAC (profile=" + std::to_string(p.profile) + " frameSize=" +
            std::to_string(p.frame_size) + "), ADTS stream-copy would mis-signal SBR, bridging instead");
        return noAudioBridge(avcodec_get_name(p.codec_id));
    }
    if (!compat) {
        const bool known = bridgedCodec(p.codec_id);
        if (known)
            log(std::string("[HLSVideoEngine] audio: codec=") + avcodec_get_name(p.codec_id) +
                " (bridge required), decoding + FLAC re-encode");
        else
            log("[HLSVideoEngine] audio: codec id=" + std::to_string(int(p.codec_id)) +
                " is not in the routing table, no stream-copy decision to make; the bridge cascade decides whether it plays");
        return noAudioBridge(avcodec_get_name(p.codec_id));
    }
    if (p.codec_id == AV_CODEC_ID_FLAC && p.extradata_size >= 34) {
        const auto sizes = HLSVideoEngineUtilities::streamInfoBlockSizes(p.extradata, size_t(p.extradata_size));
        const int effective = sizes->first < 16 && sizes->second >= 16 ? sizes->second : sizes->first;
        if (effective < 192) {
            log("[HLSVideoEngine] audio: FLAC STREAMINFO min_blocksize=" + std::to_string(sizes->first) +
                " max_blocksize=" + std::to_string(sizes->second) +
                " is below CoreMedia's floor of 192, bridging instead of stream-copy");
            return noAudioBridge("flac");
        }
    }
    HLSSegmentProducer::AudioConfig audio;
    if (HLSVideoEngineUtilities::synthesizeAACAudioSpecificConfig(p)) {
        audio.stripAacAdts = true;
        log("[HLSVideoEngine] audio: AAC/ADTS from TS, synthesised ASC + stripping ADTS for fMP4 stream-copy (no FLAC bridge)");
    }
    auto copy = OwnedCodecParameters::copying(&p);
    if (!copy)
        throw HLSVideoEngineError::openFailed("audio codecpar copy failed");
    audio.codecpar = copy->ptr;
    audio.timeBase = stream->time_base;
    audio.inputTimeBase = stream->time_base;
    audio.sourceTimeBase = stream->time_base;
    audio.sourceStreamIndex = index;
    audio.language = language;
    _audioFallbackDurationPts = HLSVideoEngineUtilities::audioFrameTicks(
        p.sample_rate, stream->time_base, HLSVideoEngineUtilities::audioFrameSamples(p));
    _audioIsAtmosStreamCopy = p.codec_id == AV_CODEC_ID_EAC3 && p.profile == 30;
    log("[HLSVideoEngine] audio: codec=" + std::string(avcodec_get_name(p.codec_id)) + " → stream-copy as `" + *compat +
        "` " + (_audioIsAtmosStreamCopy ? "[JOC=Atmos] " : "") + "(fallback duration=" +
        std::to_string(_audioFallbackDurationPts) + " in audioTb " + std::to_string(stream->time_base.num) + "/" +
        std::to_string(stream->time_base.den) + ")");
    _audioLanguage = language;
    if (p.ch_layout.nb_channels > 0)
        _audioChannelCount = p.ch_layout.nb_channels;
    _codecsString += "," + *compat;
    std::lock_guard guard(_restartLock);
    _ownedCodecParams.push_back(copy);
    _savedAudioConfig = audio;
}

void HLSVideoEngine::noAudioBridge(const std::string& codec)
{
    // The transcoding bridge is not part of this engine: the cascade ends with video only.
    log("[HLSVideoEngine] audio: no transcoding bridge for " + codec + "; serving video only");
}

void HLSVideoEngine::startServing()
{
    auto producer = makeProducer(_initialProducerBaseIndex);
    {
        std::lock_guard guard(_restartLock);
        installProducer(producer);
    }
    std::weak_ptr<HLSVideoEngine> weak = weak_from_this();
    VideoSegmentProvider::Config config;
    config.cache = _cache;
    for (const auto& segment : _segmentPlan)
        config.segments.push_back({segment.startSeconds, segment.durationSeconds, segment.discontinuous});
    config.servesSegmentsProgressively = _options.servesSegmentsProgressively;
    config.codecsString = _codecsString;
    config.supplementalCodecsString = _supplementalCodecs;
    config.resolution = _resolution;
    config.videoRange = _videoRange;
    config.frameRate = _frameRate;
    config.sourceBitrate = _sourceBitrate;
    config.sourcePeakBitrate = _sourcePeakBitrate;
    config.audioLanguage = _audioLanguage;
    config.audioChannelCount = _audioChannelCount;
    config.audioIsAtmosStreamCopy = _audioIsAtmosStreamCopy;
    config.lastRestartIndex = _initialProducerBaseIndex;
    config.restartHandler = [weak](int index) {
        if (auto engine = weak.lock())
            engine->restartProducer(index, false);
    };
    config.segmentPlacedHandler = [weak](int index) {
        if (auto engine = weak.lock())
            engine->composePlacement(index);
    };
    config.segmentServedHandler = [weak](int index, bool delivered) {
        if (auto engine = weak.lock())
            engine->recordSegmentDelivery(index, delivered);
    };
    config.currentShiftSeconds = [weak] {
        auto engine = weak.lock();
        return engine ? engine->playlistShiftSeconds() : 0.0;
    };
    config.unrecoverableGapHandler = [weak](int) {
        if (auto engine = weak.lock())
            engine->surfaceSourceFailure(-5, "Source segment could not be produced", "vodSourceFailed");
    };
    config.restartActivity = [weak] {
        auto engine = weak.lock();
        if (!engine)
            return false;
        std::lock_guard guard(engine->_restartLock);
        return engine->_restartInFlight;
    };
    config.activeProducerBase = [weak]() -> std::optional<int> {
        auto engine = weak.lock();
        if (!engine)
            return std::nullopt;
        std::lock_guard guard(engine->_restartLock);
        return engine->_producer ? std::optional<int>(engine->_producer->baseIndex()) : std::nullopt;
    };
    config.producerFinished = [weak] {
        auto engine = weak.lock();
        if (!engine)
            return true;
        std::lock_guard guard(engine->_restartLock);
        return !engine->_producer || engine->_producer->didFinish();
    };
    auto provider = VideoSegmentProvider::create(config);
    {
        std::lock_guard guard(_restartLock);
        _provider = provider;
    }
    log("[HLSVideoEngine] prepared: codec=" + _codecsString +
        (_supplementalCodecs ? " supplemental=" + *_supplementalCodecs : std::string()) + " segments=" +
        std::to_string(_segmentPlan.size()) + " duration=" + fixed("%.3f", _durationSeconds) + "s bitrate=" +
        std::to_string(_sourcePeakBitrate.value_or(_sourceBitrate)) + " bps (source average " +
        std::to_string(_sourceBitrate) + " bps)");
    HLSLocalServer::Configuration serverConfig;
    serverConfig.provider = provider;
    auto server = HLSLocalServer::create(serverConfig);
    server->start();
    {
        std::lock_guard guard(_restartLock);
        _server = server;
    }
    positionDemuxerForInitialProducer();
    producer->startPump();
    _preparedServe = true;
}

void HLSVideoEngine::positionDemuxerForInitialProducer()
{
    const int index = _initialProducerBaseIndex;
    if (index <= 0 || index >= int(_segmentPlan.size()))
        return;
    const int64_t pts = _segmentPlan[size_t(index)].startPts;
    if (_demuxer->seekForward(_videoStreamIndex, pts))
        return;
    _demuxer->seek(double(pts) * _videoTimeBase.num / _videoTimeBase.den);
}

} // namespace nimbra
