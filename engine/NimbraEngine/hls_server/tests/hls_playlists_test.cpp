#include "hls_server/hls_local_server.h"
#include <hls_provider/scripted_provider.h>

#include <gtest/gtest.h>

namespace nimbra {
namespace {

using testing::ScriptedProvider;

ScriptedProvider::Segment seg(double duration, int initVersion = 0, bool discontinuity = false)
{
    ScriptedProvider::Segment segment;
    segment.duration = duration;
    segment.initVersion = initVersion;
    segment.discontinuity = discontinuity;
    return segment;
}

void describeVariant(ScriptedProvider& p)
{
    p.codecs = "avc1.640028, mp4a.40.2";
    p.supplemental = "dvh1.08.06/db1p";
    p.size = {{1920, 1080}};
    p.rate = 23.976;
    p.range = HLSVideoRange::pq;
    p.peak = 12000000;
    p.average = 8000000;
    p.hdcp = "TYPE-0";
    p.captions = "NONE";
    p.audio = AudioRendition{"en", "English"};
    p.channels = "6";
    p.subtitles = {{3, "fr", "Français", false}, {4, std::nullopt, "Commentary", true}};
    p.iFrames = true;
}

TEST(HLSPlaylists, MasterPlaylistListsEveryAttributeInOrderAndTheHdrFormDropsOnlySupplementalCodecs)
{
    ScriptedProvider p;
    describeVariant(p);
    const std::string master = HLSLocalServer::masterPlaylist(p, false);
    EXPECT_EQ(master,
              "#EXTM3U\n"
              "#EXT-X-VERSION:7\n"
              "#EXT-X-INDEPENDENT-SEGMENTS\n"
              "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",LANGUAGE=\"en\",DEFAULT=YES,AUTOSELECT=YES,"
              "CHANNELS=\"6\"\n"
              "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"Français\",LANGUAGE=\"fr\",DEFAULT=NO,"
              "AUTOSELECT=NO,URI=\"subs_3.m3u8\"\n"
              "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"Commentary\",DEFAULT=NO,AUTOSELECT=NO,"
              "URI=\"subs_4.m3u8\"\n"
              "#EXT-X-STREAM-INF:BANDWIDTH=12000000,AVERAGE-BANDWIDTH=8000000,CODECS=\"avc1.640028, mp4a.40.2\","
              "SUPPLEMENTAL-CODECS=\"dvh1.08.06/db1p\",RESOLUTION=1920x1080,FRAME-RATE=23.976,VIDEO-RANGE=PQ,"
              "HDCP-LEVEL=TYPE-0,AUDIO=\"aud\",CLOSED-CAPTIONS=NONE,SUBTITLES=\"subs\"\n"
              "media.m3u8\n"
              "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=12000000,CODECS=\"avc1.640028\","
              "SUPPLEMENTAL-CODECS=\"dvh1.08.06/db1p\",RESOLUTION=1920x1080,VIDEO-RANGE=PQ,URI=\"iframe.m3u8\"\n");

    std::string expectedHdr = master;
    for (std::string::size_type at; (at = expectedHdr.find(",SUPPLEMENTAL-CODECS=\"dvh1.08.06/db1p\"")) != std::string::npos;)
        expectedHdr.erase(at, std::string(",SUPPLEMENTAL-CODECS=\"dvh1.08.06/db1p\"").size());
    EXPECT_EQ(HLSLocalServer::masterPlaylist(p, true), expectedHdr);
}

TEST(HLSPlaylists, MasterPlaylistWithLayoutAndJpegStillsAndWithoutCodecs)
{
    ScriptedProvider p;
    p.codecs = "hvc1.2.4.L153.B0";
    p.layout = "CH-STEREO";
    p.iFrames = true;
    p.iFrameFormat = IFrameRenditionFormat::jpeg(480, 270, 1574912);
    EXPECT_EQ(HLSLocalServer::masterPlaylist(p, false),
              "#EXTM3U\n#EXT-X-VERSION:12\n#EXT-X-INDEPENDENT-SEGMENTS\n"
              "#EXT-X-STREAM-INF:BANDWIDTH=5000000,CODECS=\"hvc1.2.4.L153.B0\",REQ-VIDEO-LAYOUT=\"CH-STEREO\"\n"
              "media.m3u8\n"
              "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1574912,CODECS=\"mjpg\",RESOLUTION=480x270,VIDEO-RANGE=SDR,"
              "URI=\"iframe.m3u8\"\n");
    p.codecs.reset();
    EXPECT_EQ(HLSLocalServer::masterPlaylist(p, false), "#EXTM3U\n");
    EXPECT_EQ(HLSLocalServer::masterPlaylist(p, true), "#EXTM3U\n");
}

TEST(HLSPlaylists, VideoCodecTagsKeepVideoEntriesOrTheInputUnchanged)
{
    EXPECT_EQ(HLSLocalServer::videoCodecTags("avc1.64001f, mp4a.40.2"), "avc1.64001f");
    EXPECT_EQ(HLSLocalServer::videoCodecTags("mp4a.40.2"), "mp4a.40.2");
    EXPECT_EQ(HLSLocalServer::videoCodecTags("ec-3,dvh1.05.06, hvc1.2.4.L150"), "dvh1.05.06,hvc1.2.4.L150");
}

TEST(HLSPlaylists, CompleteOnDemandPlaylistWithInitVersionsDiscontinuitiesAndBase)
{
    ScriptedProvider p;
    p.segments = {seg(6.006), seg(6.0), seg(4.5, 0, true), seg(6.0, 2), seg(2.25, 2)};
    EXPECT_EQ(HLSLocalServer::mediaPlaylist(p, 0, std::string("http://127.0.0.1:9/tok")),
              "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:7\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXT-X-PLAYLIST-TYPE:VOD\n"
              "#EXT-X-MAP:URI=\"http://127.0.0.1:9/tok/init.mp4\"\n"
              "#EXTINF:6.006,\nhttp://127.0.0.1:9/tok/seg0.mp4\n"
              "#EXTINF:6.000,\nhttp://127.0.0.1:9/tok/seg1.mp4\n"
              "#EXT-X-DISCONTINUITY\n#EXTINF:4.500,\nhttp://127.0.0.1:9/tok/seg2.mp4\n"
              "#EXT-X-MAP:URI=\"http://127.0.0.1:9/tok/init2.mp4\"\n"
              "#EXTINF:6.000,\nhttp://127.0.0.1:9/tok/seg3.mp4\n"
              "#EXTINF:2.250,\nhttp://127.0.0.1:9/tok/seg4.mp4\n"
              "#EXT-X-ENDLIST\n");
    p.segments.clear();
    EXPECT_EQ(HLSLocalServer::mediaPlaylist(p, 0, std::nullopt),
              "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXT-X-ENDLIST\n");
}

TEST(HLSPlaylists, GrowingOnDemandPlaylistSkipsUncutSegmentsAndEndsOnlyWhenComplete)
{
    ScriptedProvider p;
    p.listingComplete = false;
    p.segments = {seg(6.0), seg(0)};
    const std::string growing = HLSLocalServer::mediaPlaylist(p, 0, std::nullopt);
    EXPECT_EQ(growing, "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:0\n"
                       "#EXT-X-PLAYLIST-TYPE:EVENT\n#EXT-X-QUARZEL-REFRESH:0\n#EXT-X-MAP:URI=\"init.mp4\"\n"
                       "#EXTINF:6.000,\nseg0.mp4\n");
    // Each build advances the refresh counter, so successive playlists always differ.
    EXPECT_NE(HLSLocalServer::mediaPlaylist(p, 0, std::nullopt), growing);
    p.window = MediaPlaylistWindow{2, 0, 0, true, 0};
    EXPECT_EQ(HLSLocalServer::mediaPlaylist(p, 0, std::nullopt),
              "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:6.000,\nseg0.mp4\n#EXT-X-ENDLIST\n");
}

TEST(HLSPlaylists, OpenLivePlaylistCutsOverlongSegmentsAndPlacesTheRejoinStart)
{
    ScriptedProvider p;
    p.listingComplete.reset();
    p.blockReload = true;
    p.holdBackFloor = 12.5;
    p.segments = {seg(6), seg(6), seg(6), seg(6), seg(6), seg(6), seg(7.6), seg(6)};
    p.window = MediaPlaylistWindow{8, 1, 0, false, 2};
    p.rejoin = LiveRejoinStart{2, 1.25};
    EXPECT_EQ(HLSLocalServer::mediaPlaylist(p, 0, std::nullopt),
              "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-SERVER-CONTROL:CAN-BLOCK-RELOAD=YES,HOLD-BACK=18.000\n"
              "#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:1\n#EXT-X-DISCONTINUITY-SEQUENCE:2\n"
              "#EXT-X-START:TIME-OFFSET=7.250,PRECISE=YES\n#EXT-X-QUARZEL-REFRESH:0\n#EXT-X-MAP:URI=\"init.mp4\"\n"
              "#EXTINF:6.000,\nseg1.mp4\n#EXTINF:6.000,\nseg2.mp4\n#EXTINF:6.000,\nseg3.mp4\n"
              "#EXTINF:6.000,\nseg4.mp4\n#EXTINF:6.000,\nseg5.mp4\n");
    EXPECT_EQ(p.notedAxis, std::vector<int>{1});
    ASSERT_EQ(p.notedRejoin.size(), 1u);
    EXPECT_DOUBLE_EQ(p.notedRejoin[0].second, 7.25);

    // A start closer than three target durations to the end is left out.
    p.rejoin = LiveRejoinStart{4, 0};
    EXPECT_EQ(HLSLocalServer::mediaPlaylist(p, 0, std::nullopt).find("#EXT-X-START"), std::string::npos);
}

TEST(HLSPlaylists, RetiredEpochIsServedClosedAtItsEnd)
{
    ScriptedProvider p;
    p.listingComplete.reset();
    p.epoch = 3;
    p.retiredEnds[2] = 2;
    p.segments = {seg(6), seg(6), seg(6), seg(6)};
    EXPECT_EQ(HLSLocalServer::mediaPlaylist(p, 2, std::nullopt),
              "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXT-X-DISCONTINUITY-SEQUENCE:0\n#EXT-X-MAP:URI=\"init.mp4\"\n"
              "#EXTINF:6.000,\nseg0.mp4\n#EXTINF:6.000,\nseg1.mp4\n#EXT-X-ENDLIST\n");
    EXPECT_TRUE(p.notedAxis.empty());
}

TEST(HLSPlaylists, SubtitleAndIFramePlaylists)
{
    ScriptedProvider p;
    p.segments = {seg(6), seg(4.5)};
    EXPECT_EQ(HLSLocalServer::subtitlePlaylist(p, 3, 0),
              "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:11\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:10.500,\nsubs_3_0.vtt\n#EXT-X-ENDLIST\n");
    p.wholeProgram = false;
    EXPECT_EQ(HLSLocalServer::subtitlePlaylist(p, 3, 0),
              "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:6.000,\nsubs_3_0.vtt\n#EXTINF:4.500,\nsubs_3_1.vtt\n#EXT-X-ENDLIST\n");
    EXPECT_EQ(HLSLocalServer::iFramePlaylist(p, std::string("http://h:1/t/")),
              "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-I-FRAMES-ONLY\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-MAP:URI=\"http://h:1/t/iframe_init.mp4\"\n"
              "#EXTINF:6.000,\nhttp://h:1/t/iframe0.mp4\n#EXTINF:4.500,\nhttp://h:1/t/iframe1.mp4\n#EXT-X-ENDLIST\n");
    p.segments.clear();
    EXPECT_EQ(HLSLocalServer::iFramePlaylist(p, std::nullopt),
              "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-I-FRAMES-ONLY\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-MAP:URI=\"iframe_init.mp4\"\n#EXT-X-ENDLIST\n");
}

TEST(HLSPlaylists, RequestPathParsers)
{
    EXPECT_EQ(HLSLocalServer::parseBlockingReloadMSN("_HLS_msn=abc&_HLS_msn=12"), 12);
    EXPECT_EQ(HLSLocalServer::parseBlockingReloadMSN("_HLS_msn=-1"), std::nullopt);
    EXPECT_EQ(HLSLocalServer::parseBlockingReloadMSN(""), std::nullopt);
    EXPECT_EQ(HLSLocalServer::parseBlockingReloadMSN("x=1&&_HLS_msn=0"), 0);

    using Sub = std::pair<int, std::optional<int>>;
    EXPECT_EQ(HLSLocalServer::parseSubtitlePath("subs_2.m3u8"), Sub(2, std::nullopt));
    EXPECT_EQ(HLSLocalServer::parseSubtitlePath("/subs_2_7.vtt"), Sub(2, 7));
    EXPECT_EQ(HLSLocalServer::parseSubtitlePath("/subs_2_.vtt"), std::nullopt);
    EXPECT_EQ(HLSLocalServer::parseSubtitlePath("/subs_x_1.vtt"), std::nullopt);

    EXPECT_EQ(HLSLocalServer::parseIFrameFragmentIndex("/iframe12.mp4"), 12);
    EXPECT_EQ(HLSLocalServer::parseIFrameFragmentIndex("/iframe.mp4"), std::nullopt);
    EXPECT_EQ(HLSLocalServer::parseIFrameFragmentIndex("/iframe1a.mp4"), std::nullopt);
}

} // namespace
} // namespace nimbra
