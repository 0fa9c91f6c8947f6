#include "demux/demuxer.h"

#include "dash/dash_source_opener.h"
#include "dash/dash_virtual_mp4_reader.h"
#include "demux/custom_io_reader_bridge.h"
#include "demux/file_io_reader.h"
#include "demux/network_source_provider.h"
#include "diagnostics/engine_log.h"
#include "diagnostics/packet_census.h"
#include "source/avio_reader_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>

namespace nimbra {

namespace {

void log(const std::string& line) { EngineLog::log(line, EngineLog::Category::demux); }

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string schemeOf(const std::string& url)
{
    const auto marker = url.find("://");
    if (marker == std::string::npos)
        return std::string();
    return lowercased(url.substr(0, marker));
}

// The lower-cased extension of the URL's last path segment (query and fragment cut off).
std::string pathExtensionOf(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    if (const auto marker = path.find("://"); marker != std::string::npos) {
        const auto slash = path.find('/', marker + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    const std::string last = path.substr(path.rfind('/') + 1);
    const auto dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : lowercased(last.substr(dot + 1));
}

} // namespace

void CensusPacketDeleter::operator()(AVPacket* packet) const { PacketCensus::releasePacket(packet); }

int DemuxInterrupt::shouldInterrupt(void* opaque)
{
    if (!opaque)
        return 0;
    auto* interrupt = static_cast<DemuxInterrupt*>(opaque);
    if (interrupt->closeRequested())
        return 1;
    if (auto control = interrupt->probeControl) {
        try {
            control->checkpoint();
        } catch (...) {
            return 1; // the failure stays recorded in the control, where the read picks it up
        }
    }
    if (AVIOContext* pb = interrupt->pb.load()) {
        if (pb->bytes_read >= interrupt->ceiling.load()) {
            interrupt->inputCeilingHit = true;
            return 1;
        }
    }
    return 0;
}

Demuxer::Demuxer() : _interrupt(std::make_unique<DemuxInterrupt>()) {}

Demuxer::~Demuxer() { close(); }

std::shared_ptr<AVIOProvider> Demuxer::provider() const
{
    std::lock_guard lock(_providerLock);
    return _avioProvider;
}

int64_t Demuxer::bytesFetched() const
{
    const auto current = provider();
    return current ? current->cumulativeBytesFetched() : 0;
}

std::optional<int> Demuxer::openTransportFailureCode() const
{
    std::lock_guard lock(_providerLock);
    return _openTransportFailureCode;
}

std::map<DemuxerOpenStage, EngineClock::TimePoint> Demuxer::openStageTimes() const
{
    std::lock_guard lock(_providerLock);
    return _openStageTimes;
}

void Demuxer::recordStage(DemuxerOpenStage stage)
{
    {
        std::lock_guard lock(_providerLock);
        _openStageTimes[stage] = EngineClock::shared()->now();
    }
    if (onOpenProgress)
        onOpenProgress(stage);
    if (stage == DemuxerOpenStage::streamsProbed)
        writeTimings(std::nullopt);
}

void Demuxer::writeTimings(const std::optional<std::string>& suffix)
{
    if (_openProfile.readerLabel == "extract" || _openProfile.skipStreamInfo || !_openStartedAt)
        return;
    const EngineClock::TimePoint s = *_openStartedAt;
    _openStartedAt.reset();
    std::map<DemuxerOpenStage, EngineClock::TimePoint> times = openStageTimes();
    auto at = [&](DemuxerOpenStage stage) -> std::optional<EngineClock::TimePoint> {
        auto it = times.find(stage);
        if (it == times.end())
            return std::nullopt;
        return it->second;
    };
    auto t0 = at(DemuxerOpenStage::sourceOpened);
    auto t1 = at(DemuxerOpenStage::containerOpened);
    auto t2 = at(DemuxerOpenStage::streamsProbed);
    if (!t2 && suffix)
        t2 = EngineClock::shared()->now();
    auto elapsed = [](std::optional<EngineClock::TimePoint> a, std::optional<EngineClock::TimePoint> b) -> std::string {
        if (!a || !b || *b < *a)
            return "-";
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*b - *a).count()) + "ms";
    };
    const int streams = _formatContext ? static_cast<int>(_formatContext->nb_streams) : 0;
    std::string line = "[Demuxer] open timings (" + _openProfile.readerLabel + "): connect " + elapsed(s, t0)
                       + ", open_input " + elapsed(t0, t1) + ", find_stream_info " + elapsed(t1, t2) + ", total "
                       + elapsed(s, t2) + "; " + std::to_string(streams) + " stream(s), probesize "
                       + std::to_string(_openProfile.probesize / 1048576) + " MiB, analyzeduration "
                       + std::to_string(_openProfile.maxAnalyzeDuration / 1000000) + " s";
    if (suffix)
        line += "; " + *suffix;
    log(line);
}

void Demuxer::beginOpen(const DemuxerOpenProfile& profile)
{
    {
        std::lock_guard lock(_closeRequestLock);
        if (_closeRequested)
            throw DemuxerError::openFailed(-1);
    }
    _openProfile = profile;
    _openStartedAt = EngineClock::shared()->now();
    std::lock_guard lock(_providerLock);
    _openStageTimes.clear();
}

void Demuxer::openURL(const std::string& url, const Headers& headers, const DemuxerOpenProfile& profile, bool isLive,
                      std::optional<int> discTitle)
{
    beginOpen(profile);
    const std::string scheme = schemeOf(url);
    if (scheme == "http" || scheme == "https") {
        openSource(url, headers, isLive, discTitle);
        return;
    }
    // Local files (and every other scheme) are opened by FFmpeg itself. Disc structures behind
    // a local file are the disc layer's to recognise once it exists.
    openFFmpegURL(scheme == "file" ? filePathFromURL(url) : url);
}

void Demuxer::openReader(std::shared_ptr<IOReader> reader, const std::optional<std::string>& formatName,
                         const DemuxerOpenProfile& profile, bool isLive, std::optional<int>, const std::string&)
{
    beginOpen(profile);
    const AVInputFormat* format = formatName ? av_find_input_format(formatName->c_str()) : nullptr;
    open(std::make_shared<CustomIOReaderBridge>(std::move(reader), isLive), format, isLive);
}

void Demuxer::openSource(const std::string& url, const Headers& headers, bool isLive, std::optional<int>)
{
    // A live address always goes to the network provider; a DASH manifest (known by its
    // extension, or found by the network provider in the body) is opened as one virtual MP4.
    // Remote disc images have no byte source of their own here yet.
    if (!isLive && pathExtensionOf(url) == "mpd") {
        openDASH(url, headers);
        return;
    }
    NetworkSourceRequest request;
    request.url = url;
    request.headers = headers;
    request.isLive = isLive;
    request.routesDiscMediaType = false;
    request.profile = _openProfile;
    request.onNetworkPhaseChanged = onNetworkPhaseChanged;
    request.playIntentProvider = playIntentProvider;
    auto provider = NetworkSourceProviders::current()(request);
    if (!provider)
        throw DemuxerError::openFailed(-1);
    try {
        open(std::move(provider), nullptr, isLive);
    } catch (const AVIOReaderError& error) {
        if (isLive || error.errorCase() != AVIOReaderError::Case::dashManifest)
            throw;
        openDASH(url, headers);
    }
}

void Demuxer::openDASH(const std::string& url, const Headers& headers)
{
    auto opener = std::make_shared<DASHSourceOpener>(url, headers, std::max(10.0, _openProfile.avioRequestTimeout));
    {
        std::lock_guard lock(_providerLock);
        _pendingDASHOpener = opener;
    }
    struct PendingReset {
        Demuxer& demuxer;
        ~PendingReset()
        {
            std::lock_guard lock(demuxer._providerLock);
            demuxer._pendingDASHOpener.reset();
        }
    } pendingReset{*this};
    const auto closeRequested = [this] {
        std::lock_guard lock(_closeRequestLock);
        return _closeRequested;
    };
    if (closeRequested())
        throw DemuxerError::openFailed(-1);
    std::shared_ptr<IOReader> reader = opener->open();
    std::shared_ptr<IOReader> earlier;
    {
        std::lock_guard lock(_providerLock);
        earlier = std::exchange(_ownedSourceReader, reader);
    }
    if (earlier)
        earlier->close();
    if (closeRequested()) {
        releaseOwnedSourceReader();
        throw DemuxerError::openFailed(-1);
    }
    try {
        open(std::make_shared<CustomIOReaderBridge>(reader, false), av_find_input_format("mp4"), false);
    } catch (...) {
        releaseOwnedSourceReader();
        throw;
    }
}

void Demuxer::releaseOwnedSourceReader()
{
    std::shared_ptr<IOReader> owned;
    {
        std::lock_guard lock(_providerLock);
        owned = std::move(_ownedSourceReader);
    }
    if (owned)
        owned->close();
}

void Demuxer::open(std::shared_ptr<AVIOProvider> provider, const AVInputFormat* format, bool isLive)
{
    {
        std::lock_guard closeLock(_closeRequestLock);
        if (_closeRequested)
            throw DemuxerError::openFailed(-1);
        std::lock_guard lock(_providerLock);
        _avioProvider = provider;
    }
    auto dropProvider = [&] {
        provider->closeFully();
        std::lock_guard lock(_providerLock);
        _avioProvider.reset();
    };
    try {
        provider->open();
    } catch (...) {
        recordOpenTransportFailure(provider);
        provider->close();
        dropProvider();
        throw;
    }
    {
        std::lock_guard closeLock(_closeRequestLock);
        if (_closeRequested) {
            provider->close();
            dropProvider();
            throw DemuxerError::openFailed(-1);
        }
    }
    recordStage(DemuxerOpenStage::sourceOpened);

    if (isLive && provider->isSeekable() && provider->wrapsSourceReader()) {
        const auto p = provider->sourcePosition();
        if (!p) {
            log("[Demuxer] live reopen: the retained reader does not report its position, so the source is read from its "
                "base");
        } else if (*p > 0) {
            const int64_t m = avio_seek(provider->context(), *p, SEEK_SET);
            const auto q = provider->sourcePosition();
            if (m != *p) {
                log("[Demuxer] live reopen could not align to " + std::to_string(*p) + " bytes (avio_seek -> "
                    + std::to_string(m) + ")");
            } else if (!q || *q == *p) {
                log("[Demuxer] live reopen aligned to the reader's cursor at " + std::to_string(*p) + " bytes");
            } else {
                log("[Demuxer] live reopen aligned the axis to " + std::to_string(*p) + " bytes, but the reader then "
                    "reported " + std::to_string(*q) + ": its position report and its SEEK_SET argument are on different "
                    "axes, so the source has been repositioned by the alignment (see docs/formats.md, custom byte "
                    "sources)");
            }
        }
    }

    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        dropProvider();
        throw DemuxerError::openFailed(-1);
    }
    context->pb = provider->context();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->probesize = _openProfile.probesize;
    context->max_analyze_duration = _openProfile.maxAnalyzeDuration;
    context->interrupt_callback.callback = &DemuxInterrupt::shouldInterrupt;
    context->interrupt_callback.opaque = _interrupt.get();
    _formatContext = context;

