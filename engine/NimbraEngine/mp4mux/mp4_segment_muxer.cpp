#include "mp4mux/mp4_segment_muxer.h"

#include "bitstream/nal_framing.h"
#include "diagnostics/engine_log.h"
#include "diagnostics/packet_census.h"
#include "types/uuid.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace nimbra {

namespace {

constexpr int kAVIOBufferSize = 65536;
constexpr int kCodecAC3 = AV_CODEC_ID_AC3;
constexpr int kCodecEAC3 = AV_CODEC_ID_EAC3;
constexpr int kCodecTrueHD = AV_CODEC_ID_TRUEHD;

void logSession(const std::string& line)
{
    EngineLog::log(line, EngineLog::Category::session, EngineLog::Level::info);
}

bool nalSanitizerDisabled()
{
    static const bool disabled = std::getenv("NIMBRA_DISABLE_NAL_SANITIZER") != nullptr;
    return disabled;
}

int openStagingFile(const std::filesystem::path& path)
{
    if (path.empty())
        return -EINVAL;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd >= 0 ? fd : -errno;
}

void removeQuietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

void ByteCounter::write(const uint8_t* bytes, size_t count)
{
    if (writeFailed || fd < 0)
        return;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0 && errno == ENOSPC && onStorageExhausted)
                onStorageExhausted();
            writeFailed = true;
            return;
        }
        done += size_t(n);
    }
    bytesWrittenCurrentSegment += int64_t(count);
    lifetimeFragmentBytes += int64_t(count);
}

std::filesystem::path MP4SegmentMuxer::stagingURL(int index) const
{
    return _sessionDir / ("staging-" + std::to_string(index) + "-" + Uuid::random().toString().substr(0, 8) + ".tmp");
}

MP4SegmentMuxer::MP4SegmentMuxer(int segmentIndex, std::filesystem::path sessionDir, VideoConfig video,
                                 std::optional<AudioConfig> audio, std::optional<std::vector<uint8_t>> audioPrimeFrame,
                                 std::function<void()> onStorageExhausted, double maxFragmentSeconds,
                                 double audioDelaySeconds, InitSegmentHandler onInitSegment)
    : _currentSegmentIndex(segmentIndex), _sessionDir(std::move(sessionDir)), _haveAudio(audio.has_value()),
      _audioDelaySeconds(audioDelaySeconds), _onInitSegment(std::move(onInitSegment))
{
    if (audio && audio->codecpar) {
        const int id = audio->codecpar->codec_id;
        _audioNeedsParsedPacketForMoov = id == kCodecAC3 || id == kCodecEAC3 || id == kCodecTrueHD;
    }
    _videoNALFraming = video.nalFramingLatch ? video.nalFramingLatch : std::make_shared<NALFramingLatch>();
    _convertsAnnexBVideoSamples = video.convertsAnnexBSamples;
    if (video.codecpar) {
        std::span<const uint8_t> extradata;
        if (video.extradataOverride)
            extradata = *video.extradataOverride;
        else if (video.codecpar->extradata && video.codecpar->extradata_size > 0)
            extradata = {video.codecpar->extradata, size_t(video.codecpar->extradata_size)};
        _videoNALLengthPrefixSize = NALFramingLatch::lengthSize(video.codecpar->codec_id, extradata);
    }

    _currentStagingPath = stagingURL(segmentIndex);
    const int fd = openStagingFile(_currentStagingPath);
    if (fd < 0) {
        if (-fd == ENOSPC && onStorageExhausted)
            onStorageExhausted();
        throw MuxerError(MuxerError::Kind::openStagingFileFailed, -fd);
    }
    _fd = fd;
    _byteCounter = std::make_shared<ByteCounter>();
    _byteCounter->fd = fd;
    _byteCounter->onStorageExhausted = std::move(onStorageExhausted);

    const std::optional<std::vector<uint8_t>> soundEntry = audio ? audio->soundSampleEntryOverride : std::nullopt;
    const std::optional<StereoVideoSignal> stereo = video.stereo;
    auto rename = std::make_shared<std::optional<std::string>>();
    std::weak_ptr<ByteCounter> counter = _byteCounter;
    _splitter = std::make_unique<FragmentSplitter>(
        [this, soundEntry, stereo, rename](std::vector<uint8_t> header) {
            auto init = finishInitSegment(std::move(header), soundEntry, stereo, *rename);
            if (_onInitSegment)
                _onInitSegment(std::move(init));
        },
        [counter](const uint8_t* bytes, size_t count) {
            if (auto c = counter.lock())
                c->write(bytes, count);
        });

    int rc = avformat_alloc_output_context2(&_formatContext, nullptr, "mp4", "segment.m4s");
    if (rc < 0 || !_formatContext) {
        closeDescriptor();
        removeQuietly(_currentStagingPath);
        throw MuxerError(MuxerError::Kind::allocFailed, rc < 0 ? rc : -1);
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kAVIOBufferSize));
    _pb = buffer ? avio_alloc_context(buffer, kAVIOBufferSize, 1, this, nullptr, &MP4SegmentMuxer::avioWrite, nullptr)
                 : nullptr;
    if (!_pb) {
        av_free(buffer);
        avformat_free_context(_formatContext);
        _formatContext = nullptr;
        closeDescriptor();
        removeQuietly(_currentStagingPath);
        throw MuxerError(MuxerError::Kind::avioAllocFailed);
    }
    _pb->seekable = 0;
    _formatContext->pb = _pb;

    try {
        *rename = addStreamsAndWriteHeader(_formatContext, video, audio).sampleEntryRename;
    } catch (...) {
        releaseContexts();
        throw;
    }
    _headerWritten = true;
    _muxerVideoTimeBase = _formatContext->streams[kVideoOutputStreamIndex]->time_base;
    if (_haveAudio) {
        _muxerAudioTimeBase = _formatContext->streams[kAudioOutputStreamIndex]->time_base;
        _audioDelayTicks = ticksRounded(_audioDelaySeconds, _muxerAudioTimeBase);
        if (_audioDelaySeconds != 0) {
            char ms[32];
            std::snprintf(ms, sizeof ms, "%+.0f ms", _audioDelaySeconds * 1000);
            logSession("[MP4SegmentMuxer] NE#464 cutting seg" + std::to_string(_currentSegmentIndex)
                       + "+ with audio delay " + ms + " (" + std::to_string(_audioDelayTicks) + " ticks @ "
                       + std::to_string(_muxerAudioTimeBase.den) + "/" + std::to_string(_muxerAudioTimeBase.num) + ")");
        }
    }
    _maxBufferedFragmentTicks = ticksTruncated(maxFragmentSeconds, _muxerVideoTimeBase);
    if (audioPrimeFrame && _haveAudio && _audioNeedsParsedPacketForMoov)
        primeMoov(*audioPrimeFrame);
}

