// Software frames (converted into a double buffer) and the interleaved stereo audio ring.
#include "host_session.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace retro_bridge {

namespace {

constexpr int32_t kMaxRingFrames = 1'073'741'823;

inline uint32_t expand5(uint32_t c) { return (c << 3) | (c >> 2); }
inline uint32_t expand6(uint32_t c) { return (c << 2) | (c >> 4); }

inline uint32_t convert_pixel(const unsigned char *p, uint32_t format, bool argb)
{
    uint32_t r, g, b;
    if (format == RETRO_PIXEL_FORMAT_XRGB8888) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        r = (v >> 16) & 0xFF;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
    } else {
        uint16_t v;
        std::memcpy(&v, p, 2);
        if (format == RETRO_PIXEL_FORMAT_RGB565) {
            r = expand5((v >> 11) & 0x1F);
            g = expand6((v >> 5) & 0x3F);
            b = expand5(v & 0x1F);
        } else {
            r = expand5((v >> 10) & 0x1F);
            g = expand5((v >> 5) & 0x1F);
            b = expand5(v & 0x1F);
        }
    }
    return argb ? (0xFF000000u | r << 16 | g << 8 | b) : (0xFF000000u | b << 16 | g << 8 | r);
}

} // namespace

void video_refresh_cb(const void *data, unsigned width, unsigned height, size_t pitch)
{
    lh_host *h = g_session.load();
    if (!h || width == 0 || height == 0)
        return;
    if (width > kMaxFrameSide || height > kMaxFrameSide) {
        diagnostic_log("Rejected frame %ux%u (out of bounds)", width, height);
        return;
    }
    if (!data) {
        if (!h->hw_created && h->cb.frame_ready)
            h->cb.frame_ready(h->cb.user);
        return;
    }
    if (data == RETRO_HW_FRAME_BUFFER_VALID) {
        if (h->hw_created)
            hw_present(h, width, height);
        return;
    }
    {
        std::lock_guard lock(h->frame_lock);
        const size_t bpp = h->pixel_format == RETRO_PIXEL_FORMAT_XRGB8888 ? 4 : 2;
        if (pitch < width * bpp) {
            diagnostic_log("Rejected frame: pitch %zu too small for %dx%d bpp %d", pitch, static_cast<int>(width),
                           static_cast<int>(height), static_cast<int>(bpp));
            return;
        }
        const uint32_t rotation = h->rotation;
        const bool sideways = rotation == 1 || rotation == 3;
        const uint32_t out_w = sideways ? height : width;
        const uint32_t out_h = sideways ? width : height;
        const size_t needed = static_cast<size_t>(width) * height * 4;
        FrameBuffer &back = h->back;
        if (back.capacity < needed) {
            std::unique_ptr<uint32_t[]> grown(new (std::nothrow) uint32_t[needed / 4]);
            if (!grown)
                return;
            back.pixels = std::move(grown);
            back.capacity = needed;
        }
        const bool argb = h->pixel_layout == 1;
        const auto *src = static_cast<const unsigned char *>(data);
        uint32_t *dst = back.pixels.get();
        for (uint32_t y = 0; y < height; ++y) {
            const unsigned char *row = src + y * pitch;
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t dx, dy;
                switch (rotation) {
                case 1: dx = y; dy = width - 1 - x; break;
                case 2: dx = width - 1 - x; dy = height - 1 - y; break;
                case 3: dx = height - 1 - y; dy = x; break;
                default: dx = x; dy = y; break;
                }
                dst[static_cast<size_t>(dy) * out_w + dx] = convert_pixel(row + x * bpp, h->pixel_format, argb);
            }
        }
        back.width = static_cast<int32_t>(out_w);
        back.height = static_cast<int32_t>(out_h);
        h->new_frame = 1;
    }
    if (h->cb.frame_ready)
        h->cb.frame_ready(h->cb.user);
}