    AVDictionary* options = nullptr;
    av_dict_set(&options, "fflags", "+genpts", 0);
    // Every program map of a transport stream is read (a later one may add streams), as
    // ffprobe does; other formats ignore the option.
    av_dict_set(&options, "scan_all_pmts", "1", 0);
    if (isLive || _openProfile.avioSequentialOnly)
        av_dict_set(&options, "skip_estimate_duration_from_pts", "1", 0);
    const int result = avformat_open_input(&context, nullptr, format, &options);
    av_dict_free(&options);
    if (result != 0) {
        _formatContext = nullptr; // FFmpeg has freed the context
        recordOpenTransportFailure(provider);
        auto cause = readFailureOf(provider);
        dropProvider();
        throw DemuxerError::openFailed(result, std::move(cause));
    }
    _formatContext = context;
    finishContainerOpen(context);
    provider->endOpenPhase();
    detectHLG();
}

void Demuxer::finishContainerOpen(AVFormatContext* context)
{
    recordStage(DemuxerOpenStage::containerOpened);
    runStreamInformation(context);
    {
        std::lock_guard lock(_accessLock);
        refreshStreamTable();
    }
    recordStage(DemuxerOpenStage::streamsProbed);
}

std::optional<AVIOReaderError> Demuxer::readFailureOf(const std::shared_ptr<AVIOProvider>& provider)
{
    if (auto observers = std::dynamic_pointer_cast<NetworkSourceObservers>(provider))
        return observers->readFailure();
    return std::nullopt;
}

