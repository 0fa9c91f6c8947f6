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

// The AudioSpecificConfig an ADTS stream implies: object type, sampling index, channels.
std::optional<std::vector<uint8_t>> audioSpecificConfig(const AVCodecParameters& p)
{
    static constexpr int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    int index = -1;
    for (int i = 0; i < 13; ++i)
        if (rates[i] == p.sample_rate)
            index = i;
    const int channels = p.ch_layout.nb_channels;
    if (index < 0 || channels < 1 || channels > 7)
        return std::nullopt;
    const int objectType = p.profile >= 0 ? p.profile + 1 : 2;
    return std::vector<uint8_t>{uint8_t(objectType << 3 | index >> 1), uint8_t((index & 1) << 7 | channels << 3)};
}

bool copiesAudio(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_OPUS:
        return true;
    default:
        return false;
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
            _initialProducerBaseIndex = SegmentPlanBuilder::segmentIndex(_segmentPlan, *_options.initialStartSeconds).value_or(0);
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
    const int32_t index = _demuxer->audioStreamIndex();
    AVStream* stream = index >= 0 ? _demuxer->stream(index) : nullptr;
    if (!stream) {
        log("[HLSVideoEngine] audio: none in the source; video only");
        return;
    }
    const AVCodecParameters& p = *stream->codecpar;
    if (!copiesAudio(p.codec_id)) {
        log(std::string("[HLSVideoEngine] audio: ") + avcodec_get_name(p.codec_id) +
            " cannot be carried as a stream copy; video only");
        return;
    }
    auto copy = OwnedCodecParameters::copying(&p);
    if (!copy)
        throw HLSVideoEngineError::openFailed("audio codecpar copy failed");
    HLSSegmentProducer::AudioConfig audio;
    if (p.codec_id == AV_CODEC_ID_AAC && p.extradata_size == 0) {
        // ADTS framing (transport streams): headers are stripped and the sample entry gets the
        // AudioSpecificConfig the headers imply.
        const auto config = audioSpecificConfig(p);
        if (!config) {
            log("[HLSVideoEngine] audio: ADTS AAC without a usable configuration; video only");
            return;
        }
        copy->ptr->extradata = static_cast<uint8_t*>(av_mallocz(config->size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!copy->ptr->extradata)
            throw HLSVideoEngineError::openFailed("audio codecpar copy failed");
        std::copy(config->begin(), config->end(), copy->ptr->extradata);
        copy->ptr->extradata_size = int(config->size());
        audio.stripAacAdts = true;
    }
    audio.codecpar = copy->ptr;
    audio.timeBase = stream->time_base;
    audio.inputTimeBase = stream->time_base;
    audio.sourceTimeBase = stream->time_base;
    audio.sourceStreamIndex = index;
    if (const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0);
        language && std::string(language->value) != "und")
        audio.language = language->value;
    _audioLanguage = audio.language;
    if (p.ch_layout.nb_channels > 0)
        _audioChannelCount = p.ch_layout.nb_channels;
    if (const auto codec = audioCodecString(p))
        _codecsString += "," + *codec;
    _audioFallbackDurationPts = HLSVideoEngineUtilities::audioFrameTicks(
        p.sample_rate, stream->time_base, HLSVideoEngineUtilities::audioFrameSamples(p));
    log(std::string("[HLSVideoEngine] audio: stream #") + std::to_string(index) + " " + avcodec_get_name(p.codec_id) +
        " stream-copy" + (audio.stripAacAdts ? " (ADTS stripped)" : ""));
    std::lock_guard guard(_restartLock);
    _ownedCodecParams.push_back(copy);
    _savedAudioConfig = audio;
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
    config.lastRestartIndex = _initialProducerBaseIndex;
    config.restartHandler = [weak](int index) {
        if (auto engine = weak.lock())
            engine->restartProducer(index);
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
