// NAL framing conversions, the framing latch and the NAL chain checks.
#include "bitstream/nal_framing.h"
#include "bitstream/nal_framing_latch.h"
#include "diagnostics/packet_census.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace nimbra {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> unitsOf(const Bytes& data)
{
    std::vector<Bytes> units;
    for (const auto& [s, e] : annexBNALRanges(data.data(), data.data() + data.size()))
        units.emplace_back(data.begin() + std::ptrdiff_t(s), data.begin() + std::ptrdiff_t(e));
    return units;
}

TEST(NALFraming, AnnexBRanges)
{
    EXPECT_EQ(unitsOf({0, 0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB}),
              (std::vector<Bytes>{{0x67, 0xAA}, {0x68, 0xBB}}))
        << "the zero byte before the second start code belongs to the start code";
    EXPECT_TRUE(unitsOf({0, 0, 1, 0, 0, 0, 0}).empty()) << "only zero bytes after a start code";
    EXPECT_TRUE(unitsOf({0, 0, 1}).empty());
    EXPECT_TRUE(annexBNALRanges(nullptr, nullptr).empty());
}

TEST(NALFraming, AnnexBPacketBecomesLengthPrefixedInPlace)
{
    AVPacket* packet = PacketCensus::allocatePacket();
    const uint8_t input[] = {0, 0, 0, 1, 0x65, 0x88, 0x80};
    ASSERT_EQ(av_new_packet(packet, sizeof input), 0);
    std::memcpy(packet->data, input, sizeof input);
    packet->pts = 42;
    packet->flags = AV_PKT_FLAG_KEY;
    ASSERT_TRUE(convertAnnexBPacketToLengthPrefixed(packet));
    EXPECT_EQ(Bytes(packet->data, packet->data + packet->size), (Bytes{0, 0, 0, 3, 0x65, 0x88, 0x80}));
    EXPECT_EQ(packet->pts, 42);
    EXPECT_EQ(packet->flags, AV_PKT_FLAG_KEY);

    av_packet_unref(packet);
    const uint8_t none[] = {1, 2, 3, 4};
    ASSERT_EQ(av_new_packet(packet, sizeof none), 0);
    std::memcpy(packet->data, none, sizeof none);
    EXPECT_FALSE(convertAnnexBPacketToLengthPrefixed(packet));
    EXPECT_EQ(packet->size, 4);
    PacketCensus::releasePacket(packet);
}

TEST(NALFraming, HvcCUnitsAndAnnexBParameterSets)
{
    Bytes record(22, 0);
    record[0] = 1;
    record.push_back(2); // two arrays
    record.insert(record.end(), {0xA0, 0, 1, 0, 2, 0x40, 0x01});       // VPS, one unit
    record.insert(record.end(), {0xA1, 0, 2, 0, 2, 0x42, 0x01, 0, 0}); // SPS array: second unit of length 0
    EXPECT_EQ(hvcCNALUnits(record.data(), int(record.size())), (std::vector<Bytes>{{0x40, 0x01}, {0x42, 0x01}}));
    EXPECT_EQ(annexBParameterSetData(record.data(), int(record.size()), 4, false),
              (Bytes{0, 0, 0, 1, 0x40, 0x01, 0, 0, 0, 1, 0x42, 0x01}));
    const Bytes annexB = {0, 0, 1, 0x40, 0x01};
    EXPECT_EQ(annexBParameterSetData(annexB.data(), int(annexB.size()), 4, true), annexB);
    EXPECT_TRUE(annexBParameterSetData(record.data(), 0, 4, false).empty());
    EXPECT_TRUE(hvcCNALUnits(record.data(), 23).empty());
}

TEST(NALFraming, PacketUnitsAsAnnexB)
{
    // Length-prefixed: the last length field claims more than remains.
    const Bytes prefixed = {0, 0, 0, 2, 0x41, 0x9A, 0, 0, 0, 9, 0x41};
    EXPECT_EQ(annexBPacketData(prefixed.data(), int(prefixed.size()), 4, false), (Bytes{0, 0, 0, 1, 0x41, 0x9A}));
    // Annex B: 3-byte start codes come out as 4-byte ones; bytes before the first are dropped.
    const Bytes annexB = {0xFF, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x65, 0x11};
    EXPECT_EQ(annexBPacketData(annexB.data(), int(annexB.size()), 0, true),
              (Bytes{0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x65, 0x11}));
    const Bytes noStartCode = {1, 2, 3, 4, 5};
    EXPECT_TRUE(annexBPacketData(noStartCode.data(), int(noStartCode.size()), 0, true).empty());
}

TEST(NALFramingLatch, LengthSizeFromConfigurationRecords)
{
    Bytes avcC = {1, 0x64, 0, 0x28, 0xFF, 0xE1};
    EXPECT_EQ(NALFramingLatch::lengthSize(27, avcC), 4);
    avcC[4] = 0xFD;
    EXPECT_EQ(NALFramingLatch::lengthSize(27, avcC), 2);
    Bytes hvcC(23, 0);
    hvcC[0] = 1;
    hvcC[21] = 0x0F;
    EXPECT_EQ(NALFramingLatch::lengthSize(173, hvcC), 4);
    EXPECT_FALSE(NALFramingLatch::lengthSize(173, Bytes(hvcC.begin(), hvcC.begin() + 22)));
    EXPECT_FALSE(NALFramingLatch::lengthSize(27, Bytes{0, 0, 0, 1, 0x67, 0x64}));
    EXPECT_FALSE(NALFramingLatch::lengthSize(86018, avcC));
}

TEST(NALFramingLatch, ChainChecks)
{
    struct Case {
        Bytes sample;
        int size;
        bool confirmed;
        NALChainLength expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 2, 0x41, 0x9A}, 4, false, {true, 0}},
        {{0, 0, 0, 2, 0x41, 0x9A, 0, 0, 0, 5, 0x41}, 4, false, {false, 6}},
        {{0, 0, 0, 9, 0x41, 0x9A}, 4, false, {false, 0}},
        {{0, 0, 0, 1, 0x65, 0x88}, 4, true, {true, 0}},         // Annex B start code
        {{0, 0, 1, 0x65, 0x88, 0x80}, 4, false, {true, 0}},     // 3-byte start code, unconfirmed
        {{0, 0, 1, 0x65, 0x88, 0x80}, 4, true, {false, 0}},     // confirmed: a 257-byte unit that runs out
        {{0, 2, 0x41, 0x9A, 0, 0}, 2, false, {false, 4}},       // zero length stops the walk
        {{0x41}, 4, false, {true, 0}},                           // shorter than one length field
        {{0, 0, 0, 2, 0x41, 0x9A}, 5, false, {true, 0}},        // unusable size
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(completeNALChainLength(cases[i].sample, cases[i].size, cases[i].confirmed), cases[i].expected)
            << "case " << i;
    const auto exact = lengthPrefixedChainIsExact(Bytes{0, 0, 0, 1, 0x41, 0, 0, 0, 1, 0x42}, 4);
    EXPECT_EQ(exact.units, 2);
    EXPECT_TRUE(exact.exact);
    EXPECT_FALSE(lengthPrefixedChainIsExact(Bytes{0, 0, 0, 1}, 4).exact);

    NALFramingLatch latch;
    EXPECT_FALSE(latch.confirmed());
    latch.confirm();
    EXPECT_TRUE(latch.confirmed());
}

} // namespace
} // namespace nimbra