void Demuxer::recordOpenTransportFailure(const std::shared_ptr<AVIOProvider>& provider)
{
    std::optional<int> failureCode;
    if (auto observers = std::dynamic_pointer_cast<NetworkSourceObservers>(provider))
        failureCode = observers->recordedTransportFailureCode();
    std::lock_guard lock(_providerLock);
    _openTransportFailureCode = failureCode;
}

void Demuxer::openFFmpegURL(const std::string& url)
{
    {
        std::lock_guard lock(_closeRequestLock);
        if (_closeRequested)
            throw DemuxerError::openFailed(-1);
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        throw DemuxerError::openFailed(-1);
    context->probesize = _openProfile.probesize;
    context->max_analyze_duration = _openProfile.maxAnalyzeDuration;
    context->interrupt_callback.callback = &DemuxInterrupt::shouldInterrupt;
    context->interrupt_callback.opaque = _interrupt.get();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "fflags", "+genpts", 0);
    // Every program map of a transport stream is read (a later one may add streams), as
    // ffprobe does; other formats ignore the option.
    av_dict_set(&options, "scan_all_pmts", "1", 0);
    const int result = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result != 0)
        throw DemuxerError::openFailed(result);
    _formatContext = context;
    finishContainerOpen(context);
    detectHLG();
}