MP4SegmentMuxer::~MP4SegmentMuxer()
{
    closeDescriptor();
    releaseContexts();
}

void MP4SegmentMuxer::closeDescriptor()
{
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
    if (_byteCounter)
        _byteCounter->fd = -1;
}

void MP4SegmentMuxer::releaseContexts()
{
    if (_pb) {
        avio_flush(_pb);
        av_freep(&_pb->buffer);
        avio_context_free(&_pb);
    }
    if (_formatContext) {
        _formatContext->pb = nullptr;
        avformat_free_context(_formatContext);
        _formatContext = nullptr;
    }
}

int MP4SegmentMuxer::avioWrite(void* opaque, uint8_t* buffer, int size)
{
    auto* muxer = static_cast<MP4SegmentMuxer*>(opaque);
    if (size <= 0 || !buffer || !muxer)
        return -1;
    muxer->_splitter->append(buffer, size);
    return size;
}

bool MP4SegmentMuxer::armFragDiscont()
{
    if (!_formatContext || !_formatContext->priv_data)
        return false;
    return av_opt_set(_formatContext->priv_data, "movflags", "+frag_discont", 0) >= 0;
}

void MP4SegmentMuxer::primeMoov(const std::vector<uint8_t>& frame)
{
    if (!_formatContext || !_headerWritten || _fd < 0 || frame.empty() || _moovFlushed)
        return;
    if (!armFragDiscont()) {
        logSession("[MP4SegmentMuxer] NE#222 cannot re-arm +frag_discont on this build; skipping the moov prime (a "
                   "prime without it would place the first real audio fragment at tfdt 0)");
        return;
    }
    AVPacket* packet = PacketCensus::allocatePacket();
    if (!packet || av_new_packet(packet, int(frame.size())) < 0) {
        PacketCensus::releasePacket(packet);
        logSession("[MP4SegmentMuxer] NE#222 moov prime write failed (" + std::to_string(AVERROR(ENOMEM))
                   + "); first cut will defer instead");
        return;
    }
    std::memcpy(packet->data, frame.data(), frame.size());
    packet->stream_index = kAudioOutputStreamIndex;
    packet->pts = 0;
    packet->dts = 0;
    packet->duration = 0;
    packet->flags |= AV_PKT_FLAG_KEY;
    const int rc = av_interleaved_write_frame(_formatContext, packet);
    PacketCensus::releasePacket(packet);
    if (rc < 0) {
        logSession("[MP4SegmentMuxer] NE#222 moov prime write failed (" + std::to_string(rc)
                   + "); first cut will defer instead");
        return;
    }
    av_interleaved_write_frame(_formatContext, nullptr);
    av_write_frame(_formatContext, nullptr);
    _moovFlushed = true;
    av_write_frame(_formatContext, nullptr);
    avio_flush(_formatContext->pb);
    _audioPacketWritten = true;
    armFragDiscont();
    discardPrimedFragment();
    logSession("[MP4SegmentMuxer] NE#222 moov primed from a " + std::to_string(frame.size())
               + " B audio frame; primed fragment discarded");
}

