#pragma once

#include <cstdint>
#include <span>

#include "types/format_description.h"
#include "types/media_time.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace nimbra {

// One compressed sample (an FFmpeg packet) with its time base and format. Move-only; the
// payload itself is reference-counted, so clone() shares it without copying.
class SampleBuffer {
public:
    SampleBuffer() = default;
    // References `packet` (av_packet_ref); the caller keeps its own reference.
    SampleBuffer(const AVPacket* packet, AVRational timeBase, FormatDescription format = {});
    // Takes over `packet` (the caller's pointer is set to null).
    static SampleBuffer adopt(AVPacket*& packet, AVRational timeBase, FormatDescription format = {});
    // A sample holding a copy of `bytes`.
    static SampleBuffer copyOf(std::span<const uint8_t> bytes, AVRational timeBase, int64_t pts, int64_t dts,
        int64_t duration, bool isKeyframe, int streamIndex = 0);

    SampleBuffer(SampleBuffer&& other) noexcept;
    SampleBuffer& operator=(SampleBuffer&& other) noexcept;
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;
    ~SampleBuffer();

    // Another sample sharing this one's payload.
    SampleBuffer clone() const;

    bool isEmpty() const { return packet_ == nullptr; }
    const AVPacket* packet() const { return packet_; }
    AVPacket* mutablePacket() { return packet_; }
    AVRational timeBase() const { return timeBase_; }
    const FormatDescription& formatDescription() const { return format_; }

    std::span<const uint8_t> data() const;
    int size() const { return packet_ ? packet_->size : 0; }
    int streamIndex() const { return packet_ ? packet_->stream_index : -1; }
    bool isKeyframe() const { return packet_ && (packet_->flags & AV_PKT_FLAG_KEY); }

    MediaTime presentationTime() const;
    MediaTime decodeTime() const;
    MediaTime duration() const; // invalid when the packet carries none

private:
    AVPacket* packet_ = nullptr;
    AVRational timeBase_{0, 1};
    FormatDescription format_;
};

} // namespace nimbra
