#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace nimbra {

// The format of a stream's samples: an owned copy of the stream's codec parameters (codec,
// dimensions, extradata, colour description, sample rate and channel layout), cheap to copy
// (the parameters are shared and never changed after construction).
class FormatDescription {
public:
    FormatDescription() = default;
    // Copies the parameters; an empty description when `parameters` is null or cannot be copied.
    explicit FormatDescription(const AVCodecParameters* parameters);

    bool isEmpty() const { return !params_; }
    // The parameters, to hand to a decoder or a muxer (copy them with avcodec_parameters_copy).
    const AVCodecParameters* codecParameters() const { return params_.get(); }

    AVMediaType mediaType() const;
    AVCodecID codecID() const;
    std::string codecName() const; // FFmpeg's name, e.g. "h264", "eac3"
    uint32_t codecTag() const;
    int profile() const;
    int level() const;

    // Video.
    int width() const;
    int height() const;
    AVRational sampleAspectRatio() const;
    AVPixelFormat pixelFormat() const;
    int bitsPerRawSample() const;
    AVColorPrimaries colorPrimaries() const;
    AVColorTransferCharacteristic colorTransfer() const;
    AVColorSpace colorSpace() const;
    AVColorRange colorRange() const;
    AVChromaLocation chromaLocation() const;
    AVFieldOrder fieldOrder() const;

    // Audio.
    int sampleRate() const;
    int channels() const;
    uint64_t channelMask() const; // 0 when the layout is not a native mask
    std::string channelLayoutDescription() const;
    int frameSize() const;

    std::span<const uint8_t> extradata() const;

    // Same codec, tag, dimensions, colour description, audio layout and extradata.
    bool operator==(const FormatDescription& other) const;

private:
    std::shared_ptr<const AVCodecParameters> params_;
};

} // namespace nimbra
