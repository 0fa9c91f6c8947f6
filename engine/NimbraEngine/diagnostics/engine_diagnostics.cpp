#include "diagnostics/engine_diagnostics.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
}

namespace nimbra {

std::string EngineDiagnostics::qosLabel(QoSClass qos)
{
    switch (qos) {
    case QoSClass::background:
        return "background";
    case QoSClass::utility:
        return "utility";
    case QoSClass::standard:
        return "default";
    case QoSClass::userInitiated:
        return "userInitiated";
    case QoSClass::userInteractive:
        return "userInteractive";
    default:
        return "unspecified";
    }
}

std::string EngineDiagnostics::fourCC(uint32_t code)
{
    std::string s(4, '.');
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(code >> (8 * (3 - i)));
        if (byte >= 0x20 && byte <= 0x7E)
            s[i] = static_cast<char>(byte);
    }
    return s;
}

// LiveTelemetrySampler

std::shared_ptr<LiveTelemetrySampler> LiveTelemetrySampler::create(std::shared_ptr<EngineDiagnostics> diagnostics,
    Readers readers, std::shared_ptr<SerialQueue> queue, EngineClock::Duration interval)
{
    return std::shared_ptr<LiveTelemetrySampler>(
        new LiveTelemetrySampler(std::move(diagnostics), std::move(readers), std::move(queue), interval));
}

LiveTelemetrySampler::LiveTelemetrySampler(std::shared_ptr<EngineDiagnostics> diagnostics, Readers readers,
    std::shared_ptr<SerialQueue> queue, EngineClock::Duration interval)
    : diagnostics_(std::move(diagnostics))
    , readers_(std::move(readers))
    , queue_(std::move(queue))
    , interval_(interval)
{
}

LiveTelemetrySampler::~LiveTelemetrySampler()
{
    timer_.cancel();
}

void LiveTelemetrySampler::start()
{
    std::lock_guard l(lock_);
    if (running_)
        return;
    running_ = true;
    timer_.cancel();
    std::weak_ptr<LiveTelemetrySampler> weak = weak_from_this();
    timer_ = queue_->postAfter(interval_, [weak] {
        if (auto self = weak.lock()) {
            self->sampleOnce();
            self->scheduleNext();
        }
    });
}

void LiveTelemetrySampler::scheduleNext()
{
    std::lock_guard l(lock_);
    if (!running_)
        return;
    std::weak_ptr<LiveTelemetrySampler> weak = weak_from_this();
    timer_ = queue_->postAfter(interval_, [weak] {
        if (auto self = weak.lock()) {
            self->sampleOnce();
            self->scheduleNext();
        }
    });
}

void LiveTelemetrySampler::stop()
{
    std::lock_guard l(lock_);
    running_ = false;
    timer_.cancel();
}

bool LiveTelemetrySampler::isRunning() const
{
    std::lock_guard l(lock_);
    return running_;
}

LiveTelemetry LiveTelemetrySampler::sampleOnce()
{
    LiveTelemetry t;
    if (readers_.residentMegabytes)
        t.rssMb = readers_.residentMegabytes();
    if (readers_.demuxerBytesFetched)
        t.demuxerBytesFetched = readers_.demuxerBytesFetched();
    if (readers_.sourceReaderWindow) {
        const auto window = readers_.sourceReaderWindow();
        if (!window.empty())
            t.readerWindowAheadBytes = window[window.size() / 2];
    }
    if (readers_.cachedSourceBytes)
        t.cachedBytes = readers_.cachedSourceBytes();
    if (readers_.loopbackServerBytesSent)
        t.serverBytesSentLifetime = readers_.loopbackServerBytesSent();
    if (readers_.loopbackServerRequestCount)
        t.serverRequestCount = readers_.loopbackServerRequestCount();
    if (readers_.loopbackAudioBridgeLiveBytes)
        t.audioBridgeLiveBytes = readers_.loopbackAudioBridgeLiveBytes();
    if (readers_.loopbackAVSyncGapMs)
        t.avSyncGapMs = readers_.loopbackAVSyncGapMs();
    if (readers_.forwardBufferSeconds)
        t.forwardBufferSeconds = readers_.forwardBufferSeconds();
    if (readers_.refreshSessionCacheStatus)
        readers_.refreshSessionCacheStatus();
    if (readers_.forwardBufferTick)
        readers_.forwardBufferTick(t.forwardBufferSeconds && *t.forwardBufferSeconds >= kHealthyForwardBufferSeconds);
    const double now = queue_->clock()->nowSeconds();
    {
        std::lock_guard l(lock_);
        if (t.demuxerBytesFetched && previousBytes_ && now > previousAt_ && *t.demuxerBytesFetched >= *previousBytes_)
            t.demuxerBitsPerSecond
                = static_cast<double>(*t.demuxerBytesFetched - *previousBytes_) * 8.0 / (now - previousAt_);
        previousBytes_ = t.demuxerBytesFetched;
        previousAt_ = now;
    }
    if (diagnostics_)
        diagnostics_->liveTelemetry.set(t);
    return t;
}

// FFmpegRuntimeCheck

std::string FFmpegRuntimeCheck::libavcodecSummary()
{
    const unsigned v = avcodec_version();
    std::string s = "libavcodec " + std::to_string(AV_VERSION_MAJOR(v)) + "." + std::to_string(AV_VERSION_MINOR(v))
        + "." + std::to_string(AV_VERSION_MICRO(v));
    if (AV_VERSION_MAJOR(v) != LIBAVCODEC_VERSION_MAJOR)
        s += " (built against major " + std::to_string(LIBAVCODEC_VERSION_MAJOR) + ")";
    return s;
}

// PlayedMediaLedger

void PlayedMediaLedger::record(bool isAudio, int64_t bytes, double seconds)
{
    std::lock_guard l(lock_);
    auto& list = tracks_[isAudio ? 1 : 0];
    Entry e{bytes, seconds};
    auto at
        = std::upper_bound(list.begin(), list.end(), seconds, [](double s, const Entry& x) { return s < x.seconds; });
    list.insert(at, e);
    ++count_;
}

std::vector<PlayedMediaLedger::Entry> PlayedMediaLedger::track(bool isAudio) const
{
    std::lock_guard l(lock_);
    return tracks_[isAudio ? 1 : 0];
}

int64_t PlayedMediaLedger::count() const
{
    std::lock_guard l(lock_);
    return count_;
}

} // namespace nimbra