void MP4SegmentMuxer::discardPrimedFragment()
{
    if (_fd < 0)
        return;
    if (::ftruncate(_fd, 0) == 0 && ::lseek(_fd, 0, SEEK_SET) == 0) {
        _byteCounter->bytesWrittenCurrentSegment = 0;
        return;
    }
    logSession("[MP4SegmentMuxer] NE#222 could not discard the primed fragment (errno=" + std::to_string(errno)
               + "); wedging");
    _isWedged = true;
}

bool MP4SegmentMuxer::canFlushFragment() const
{
    if (!_formatContext || !_headerWritten || _fd < 0)
        return false;
    return !(_audioNeedsParsedPacketForMoov && !_audioPacketWritten && !_moovFlushed);
}

void MP4SegmentMuxer::flushFragment()
{
    if (!canFlushFragment())
        return;
    av_interleaved_write_frame(_formatContext, nullptr);
    av_write_frame(_formatContext, nullptr);
    if (!_moovFlushed) {
        _moovFlushed = true;
        av_write_frame(_formatContext, nullptr);
    }
    avio_flush(_formatContext->pb);
}

MP4SegmentMuxer::WriteResult MP4SegmentMuxer::writeVideoPacket(AVPacket* packet)
{
    if (!_formatContext || !packet)
        return {};
    const bool isAudio = packet->stream_index == kAudioOutputStreamIndex;
    if (isAudio && _audioDelayTicks != 0) {
        if (packet->pts != kNoTimestamp)
            packet->pts += _audioDelayTicks;
        if (packet->dts != kNoTimestamp)
            packet->dts += _audioDelayTicks;
    }
    auto stamps = _timestampSanitizer.sanitize(packet->stream_index, packet->pts, packet->dts);
    if (!stamps) {
        av_packet_unref(packet);
        return {0, kNoTimestamp, kNoTimestamp};
    }
    packet->pts = stamps->pts;
    packet->dts = stamps->dts;

    if (packet->stream_index == kVideoOutputStreamIndex) {
        if (_convertsAnnexBVideoSamples)
            convertAnnexBPacketToLengthPrefixed(packet);
        if (packet->dts != kNoTimestamp) {
            if (_fragmentWindowFirstVideoDts == kNoTimestamp) {
                _fragmentWindowFirstVideoDts = packet->dts;
            } else if (_maxBufferedFragmentTicks > 0 && packet->dts >= _fragmentWindowFirstVideoDts
                       && packet->dts - _fragmentWindowFirstVideoDts >= _maxBufferedFragmentTicks) {
                flushFragment();
                _fragmentWindowFirstVideoDts = packet->dts;
            }
        }
        const int lengthSize = _videoNALLengthPrefixSize.value_or(0);
        if (!nalSanitizerDisabled() && _videoNALLengthPrefixSize && packet->data && packet->size > 0) {
            const std::span<const uint8_t> sample(packet->data, size_t(packet->size));
            const auto chain = completeNALChainLength(sample, lengthSize, _videoNALFraming->confirmed());
            if (chain.whole) {
                if (!_videoNALFraming->confirmed() && lengthPrefixedChainIsExact(sample, lengthSize).exact)
                    _videoNALFraming->confirm();
            } else {
                ++_truncatedVideoSamples;
                if (_truncatedVideoSamples <= 5 || _truncatedVideoSamples % 100 == 0)
                    logSession("[MP4SegmentMuxer] #561 video sample at dts=" + std::to_string(packet->dts)
                               + " carries an incomplete NAL chain: " + std::to_string(packet->size) + " bytes, "
                               + std::to_string(chain.length) + " of them complete; cut to the last whole unit (#"
                               + std::to_string(_truncatedVideoSamples) + " this muxer)");
                if (chain.length == 0) {
                    av_packet_unref(packet);
                    return {0, kNoTimestamp, kNoTimestamp};
                }
                av_shrink_packet(packet, int(chain.length));
            }
        }
    }

    const int64_t pts = packet->pts;
    const int64_t dts = packet->dts;
    const int64_t duration = packet->duration;
    const int rc = av_interleaved_write_frame(_formatContext, packet);
    if (rc < 0 || pts == kNoTimestamp) {
        if (isAudio) {
            _audioPacketWritten = true;
            if (_audioNeedsParsedPacketForMoov && !_moovFlushed && _fragmentWindowFirstVideoDts != kNoTimestamp)
                flushFragment();
        }
        return {rc, pts, dts};
    }
    const int64_t end = duration > 0 ? pts + duration : pts;
    if (!isAudio) {
        _writtenVideoEndPts = _writtenVideoEndPts == kNoTimestamp ? end : std::max(_writtenVideoEndPts, end);
        if (_segmentVideoStartPts == kNoTimestamp || _segmentVideoStartPts > pts)
            _segmentVideoStartPts = pts;
        return {rc, pts, dts};
    }
    const int64_t audioEnd = end - _audioDelayTicks;
    _writtenAudioEndPts = _writtenAudioEndPts == kNoTimestamp ? audioEnd : std::max(_writtenAudioEndPts, audioEnd);
    _audioPacketWritten = true;
    if (_segmentSoundFirstPts == kNoTimestamp)
        _segmentSoundFirstPts = pts;
    _segmentSoundLastPts = pts;
    if (_audioNeedsParsedPacketForMoov && !_moovFlushed && _fragmentWindowFirstVideoDts != kNoTimestamp)
        flushFragment();
    return {rc, pts, dts};
}

