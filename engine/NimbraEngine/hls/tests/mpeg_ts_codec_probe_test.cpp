#include "hls/mpeg_ts_codec_probe.h"

#include "ts_test_packets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace nimbra;
using Verdict = MPEGTransportStreamCodecProbe::Verdict;

using namespace nimbra::testing;

TEST(MPEGTransportStreamCodecProbe, VerdictTable)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Verdict verdict;
    };
    std::vector<uint8_t> hundred(100, 0);
    hundred[0] = 0x47;
    auto lostSync = nullPackets(2);
    lostSync[188] = 0x00;
    const Case cases[] = {
        {"empty", {}, Verdict::inconclusive},
        {"100 bytes of TS", hundred, Verdict::inconclusive},
        {"ID3", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, Verdict::otherCarriage},
        {"ADTS", {0xFF, 0xF1, 0x50, 0x80}, Verdict::otherCarriage},
        {"other first byte", {0x00, 0x47}, Verdict::otherCarriage},
        {"sync lost", lostSync, Verdict::otherCarriage},
        {"H.264 and AAC", pmtPacket({entry(0x1B), entry(0x0F)}), Verdict::otherCarriage},
        {"H.264, AAC and HEVC", pmtPacket({entry(0x1B), entry(0x0F), entry(0x24)}), Verdict::hevcInMPEGTS},
        {"private data with HEVC registration", pmtPacket({entry(0x06, kHEVCRegistration)}), Verdict::hevcInMPEGTS},
        {"registration of something else", pmtPacket({entry(0x06, {0x05, 0x04, 'A', 'C', '-', '3'})}), Verdict::otherCarriage},
        {"registration of length 3", pmtPacket({entry(0x06, {0x05, 0x03, 'H', 'E', 'V'})}), Verdict::otherCarriage},
        {"HEVC registration past the section end", pmtPacket({entry(0x06, kHEVCRegistration)}, 0x1000, -1, -3),
         Verdict::otherCarriage},
        {"PMT behind an adaptation field", pmtPacket({entry(0x24)}, 0x1000, 7), Verdict::hevcInMPEGTS},
        {"adaptation field fills the packet", pmtPacket({entry(0x24)}, 0x1000, 183), Verdict::inconclusive},
        {"PMT on PID 0x0000", pmtPacket({entry(0x24)}, 0x0000), Verdict::hevcInMPEGTS},
        {"131072 bytes without PMT", nullPackets(697), Verdict::inconclusive},
        {"PMT among null packets", concat(nullPackets(19), pmtPacket({entry(0x24)})), Verdict::hevcInMPEGTS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MPEGTransportStreamCodecProbe::verdict(c.bytes), c.verdict) << c.name;
}

TEST(MPEGTransportStreamCodecProbe, SectionContinuedInNextPacketIsNotSeen)
{
    // A section that lists the HEVC entry only after this packet ends.
    std::vector<std::vector<uint8_t>> entries;
    for (int i = 0; i < 34; ++i)
        entries.push_back(entry(0x0F));
    entries.push_back(entry(0x24));
    auto packet = pmtPacket(entries);
    auto bytes = concat(packet, nullPackets(1));
    EXPECT_EQ(MPEGTransportStreamCodecProbe::verdict(bytes), Verdict::otherCarriage);
}

// Transport streams written by ffmpeg itself name the codec they carry.
class FfmpegTransportStreams : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::system("ffmpeg -hide_banner -version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "ffmpeg is not installed";
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbra-ts-XXXXXX").string();
        if (const char* made = mkdtemp(pattern.data()))
            folder = made;
        else
            GTEST_SKIP() << "no private temporary folder";
    }
    static void TearDownTestSuite()
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    static std::vector<uint8_t> make(const std::string& name, const std::string& codecArguments)
    {
        const std::string path = folder + "/" + name + ".ts";
        const std::string command =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=160x90:rate=10 -f lavfi "
            "-i sine=frequency=440:sample_rate=48000 -t 1 -pix_fmt yuv420p " + codecArguments + " -f mpegts '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    }

    static inline std::string folder;
};

TEST_F(FfmpegTransportStreams, ProbeNamesTheVideoCodec)
{
    struct Case {
        const char* name;
        const char* arguments;
        Verdict verdict;
    };
    const Case cases[] = {
        {"h264_aac", "-c:v libx264 -preset ultrafast -c:a aac", Verdict::otherCarriage},
        {"hevc_aac", "-c:v libx265 -preset ultrafast -x265-params log-level=error -c:a aac", Verdict::hevcInMPEGTS},
        {"h264_ac3", "-c:v libx264 -preset ultrafast -c:a ac3", Verdict::otherCarriage},
        {"hevc_ac3", "-c:v libx265 -preset ultrafast -x265-params log-level=error -c:a ac3", Verdict::hevcInMPEGTS},
        {"aac_only", "-vn -c:a aac", Verdict::otherCarriage},
    };
    for (const Case& c : cases) {
        auto bytes = make(c.name, c.arguments);
        ASSERT_GT(bytes.size(), 188u) << c.name;
        if (bytes.size() > 131072)
            bytes.resize(131072); // what a probe reads of a segment at most
        EXPECT_EQ(MPEGTransportStreamCodecProbe::verdict(bytes), c.verdict) << c.name;
    }
}
