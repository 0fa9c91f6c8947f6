#include "types/sample_buffer.h"

#include <cstring>
#include <new>
#include <utility>

namespace nimbra {

SampleBuffer::SampleBuffer(const AVPacket* packet, AVRational timeBase, FormatDescription format)
    : timeBase_(timeBase)
    , format_(std::move(format))
{
    if (!packet)
        return;
    packet_ = av_packet_alloc();
    if (!packet_)
        throw std::bad_alloc();
    if (av_packet_ref(packet_, packet) < 0) {
        av_packet_free(&packet_);
        throw std::bad_alloc();
    }
}

SampleBuffer SampleBuffer::adopt(AVPacket*& packet, AVRational timeBase, FormatDescription format)
{
    SampleBuffer s;
    s.packet_ = std::exchange(packet, nullptr);
    s.timeBase_ = timeBase;
    s.format_ = std::move(format);
    return s;
}

SampleBuffer SampleBuffer::copyOf(std::span<const uint8_t> bytes, AVRational timeBase, int64_t pts, int64_t dts,
    int64_t duration, bool isKeyframe, int streamIndex)
{
    AVPacket* p = av_packet_alloc();
    if (!p || av_new_packet(p, static_cast<int>(bytes.size())) < 0) {
        av_packet_free(&p);
        throw std::bad_alloc();
    }
    if (!bytes.empty())
        std::memcpy(p->data, bytes.data(), bytes.size());
    p->pts = pts;
    p->dts = dts;
    p->duration = duration;
    p->stream_index = streamIndex;
    if (isKeyframe)
        p->flags |= AV_PKT_FLAG_KEY;
    return adopt(p, timeBase);
}

SampleBuffer::SampleBuffer(SampleBuffer&& other) noexcept
    : packet_(std::exchange(other.packet_, nullptr))
    , timeBase_(other.timeBase_)
    , format_(std::move(other.format_))
{
}

SampleBuffer& SampleBuffer::operator=(SampleBuffer&& other) noexcept
{
    if (this != &other) {
        av_packet_free(&packet_);
        packet_ = std::exchange(other.packet_, nullptr);
        timeBase_ = other.timeBase_;
        format_ = std::move(other.format_);
    }
    return *this;
}

SampleBuffer::~SampleBuffer()
{
    av_packet_free(&packet_);
}

SampleBuffer SampleBuffer::clone() const
{
    return SampleBuffer(packet_, timeBase_, format_);
}

std::span<const uint8_t> SampleBuffer::data() const
{
    if (!packet_ || !packet_->data || packet_->size <= 0)
        return {};
    return {packet_->data, static_cast<size_t>(packet_->size)};
}

MediaTime SampleBuffer::presentationTime() const
{
    return packet_ ? MediaTime::fromAV(packet_->pts, timeBase_) : MediaTime::invalid();
}

MediaTime SampleBuffer::decodeTime() const
{
    return packet_ ? MediaTime::fromAV(packet_->dts, timeBase_) : MediaTime::invalid();
}

MediaTime SampleBuffer::duration() const
{
    if (!packet_ || packet_->duration <= 0)
        return MediaTime::invalid();
    return MediaTime::fromAV(packet_->duration, timeBase_);
}

} // namespace nimbra