MP4SegmentMuxer::CutOutcome MP4SegmentMuxer::cutSegment(int nextIndex)
{
    if (!_formatContext || !_headerWritten || _fd < 0)
        return CutOutcome::failed();
    if (_audioNeedsParsedPacketForMoov && !_audioPacketWritten && !_moovFlushed)
        return CutOutcome::deferred();
    flushFragment();
    _fragmentWindowFirstVideoDts = kNoTimestamp;
    _segmentVideoStartPts = kNoTimestamp;
    const int64_t bytes = _byteCounter->bytesWrittenCurrentSegment;
    const bool failed = _byteCounter->writeFailed;
    closeDescriptor();
    _byteCounter->bytesWrittenCurrentSegment = 0;
    const std::filesystem::path closed = _currentStagingPath;
    if (bytes == 0 || failed) {
        removeQuietly(closed);
        return CutOutcome::failed();
    }
    ++_byteCounter->fragmentCuts;
    const std::filesystem::path next = stagingURL(nextIndex);
    const int fd = openStagingFile(next);
    if (fd >= 0) {
        _fd = fd;
        _byteCounter->fd = fd;
        _byteCounter->writeFailed = false;
        _currentStagingPath = next;
        _currentSegmentIndex = nextIndex;
    } else {
        if (-fd == ENOSPC && _byteCounter->onStorageExhausted)
            _byteCounter->onStorageExhausted();
        logSession("[MP4SegmentMuxer] open next staging file seg-" + std::to_string(nextIndex)
                   + " FAILED: " + std::strerror(-fd));
        _isWedged = true;
    }
    return CutOutcome::completed(closed, bytes);
}

std::optional<MP4SegmentMuxer::Finished> MP4SegmentMuxer::finish()
{
    std::optional<Finished> result;
    if (_formatContext && _headerWritten && canFlushFragment()) {
        av_interleaved_write_frame(_formatContext, nullptr);
        av_write_frame(_formatContext, nullptr);
        av_write_trailer(_formatContext);
        avio_flush(_formatContext->pb);
        const int64_t bytes = _byteCounter->bytesWrittenCurrentSegment;
        const bool failed = _byteCounter->writeFailed;
        closeDescriptor();
        if (bytes > 0 && !failed)
            result = Finished{_currentStagingPath, bytes};
        else
            removeQuietly(_currentStagingPath);
    } else {
        const bool hadFile = _fd >= 0;
        closeDescriptor();
        if (hadFile)
            removeQuietly(_currentStagingPath);
    }
    releaseContexts();
    return result;
}

} // namespace nimbra
