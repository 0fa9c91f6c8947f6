#pragma once

#include <memory>

#include "types/media_time.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace nimbra {

// A decoded picture over an FFmpeg frame. Copies share the same frame (treat it as
// read-only once shared). FFmpeg 5.1 frames carry no duration of their own, so the
// buffer keeps the frame's presentation time and duration beside it, in seconds of the
// source timeline.
class PixelBuffer {
public:
    PixelBuffer() = default;
    // References `frame` (av_frame_ref); the caller keeps its own reference.
    PixelBuffer(const AVFrame* frame, MediaTime presentationTime = MediaTime::invalid(),
        MediaTime duration = MediaTime::invalid());
    // Takes over `frame` (the caller's pointer is set to null).
    static PixelBuffer adopt(
        AVFrame*& frame, MediaTime presentationTime = MediaTime::invalid(), MediaTime duration = MediaTime::invalid());
    // A new picture with allocated planes (contents undefined).
    static PixelBuffer allocate(int width, int height, AVPixelFormat format);

    bool isEmpty() const { return !frame_; }
    const AVFrame* frame() const { return frame_.get(); }
    AVFrame* mutableFrame() { return frame_.get(); }

    int width() const { return frame_ ? frame_->width : 0; }
    int height() const { return frame_ ? frame_->height : 0; }
    AVPixelFormat pixelFormat() const { return frame_ ? static_cast<AVPixelFormat>(frame_->format) : AV_PIX_FMT_NONE; }
    AVColorPrimaries colorPrimaries() const { return frame_ ? frame_->color_primaries : AVCOL_PRI_UNSPECIFIED; }
    AVColorTransferCharacteristic colorTransfer() const { return frame_ ? frame_->color_trc : AVCOL_TRC_UNSPECIFIED; }
    AVColorSpace colorSpace() const { return frame_ ? frame_->colorspace : AVCOL_SPC_UNSPECIFIED; }
    AVColorRange colorRange() const { return frame_ ? frame_->color_range : AVCOL_RANGE_UNSPECIFIED; }

    MediaTime presentationTime() const { return presentationTime_; }
    MediaTime duration() const { return duration_; }
    void setPresentationTime(MediaTime t) { presentationTime_ = t; }
    void setDuration(MediaTime d) { duration_ = d; }

    // An independent deep copy of the picture (its own planes).
    PixelBuffer deepCopy() const;

private:
    std::shared_ptr<AVFrame> frame_;
    MediaTime presentationTime_ = MediaTime::invalid();
    MediaTime duration_ = MediaTime::invalid();
};

} // namespace nimbra
