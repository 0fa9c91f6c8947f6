#include "http1/segment_head_probes.h"

#include <gtest/gtest.h>

using namespace nimbra;

TEST(SegmentHeadProbes, CarriageSniff)
{
    struct Case {
        std::vector<uint8_t> bytes;
        SegmentCarriage carriage;
    };
    const Case cases[] = {
        {{}, SegmentCarriage::other},
        {{0x47, 0x40}, SegmentCarriage::transportStream},
        {{0xFF, 0xF1}, SegmentCarriage::rawADTS},
        {{0xFF, 0xF9}, SegmentCarriage::rawADTS},
        {{0xFF, 0xF3}, SegmentCarriage::other},
        {{0xFF}, SegmentCarriage::other},
        {{'I', 'D', '3'}, SegmentCarriage::id3PackedAudio},
        {{'I', 'D', '4'}, SegmentCarriage::other},
        {{'I', 'D'}, SegmentCarriage::other},
        {{0x00, 0x00, 0x01}, SegmentCarriage::other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sniffSegmentCarriage(c.bytes), c.carriage);
}

namespace {
std::vector<uint8_t> privFrame(int version, const std::string& owner, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> body(owner.begin(), owner.end());
    body.push_back(0);
    body.insert(body.end(), data.begin(), data.end());
    std::vector<uint8_t> frame{'P', 'R', 'I', 'V'};
    const auto size = static_cast<uint32_t>(body.size());
    if (version == 4)
        frame.insert(frame.end(), {uint8_t((size >> 21) & 0x7F), uint8_t((size >> 14) & 0x7F), uint8_t((size >> 7) & 0x7F), uint8_t(size & 0x7F)});
    else
        frame.insert(frame.end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
    frame.insert(frame.end(), {0, 0});
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

std::vector<uint8_t> id3Tag(int version, uint8_t flags, const std::vector<uint8_t>& extended,
                            const std::vector<std::vector<uint8_t>>& frames, std::size_t padding = 0)
{
    std::vector<uint8_t> content = extended;
    for (const auto& frame : frames)
        content.insert(content.end(), frame.begin(), frame.end());
    content.resize(content.size() + padding, 0);
    const auto size = static_cast<uint32_t>(content.size());
    std::vector<uint8_t> tag{'I', 'D', '3', uint8_t(version), 0, flags, uint8_t((size >> 21) & 0x7F),
                             uint8_t((size >> 14) & 0x7F), uint8_t((size >> 7) & 0x7F), uint8_t(size & 0x7F)};
    tag.insert(tag.end(), content.begin(), content.end());
    return tag;
}

const std::string kOwner = "com.apple.streaming.transportStreamTimestamp";
} // namespace

TEST(SegmentHeadProbes, Id3TransportStreamTimestamp)
{
    const std::vector<uint8_t> allBits{0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    // Version 2.3 with an extended header (32-bit size 6, plus its 4 size bytes).
    const std::vector<uint8_t> extended3{0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    auto v3 = id3Tag(3, 0x40, extended3, {privFrame(3, "other.owner", {1, 2}), privFrame(3, kOwner, allBits)});
    EXPECT_EQ(id3TransportStreamTimestamp(v3), 8589934591LL);

    auto v4 = id3Tag(4, 0, {}, {privFrame(4, kOwner, {0, 0, 0, 0, 0, 0, 0x01, 0x00})});
    EXPECT_EQ(id3TransportStreamTimestamp(v4), 256);

    auto unsynchronised = id3Tag(4, 0x80, {}, {privFrame(4, kOwner, allBits)});
    EXPECT_FALSE(id3TransportStreamTimestamp(unsynchronised));
    auto shortData = id3Tag(4, 0, {}, {privFrame(4, kOwner, {1, 2, 3})});
    EXPECT_FALSE(id3TransportStreamTimestamp(shortData));
    auto tooFar = id3Tag(4, 0, {}, {privFrame(4, "pad", std::vector<uint8_t>(4200, 0)), privFrame(4, kOwner, allBits)});
    EXPECT_FALSE(id3TransportStreamTimestamp(tooFar));
    auto version2 = id3Tag(2, 0, {}, {privFrame(3, kOwner, allBits)});
    EXPECT_FALSE(id3TransportStreamTimestamp(version2));
    EXPECT_FALSE(id3TransportStreamTimestamp(std::vector<uint8_t>{'I', 'D', '3'}));
    auto padded = id3Tag(4, 0, {}, {}, 40);
    EXPECT_FALSE(id3TransportStreamTimestamp(padded));
}

TEST(SegmentHeadProbes, ArrivalCadence)
{
    LiveArrivalCadenceMeter meter;
    EXPECT_FALSE(meter.gap(5));
    for (int i = 0; i < 10; ++i)
        meter.record(i);
    EXPECT_EQ(meter.recentIntervals, std::vector<double>(8, 1.0));
    meter.record(9); // same time: no interval
    EXPECT_EQ(meter.recentIntervals.size(), 8u);
    meter.record(13);
    EXPECT_EQ(meter.longestInterval(), 4.0);
    EXPECT_EQ(meter.gap(14), 4.0);
    EXPECT_EQ(meter.gap(20), 7.0);
    EXPECT_EQ(meter.gap(10), 4.0); // the present before the last arrival counts as 0
}

TEST(SegmentHeadProbes, SubtitleRenditionEquality)
{
    LiveSubtitleRenditionInfo a{"English", std::nullopt, true, false, "https://h/s.m3u8"};
    auto b = a;
    EXPECT_EQ(a, b);
    b.language = "en";
    EXPECT_NE(a, b);
}
