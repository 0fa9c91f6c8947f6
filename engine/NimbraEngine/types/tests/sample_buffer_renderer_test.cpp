#include "types/sample_buffer_renderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace nimbra;

PixelBuffer picture(int w = 32, int h = 16)
{
    return PixelBuffer::allocate(w, h, AV_PIX_FMT_YUV420P);
}

std::vector<double> times(const RecordingFrameSink& sink)
{
    std::vector<double> t;
    for (const auto& f : sink.frames())
        t.push_back(f.rendererSeconds);
    return t;
}

TEST(SampleBufferRendererTest, DeliversDecodeOrderFramesInPresentationOrder)
{
    auto sink = std::make_shared<RecordingFrameSink>();
    SampleBufferRenderer renderer(sink);
    renderer.setReorderDepth(4);
    // Decoder output of an IBBP stream arrives out of order.
    const double arrival[] = {0.0, 0.12, 0.04, 0.08, 0.24, 0.16, 0.20, 0.36, 0.28, 0.32};
    for (double t : arrival)
        renderer.enqueue(picture(), t);
    renderer.drainReorderBuffer();
    renderer.syncDisplayQueue();

    EXPECT_EQ(times(*sink), (std::vector<double>{0.0, 0.04, 0.08, 0.12, 0.16, 0.20, 0.24, 0.28, 0.32, 0.36}));
    EXPECT_EQ(renderer.acceptedFrameCount(), 10);
    EXPECT_EQ(renderer.newestEnqueuedPtsSeconds(), 0.36);
    auto counters = renderer.takeHandoffCounters();
    EXPECT_EQ(counters.enqueued, 10);
    EXPECT_EQ(counters.lost, 0);
    EXPECT_NEAR(*counters.minimumGap, 0.04, 1e-9);
    EXPECT_NEAR(*counters.maximumGap, 0.04, 1e-9);
    EXPECT_FALSE(renderer.takeHandoffCounters().minimumGap); // gaps reset by each take
}

TEST(SampleBufferRendererTest, DropsUntimedLateAndSkippedFrames)
{
    auto sink = std::make_shared<RecordingFrameSink>();
    SampleBufferRenderer renderer(sink);
    renderer.setTimeline([](double s) { return s + 100; });
    renderer.enqueue(picture(), 1.0);
    renderer.enqueue(picture(), 0.5); // older than a frame already handed over
    renderer.enqueue(picture(), std::nan(""));
    renderer.flush(false, 3.0); // frames before 3.0 are skipped from now on
    renderer.enqueue(picture(), 2.9);
    renderer.enqueue(picture(), 3.0);
    renderer.syncDisplayQueue();

    EXPECT_EQ(times(*sink), (std::vector<double>{101.0, 103.0}));
    EXPECT_EQ(sink->flushCount(), 1);
    const auto c = renderer.takeHandoffCounters();
    EXPECT_EQ(c.lost, 2);
    EXPECT_EQ(c.skipped, 1);
}

TEST(SampleBufferRendererTest, ArrivalFloorFollowsTheFlushTime)
{
    auto sink = std::make_shared<RecordingFrameSink>();
    SampleBufferRenderer renderer(sink);
    renderer.setFelFrameRate(25);
    renderer.flush(true, 10.0, false);
    renderer.flush(true, std::nullopt, true); // keeps the floor and the skip time
    renderer.enqueue(picture(), 9.9);
    renderer.enqueue(picture(), 10.0);
    renderer.syncDisplayQueue();
    EXPECT_EQ(times(*sink), (std::vector<double>{10.0}));
    EXPECT_TRUE(sink->lastFlushRemovedImage());
}

TEST(SampleBufferRendererTest, PresentedFramesAndPreroll)
{
    auto sink = std::make_shared<RecordingFrameSink>();
    SampleBufferRenderer renderer(sink);
    EXPECT_EQ(renderer.prerollSatisfied(false, 0), false);
    EXPECT_FALSE(renderer.prerollSatisfied(true, 0)); // live without a frame rate: unknown
    EXPECT_FALSE(renderer.prerollSatisfied(false, std::nan("")));
    for (int i = 0; i < 5; ++i)
        renderer.enqueue(picture(), i * 0.04);
    EXPECT_EQ(renderer.prerollSatisfied(false, 0.0), true);   // 0.16 ahead >= 0.125
    EXPECT_EQ(renderer.prerollSatisfied(false, 0.05), false); // 0.11 ahead
    EXPECT_EQ(renderer.presentedFrames(0.05), 2);
    EXPECT_EQ(renderer.presentedFrames(0.0), 2); // only grows
    sink->currentStatus = FrameSink::Status::failed;
    EXPECT_EQ(renderer.presentedFrames(1.0), 2);
    renderer.flushFailedQueueBeforeResume();
    renderer.syncDisplayQueue();
    EXPECT_EQ(sink->flushCount(), 1);
}

TEST(SampleBufferRendererTest, AdmitFrameGatesPacketsAheadOfTheClock)
{
    auto sink = std::make_shared<RecordingFrameSink>();
    SampleBufferRenderer renderer(sink);
    // Without a dual-layer frame rate every packet is admitted.
    EXPECT_TRUE(renderer.admitFrame(true, 100, 0));
    renderer.setFrameRate(true, 25); // 9 frames = 0.36 s of lead allowed
    struct Case {
        bool armed;
        double packet, clock;
        bool admitted;
    };
    const Case cases[] = {
        {true, 10.00, 10.0, true},
        {true, 10.36, 10.0, true},
        {true, 10.40, 10.0, false},
        {false, 10.40, 10.0, true},
        {true, std::nan(""), 10.0, true},
        {true, 10.40, std::nan(""), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renderer.admitFrame(c.armed, c.packet, c.clock), c.admitted) << c.packet << " at " << c.clock;
    sink->ready = false;
    EXPECT_FALSE(renderer.admitFrame(false, 0, 0));
}

TEST(SampleBufferRendererTest, ReportsDisplaySizeAndStartsPictureInPictureOnce)
{
    auto sink = std::make_shared<RecordingFrameSink>();
    SampleBufferRenderer renderer(sink);
    std::vector<std::pair<int, int>> sizes;
    renderer.setDisplaySizeObserver([&](int w, int h) { sizes.emplace_back(w, h); });
    renderer.enqueue(picture(32, 16), 0);
    renderer.enqueue(picture(32, 16), 0.04);
    renderer.enqueue(picture(64, 32), 0.08);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{32, 16}, {64, 32}}));
    EXPECT_EQ(renderer.lastEnqueuedFrame()->width(), 64);

    int starts = 0;
    renderer.setPictureInPictureStartHandler([&] { ++starts; });
    renderer.updatePictureInPictureSubtitles({}, false, 0.5);
    renderer.updatePictureInPictureSubtitles({}, true, std::nan(""));
    renderer.updatePictureInPictureSubtitles({}, true, 1.0);
    EXPECT_EQ(starts, 1);
}

} // namespace