void audio_sample_cb(int16_t left, int16_t right)
{
    lh_host *h = g_session.load();
    if (!h || h->fast_forward.load() >= 2)
        return;
    std::lock_guard lock(h->audio_lock);
    if (h->ring_capacity <= 0)
        return;
    const int32_t n = std::min(2, h->ring_capacity - h->ring_fill);
    if (n >= 1) {
        h->ring[h->ring_write] = left;
        h->ring_write = (h->ring_write + 1) % h->ring_capacity;
    }
    if (n == 2) {
        h->ring[h->ring_write] = right;
        h->ring_write = (h->ring_write + 1) % h->ring_capacity;
    }
    h->ring_fill += std::max(n, 0);
}

size_t audio_batch_cb(const int16_t *data, size_t frames)
{
    lh_host *h = g_session.load();
    if (!data || frames == 0 || !h || h->fast_forward.load() >= 2)
        return frames;
    std::lock_guard lock(h->audio_lock);
    if (h->ring_capacity <= 0)
        return frames;
    const size_t limited = std::min<size_t>(frames, static_cast<size_t>(kMaxRingFrames)) * 2;
    const int32_t samples = static_cast<int32_t>(std::min<size_t>(limited, static_cast<size_t>(h->ring_capacity - h->ring_fill)));
    for (int32_t i = 0; i < samples; ++i) {
        h->ring[h->ring_write] = data[i];
        h->ring_write = (h->ring_write + 1) % h->ring_capacity;
    }
    h->ring_fill += samples;
    return frames;
}

int32_t install_audio_ring(lh_host *h)
{
    const double frames_d = h->sample_rate * 0.25;
    if (!(frames_d >= 1.0) || frames_d > static_cast<double>(kMaxRingFrames))
        return LH_ERR_SHUTDOWN_OR_AUDIO;
    const int32_t frames = static_cast<int32_t>(frames_d);
    std::unique_ptr<int16_t[]> ring(new (std::nothrow) int16_t[static_cast<size_t>(frames) * 2]());
    if (!ring)
        return LH_ERR_SHUTDOWN_OR_AUDIO;
    std::unique_ptr<int16_t[]> previous;
    {
        std::lock_guard lock(h->audio_lock);
        previous = std::move(h->ring);
        h->ring = std::move(ring);
        h->ring_capacity = frames * 2;
        h->ring_read = h->ring_write = h->ring_fill = 0;
    }
    return 0;
}

} // namespace retro_bridge

using namespace retro_bridge;

extern "C" {

LH_API int32_t lh_get_frame(lh_host *h, const uint32_t **pixels, int32_t *width, int32_t *height, int32_t *stride_bytes)
{
    std::lock_guard lock(h->frame_lock);
    if (h->new_frame) {
        std::swap(h->front, h->back);
        h->new_frame = 0;
    }
    if (!h->front.pixels || h->front.width <= 0)
        return 0;
    if (pixels)
        *pixels = h->front.pixels.get();
    if (width)
        *width = h->front.width;
    if (height)
        *height = h->front.height;
    if (stride_bytes)
        *stride_bytes = h->front.width * 4;
    return 1;
}

LH_API int32_t lh_read_audio(lh_host *h, int16_t *out, int32_t frames)
{
    if (frames <= 0 || !out)
        return 0;
    int32_t available, n;
    {
        std::lock_guard lock(h->audio_lock);
        available = h->ring_fill / 2;
        n = std::min(frames, available);
        for (int32_t i = 0; i < n * 2; ++i) {
            out[i] = h->ring[h->ring_read];
            h->ring_read = (h->ring_read + 1) % h->ring_capacity;
        }
        h->ring_fill -= n * 2;
    }
    if (available < frames)
        std::memset(out + static_cast<size_t>(n) * 2, 0, static_cast<size_t>(frames - n) * 2 * sizeof(int16_t));
    return n;
}

} // extern "C"
