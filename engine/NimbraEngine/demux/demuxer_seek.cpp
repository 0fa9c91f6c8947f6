#include "demux/container_family.h"
#include "demux/custom_io_reader_bridge.h"
#include "demux/demuxer.h"

#include "diagnostics/engine_log.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nimbra {

namespace {

void log(const std::string& line, EngineLog::Category category = EngineLog::Category::demux)
{
    EngineLog::log(line, category);
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

std::shared_ptr<TimeSeekableIOReader> Demuxer::timeSeekableReader()
{
    if (auto bridge = std::dynamic_pointer_cast<CustomIOReaderBridge>(provider()))
        return std::dynamic_pointer_cast<TimeSeekableIOReader>(bridge->reader());
    return nullptr;
}

void Demuxer::prepareSeek()
{
    if (!_compositionRepairEvaluated)
        primeCompositionRepair();
    if (_compositionRepair)
        _compositionRepair->resetForSeek();
}

void Demuxer::finishSeek()
{
    avformat_flush(_formatContext);
    // Disc read state (Dolby Vision pairing, subpicture assemblers, clip index) resets here
    // once the disc layer exists.
}

double Demuxer::streamStartSeconds(int32_t streamIndex)
{
    if (!_formatContext)
        return 0;
    if (streamIndex >= 0 && streamIndex < static_cast<int32_t>(_formatContext->nb_streams)) {
        const AVStream* stream = _formatContext->streams[streamIndex];
        if (stream && stream->time_base.num > 0 && stream->time_base.den > 0 && stream->start_time != AV_NOPTS_VALUE)
            return static_cast<double>(stream->start_time) * stream->time_base.num / stream->time_base.den;
    }
    if (_formatContext->start_time != AV_NOPTS_VALUE)
        return static_cast<double>(_formatContext->start_time) / 1000000.0;
    return 0;
}

double Demuxer::sourceOriginLocked()
{
    if (!_formatContext)
        return 0;
    if (_formatContext->start_time != AV_NOPTS_VALUE && _formatContext->start_time >= 0)
        return static_cast<double>(_formatContext->start_time) / 1000000.0;
    const int index = av_find_best_stream(_formatContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* stream = _formatContext->streams[index];
        if (stream->time_base.num > 0 && stream->time_base.den > 0 && stream->start_time != AV_NOPTS_VALUE
            && stream->start_time >= 0)
            return static_cast<double>(stream->start_time) * stream->time_base.num / stream->time_base.den;
    }
    return 0;
}

double Demuxer::sourceOriginSeconds()
{
    std::lock_guard access(_accessLock);
    return sourceOriginLocked();
}

bool Demuxer::seekReaderToSeconds(TimeSeekableIOReader& reader, double seconds)
{
    discardPeekedPackets();
    if (!reader.seekToSeconds(std::max(0.0, seconds)))
        return false;
    avio_flush(_formatContext->pb);
    _formatContext->pb->eof_reached = 0;
    finishSeek();
    return true;
}

bool Demuxer::seek(double seconds)
{
    std::lock_guard access(_accessLock);
    if (!_formatContext)
        return false;
    const auto target = timestamp(seconds, 1, 1000000);
    if (!target)
        return false;
    prepareSeek();
    if (auto timed = timeSeekableReader()) {
        double relative = seconds;
        if (_formatContext->start_time != AV_NOPTS_VALUE)
            relative -= static_cast<double>(_formatContext->start_time) / 1000000.0;
        return seekReaderToSeconds(*timed, relative);
    }
    if (auto current = provider(); current && !current->isSeekable())
        return false;
    discardPeekedPackets();
    const int result = avformat_seek_file(_formatContext, -1, INT64_MIN, *target, INT64_MAX, 0);
    finishSeek();
    return result >= 0;
}

bool Demuxer::seekStream(int32_t streamIndex, double seconds, double deadlineSeconds)
{
    std::lock_guard access(_accessLock);
    if (!_formatContext)
        return false;
    auto checkpointFails = [&] {
        if (auto control = _interrupt->probeControl) {
            try {
                control->checkpoint();
            } catch (...) {
                return true;
            }
        }
        return false;
    };
    if (checkpointFails())
        return false;
    int index = -1;
    int num = 1;
    int den = 1000000;
    if (streamIndex >= 0 && streamIndex < static_cast<int32_t>(_formatContext->nb_streams)
        && _formatContext->streams[streamIndex] && _formatContext->streams[streamIndex]->time_base.num > 0) {
        const AVRational base = _formatContext->streams[streamIndex]->time_base;
        if (base.den >= 1) {
            index = streamIndex;
            num = base.num;
            den = base.den;
        }
    }
    const auto target = timestamp(seconds, num, den);
    if (!target)
        return false;
    prepareSeek();
    if (auto timed = timeSeekableReader())
        return seekReaderToSeconds(*timed, seconds - streamStartSeconds(streamIndex));
    auto current = provider();
    if (current && !current->isSeekable())
        return false;
    discardPeekedPackets();
    if (current)
        current->armReadDeadline(deadlineSeconds);
    const int result = avformat_seek_file(_formatContext, index, INT64_MIN, *target, INT64_MAX, 0);
    finishSeek();
    const bool fired = current && current->readDeadlineFired();
    const bool probeFailed = checkpointFails();
    const int flags = (result < 0 ? 1 : 0) | (fired ? 2 : 0) | (probeFailed ? 4 : 0);
    log("[DemuxReposition] flags=" + std::to_string(flags), EngineLog::Category::swPlayback);
    if (current)
        current->clearReadDeadline();
    return flags == 0;
}

void Demuxer::seekBounded(double seconds, int32_t anchorStreamIndex, double timeout, const std::shared_ptr<Executor>& queue,
                          std::function<bool()> isSuperseded, std::function<void(RepositionOutcome)> completion)
{
    queue->post([this, seconds, anchorStreamIndex, timeout, isSuperseded = std::move(isSuperseded),
                 completion = std::move(completion)] {
        if (isSuperseded && isSuperseded()) {
            completion(RepositionOutcome::superseded);
            return;
        }
        completion(seekStream(anchorStreamIndex, seconds, timeout) ? RepositionOutcome::landed : RepositionOutcome::stalled);
    });
}

bool Demuxer::crossedUnreadFragment(AVStream* stream, int64_t target)
{
    const std::string name = formatName().value_or("");
    if (!formatNameListContains(name, "mov"))
        return false;
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return false;
    const int first = av_index_search_timestamp(stream, target, 0);
    int before = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    if (before < 0)
        before = 0;
    if (first < 0 || first <= before)
        return false;
    int64_t gap = static_cast<int64_t>(static_cast<double>(stream->time_base.den) / stream->time_base.num * 0.5);
    if (gap < 2)
        gap = 1;
    const AVIndexEntry* previous = avformat_index_get_entry(stream, before);
    for (int i = before + 1; previous && i <= first; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (!entry)
            break;
        if (entry->timestamp - previous->timestamp > gap)
            return true;
        previous = entry;
    }
    return false;
}

bool Demuxer::seekForward(int32_t streamIndex, int64_t target)
{
    std::lock_guard access(_accessLock);
    if (!_formatContext || streamIndex < 0 || streamIndex >= static_cast<int32_t>(_formatContext->nb_streams))
        return false;
    prepareSeek();
    AVStream* stream = _formatContext->streams[streamIndex];
    if (auto timed = timeSeekableReader(); timed && stream) {
        if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
            return false;
        const double seconds = static_cast<double>(target) * stream->time_base.num / stream->time_base.den;
        return seekReaderToSeconds(*timed, seconds - streamStartSeconds(streamIndex));
    }
    if (auto current = provider(); current && !current->isSeekable())
        return false;
    discardPeekedPackets();
    const int result = avformat_seek_file(_formatContext, streamIndex, target, target, INT64_MAX, 0);
    if (result < 0) {
        log("[Demuxer] Seek to stream " + std::to_string(streamIndex) + " timestamp " + std::to_string(target)
            + " failed: " + std::to_string(result));
    } else if (crossedUnreadFragment(stream, target)) {
        const int second = avformat_seek_file(_formatContext, streamIndex, INT64_MIN, target, target, 0);
        log("[Demuxer] NE#859: forward seek on stream " + std::to_string(streamIndex) + " to " + std::to_string(target)
            + " crossed an unread fragment; landed on the preceding sync sample instead (ret=" + std::to_string(second)
            + ")");
    }
    finishSeek();
    return result >= 0;
}

bool Demuxer::seekToByte(int64_t position)
{
    std::lock_guard access(_accessLock);
    if (!_formatContext)
        return false;
    prepareSeek();
    if (auto current = provider(); current && !current->isSeekable())
        return false;
    discardPeekedPackets();
    const int result = avformat_seek_file(_formatContext, -1, INT64_MIN, position, INT64_MAX, AVSEEK_FLAG_BYTE);
    finishSeek();
    return result >= 0;
}

std::optional<double> Demuxer::landingTime()
{
    int videoIndex = -1;
    bool reenabled = false;
    {
        std::lock_guard access(_accessLock);
        if (!_formatContext)
            return std::nullopt;
        videoIndex = av_find_best_stream(_formatContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex >= 0 && _formatContext->streams[videoIndex]->discard == AVDISCARD_ALL) {
            _formatContext->streams[videoIndex]->discard = AVDISCARD_DEFAULT;
            reenabled = true;
        }
    }
    std::optional<double> result;
    for (int i = 0; i < 128 && !result; ++i) {
        std::lock_guard access(_accessLock);
        OwnedPacket packet;
        try {
            packet = nextPacketLocked(nullptr);
        } catch (...) {
            break;
        }
        if (!packet)
            break;
        const AVStream* stream = _formatContext->streams[packet->stream_index];
        const int64_t value = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (value != AV_NOPTS_VALUE && stream->time_base.num > 0 && stream->time_base.den > 0)
            result = static_cast<double>(value) * stream->time_base.num / stream->time_base.den;
    }
    if (reenabled) {
        std::lock_guard access(_accessLock);
        if (_formatContext)
            _formatContext->streams[videoIndex]->discard = AVDISCARD_ALL;
    }
    return result;
}

bool Demuxer::seekByByteEstimate(double targetSeconds, double durationSeconds, double deadlineSeconds)
{
    const double origin = sourceOriginSeconds();
    auto current = provider();
    if (!current)
        return false;
    const auto size = current->fileSize();
    if (!size || *size <= 0 || durationSeconds <= 0 || targetSeconds < 0)
        return false;
    const double aim = targetSeconds - origin - 12.0;
    auto clampEstimate = [&](double product) -> int64_t {
        if (product >= static_cast<double>(*size))
            return *size;
        if (product <= 0)
            return 0;
        return static_cast<int64_t>(product);
    };
    int64_t estimate = clampEstimate(std::clamp(aim / durationSeconds, 0.0, 1.0) * static_cast<double>(*size));
    current->armReadDeadline(deadlineSeconds);
    if (!seekToByte(estimate)) {
        current->clearReadDeadline();
        return false;
    }
    int corrections = 0;
    std::string label = "unverified";
    bool accepted = false;
    for (;;) {
        if (current->readDeadlineFired()) {
            accepted = true;
            break;
        }
        const auto landing = landingTime();
        if (!landing) {
            accepted = true;
            break;
        }
        label = fixed(*landing, 2) + "s";
        if (corrections <= 1 && estimate > 0 && aim > 0 && *landing - origin > 1.0
            && (*landing > targetSeconds || *landing < targetSeconds - 180.0)) {
            const int64_t corrected = std::clamp<int64_t>(
                clampEstimate(aim / (*landing - origin) * static_cast<double>(estimate)), 0, *size);
            if (corrected == estimate)
                break;
            ++corrections;
            if (!seekToByte(corrected)) {
                current->clearReadDeadline();
                return false;
            }
            estimate = corrected;
            continue;
        }
        break;
    }
    bool result = true;
    if (accepted) {
        log("[Demuxer] byte-estimate accepted " + label + " for target " + fixed(targetSeconds, 2) + "s (origin "
            + fixed(origin, 2) + "s, deadline/probe exhausted after " + std::to_string(corrections) + " correction(s))");
        result = seekToByte(estimate);
    } else {
        seekToByte(estimate);
        log("[Demuxer] byte-estimate landed " + label + " for target " + fixed(targetSeconds, 2) + "s (origin "
            + fixed(origin, 2) + "s, " + std::to_string(corrections) + " correction(s))");
    }
    current->clearReadDeadline();
    return result;
}

void Demuxer::beginIndexPass()
{
    if (auto current = provider())
        current->beginIndexPass();
}

void Demuxer::endIndexPass()
{
    if (auto current = provider())
        current->endIndexPass();
}

void Demuxer::notePlaybackReposition()
{
    if (auto current = provider())
        current->notePlaybackReposition();
}

bool Demuxer::timestampSeekUnreliable()
{
    std::lock_guard access(_accessLock);
    return _timestampSeekUnreliable;
}

void Demuxer::setTimestampSeekUnreliable(bool value)
{
    std::lock_guard access(_accessLock);
    _timestampSeekUnreliable = value;
}

} // namespace nimbra