void Demuxer::runStreamInformation(AVFormatContext* context)
{
    _unresolvableAudioStreams.clear();
    if (_openProfile.skipStreamInfo)
        return;
    reclassifyAttachedPictures(context);
    const std::vector<int> hiddenAudio = hideUndecodableAudioStreams(context);
    std::vector<int> hiddenSubtitles;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        if (stream && stream->codecpar->codec_id == AV_CODEC_ID_HDMV_PGS_SUBTITLE
            && stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            stream->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
            hiddenSubtitles.push_back(static_cast<int>(i));
        }
    }
    const int result = avformat_find_stream_info(context, nullptr);
    for (int index : hiddenAudio) {
        if (index < static_cast<int>(context->nb_streams))
            context->streams[index]->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    }
    for (int index : hiddenSubtitles) {
        if (index < static_cast<int>(context->nb_streams))
            context->streams[index]->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
    }
    if (result < 0) {
        writeTimings("find_stream_info failed (" + std::to_string(result) + ")");
        throw DemuxerError::streamInfoFailed(result);
    }
    markGeneratedPTSStreams(context);
}

void Demuxer::refreshStreamTable()
{
    std::vector<AVStream*> streams;
    if (_formatContext) {
        for (unsigned i = 0; i < _formatContext->nb_streams; ++i) {
            if (!_formatContext->streams[i])
                break;
            streams.push_back(_formatContext->streams[i]);
        }
    }
    if (_formatContext && static_cast<int>(streams.size()) == _streamTableSize) {
        std::lock_guard lock(_streamTableLock);
        _streamTable = std::move(streams);
        return;
    }
    TrackSnapshot snapshot = computeSnapshot();
    _streamTableSize = static_cast<int>(streams.size());
    std::lock_guard lock(_streamTableLock);
    _streamTable = std::move(streams);
    _trackSnapshot = std::move(snapshot);
}

void Demuxer::requestClose()
{
    _interrupt->setCloseRequested();
    std::shared_ptr<AVIOProvider> current;
    {
        std::lock_guard closeLock(_closeRequestLock);
        _closeRequested = true;
        std::lock_guard lock(_providerLock);
        current = _avioProvider;
    }
    if (current)
        current->close();
    std::shared_ptr<IOReader> owned;
    std::shared_ptr<DASHSourceOpener> opener;
    {
        std::lock_guard lock(_providerLock);
        owned = _ownedSourceReader;
        opener = _pendingDASHOpener;
    }
    if (owned)
        owned->cancelTransfers();
    if (opener)
        opener->cancel();
}

void Demuxer::close()
{
    _interrupt->setCloseRequested();
    if (auto current = provider())
        current->close();
    {
        std::lock_guard access(_accessLock);
        _interrupt->pb = nullptr;
        _interrupt->ceiling = INT64_MAX;
        {
            std::unique_lock lock(_streamTableLock);
            _streamTable.clear();
            _trackSnapshot = TrackSnapshot{};
            _streamTableCondition.wait(lock, [&] { return _streamUsers == 0; });
        }
        discardPeekedPackets();
        if (_formatContext)
            avformat_close_input(&_formatContext);
        _formatContext = nullptr;
        _compositionRepair.reset();
        _compositionRepairEvaluated = false;
        refreshStreamTable();
    }
    std::shared_ptr<AVIOProvider> current;
    {
        std::lock_guard lock(_providerLock);
        current = _avioProvider;
    }
    if (current)
        current->closeFully();
    {
        std::lock_guard lock(_providerLock);
        _avioProvider.reset();
    }
    releaseOwnedSourceReader();
}

} // namespace nimbra
