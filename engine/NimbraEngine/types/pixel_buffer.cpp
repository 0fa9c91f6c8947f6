#include "types/pixel_buffer.h"

#include <new>
#include <utility>

namespace nimbra {
namespace {

std::shared_ptr<AVFrame> wrap(AVFrame* f)
{
    return std::shared_ptr<AVFrame>(f, [](AVFrame* p) { av_frame_free(&p); });
}

} // namespace

PixelBuffer::PixelBuffer(const AVFrame* frame, MediaTime presentationTime, MediaTime duration)
    : presentationTime_(presentationTime)
    , duration_(duration)
{
    if (!frame)
        return;
    AVFrame* f = av_frame_alloc();
    if (!f)
        throw std::bad_alloc();
    if (av_frame_ref(f, frame) < 0) {
        av_frame_free(&f);
        throw std::bad_alloc();
    }
    frame_ = wrap(f);
}

PixelBuffer PixelBuffer::adopt(AVFrame*& frame, MediaTime presentationTime, MediaTime duration)
{
    PixelBuffer p;
    if (frame)
        p.frame_ = wrap(std::exchange(frame, nullptr));
    p.presentationTime_ = presentationTime;
    p.duration_ = duration;
    return p;
}

PixelBuffer PixelBuffer::allocate(int width, int height, AVPixelFormat format)
{
    AVFrame* f = av_frame_alloc();
    if (!f)
        throw std::bad_alloc();
    f->width = width;
    f->height = height;
    f->format = format;
    if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        throw std::bad_alloc();
    }
    return adopt(f);
}

PixelBuffer PixelBuffer::deepCopy() const
{
    if (!frame_)
        return {};
    PixelBuffer copy = allocate(frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format));
    AVFrame* dst = copy.frame_.get();
    av_frame_copy(dst, frame_.get());
    av_frame_copy_props(dst, frame_.get());
    copy.presentationTime_ = presentationTime_;
    copy.duration_ = duration_;
    return copy;
}

} // namespace nimbra
