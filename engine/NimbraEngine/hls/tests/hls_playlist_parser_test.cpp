#include "hls/hls_ingest_error.h"
#include "hls/hls_playlist.h"

#include <gtest/gtest.h>

#include <string>

using namespace nimbra;

namespace {

std::string failureOf(const std::string& text)
{
    try {
        HLSPlaylist::parse(text);
    } catch (const HLSIngestError& error) {
        EXPECT_EQ(error.errorCase(), HLSIngestError::Case::playlistInvalid);
        return error.reasonText();
    }
    return "<parsed>";
}

HLSMediaPlaylist media(const std::string& text)
{
    auto playlist = HLSPlaylist::parse(text);
    EXPECT_TRUE(playlist.isMedia());
    return playlist.isMedia() ? *playlist.media() : HLSMediaPlaylist{};
}

HLSMasterPlaylist master(const std::string& text)
{
    auto playlist = HLSPlaylist::parse(text);
    EXPECT_TRUE(playlist.isMaster());
    return playlist.isMaster() ? *playlist.master() : HLSMasterPlaylist{};
}

std::array<uint8_t, 16> ivEndingIn(uint8_t last)
{
    std::array<uint8_t, 16> iv{};
    iv[15] = last;
    return iv;
}

} // namespace

// Every rejection and the exact reason text it carries.
TEST(HLSPlaylistParser, RejectionsCarryTheirReasonTexts)
{
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::string longLine(65537, ' ');
    const Case cases[] = {
        {"", "missing #EXTM3U"},
        {"   \n\r\n", "missing #EXTM3U"},
        {"\xEF\xBB\xBF#EXTM3U\n#EXT-X-TARGETDURATION:6\na.ts\n", "missing #EXTM3U"},
        {"#EXT-X-VERSION:3\n#EXTM3U\n", "missing #EXTM3U"},
        {"#EXTM3U\n" + longLine + "\n", "playlist line exceeds 65536 bytes"},
        {"#EXTM3U\n#EXTINF:4,\na.ts\n", "missing TARGETDURATION"},
        {"#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-TARGETDURATION:abc\n#EXTINF:4,\na.ts\n", "missing TARGETDURATION"},
        {"#EXTM3U\n#EXT-X-TARGETDURATION:6\n", "no segments"},
        {"#EXTM3U\n#EXT-X-TARGETDURATION:604800.5\na.ts\n", "TARGETDURATION out of range"},
        {"#EXTM3U\n#EXT-X-TARGETDURATION:inf\na.ts\n", "TARGETDURATION out of range"},
        {"#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:-1\na.ts\n", "media sequence out of range"},
        {"#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:4611686018427387904\na.ts\n",
         "media sequence out of range"},
        {"#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:nan,\na.ts\n", "EXTINF out of range"},
        {"#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:604801,\na.ts\n", "EXTINF out of range"},
        {"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n", "master playlist without variants"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf(c.text), c.reason) << c.text.substr(0, 80);
}

TEST(HLSPlaylistParser, LineLengthLimitIsInclusive)
{
    const std::string uri(65536, 'a');
    auto playlist = media("#EXTM3U\n#EXT-X-TARGETDURATION:6\n" + uri + "\n");
    EXPECT_EQ(playlist.segments.at(0).uri, uri);
}

TEST(HLSPlaylistParser, LineBreaksAndBlanksParseAlike)
{
    const std::string lf = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\na.ts\n#EXTINF:5,\nb.ts\n#EXT-X-ENDLIST\n";
    const std::string mixed =
        "  #EXTM3U  \r\n\r\n#EXT-X-TARGETDURATION:6\r#EXTINF:6,\r\n\ta.ts\xE2\x80\xA8#EXTINF:5,\xC2\x85" "b.ts\f#EXT-X-ENDLIST";
    EXPECT_EQ(media(lf), media(mixed));
}

TEST(HLSPlaylistParser, MediaPlaylistFieldsAndFallbacks)
{
    auto playlist = media(
        "#EXTM3U\n"
        "noTarget.ts\n"
        "#EXT-X-TARGETDURATION:-2\n"
        "#EXT-X-MEDIA-SEQUENCE:x\n"
        "#EXTINF:,,4.0,Title\n"
        "a.ts\n"
        "#EXTINF: 4.0,\n"
        "b.ts\n"
        "#EXTINF:zzz\n"
        "#EXT-X-DISCONTINUITY-SEQUENCE:3\n"
        "c.ts\n"
        "#EXT-X-DISCONTINUITY\n"
        "d.ts\n"
        "e.ts\n"
        "#EXT-X-MAP:URI=\"init.mp4\"\n"
        "#EXT-X-BYTERANGE:100@0\n"
        "#EXT-X-ENDLIST\n");
    ASSERT_EQ(playlist.segments.size(), 6u);
    EXPECT_EQ(playlist.targetDuration, -2);
    EXPECT_EQ(playlist.mediaSequence, 0);
    EXPECT_EQ(playlist.segments[0].duration, 0);  // no target duration known yet
    EXPECT_EQ(playlist.segments[1].duration, 4.0); // leading commas skipped, title ignored
    EXPECT_EQ(playlist.segments[2].duration, -2);  // blank after the colon: not a number
    EXPECT_EQ(playlist.segments[3].duration, -2);
    EXPECT_FALSE(playlist.segments[3].discontinuityBefore);
    EXPECT_TRUE(playlist.segments[4].discontinuityBefore);
    EXPECT_FALSE(playlist.segments[5].discontinuityBefore);
    EXPECT_TRUE(playlist.hasMap);
    EXPECT_TRUE(playlist.hasEndList);
    EXPECT_FALSE(playlist.isEncrypted);
    EXPECT_EQ(playlist.segments[1].uri, "a.ts");
}

TEST(HLSPlaylistParser, TargetDurationAndSequenceBounds)
{
    EXPECT_EQ(media("#EXTM3U\n#EXT-X-TARGETDURATION:604800\na.ts\n").targetDuration, 604800);
    auto top = media("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:4611686018427387903\na.ts\n");
    EXPECT_EQ(top.mediaSequence, 4611686018427387903LL);
    EXPECT_EQ(media("#EXTM3U\n#EXT-X-TARGETDURATION:0x1p3\na.ts\n").targetDuration, 8); // strtod hex float
}

TEST(HLSPlaylistParser, KeysAndInitialisationVectors)
{
    auto playlist = media(
        "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:7\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"key1\"\n"
        "a.ts\nb.ts\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"key2\",IV=0X000102030405060708090A0B0C0D0E0F\n"
        "c.ts\nd.ts\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"key3\",IV=0x0001020304050607080910111213141\n"
        "e.ts\n"
        "#EXT-X-KEY:METHOD=NONE\n"
        "f.ts\n");
    ASSERT_EQ(playlist.segments.size(), 6u);
    EXPECT_EQ(playlist.segments[0].crypt->keyURI, "key1");
    EXPECT_EQ(playlist.segments[0].crypt->iv, ivEndingIn(7));
    EXPECT_EQ(playlist.segments[1].crypt->iv, ivEndingIn(8));
    const std::array<uint8_t, 16> explicitIV{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(playlist.segments[2].crypt->iv, explicitIV);
    EXPECT_EQ(playlist.segments[3].crypt->iv, explicitIV);
    EXPECT_EQ(playlist.segments[4].crypt->iv, ivEndingIn(11)); // 31 digits: derived IV
    EXPECT_FALSE(playlist.segments[5].crypt);
    EXPECT_TRUE(playlist.isEncrypted);
    EXPECT_FALSE(playlist.hasUnsupportedEncryption);
}

TEST(HLSPlaylistParser, UnsupportedEncryptionFlags)
{
    auto sample = media("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\na.ts\n"
                        "#EXT-X-KEY:METHOD=NONE\nb.ts\n");
    EXPECT_TRUE(sample.isEncrypted);
    EXPECT_TRUE(sample.hasUnsupportedEncryption);
    EXPECT_FALSE(sample.segments[0].crypt);
    EXPECT_FALSE(sample.segments[1].crypt);

    auto lower = media("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-KEY:METHOD=aes-128,URI=\"k\"\na.ts\n");
    EXPECT_TRUE(lower.hasUnsupportedEncryption);
    auto noURI = media("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-KEY:METHOD=AES-128\na.ts\n");
    EXPECT_TRUE(noURI.isEncrypted);
    EXPECT_TRUE(noURI.hasUnsupportedEncryption);
    EXPECT_FALSE(noURI.segments[0].crypt);
}

TEST(HLSPlaylistParser, ProgramDateTimeExtrapolates)
{
    auto playlist = media(
        "#EXTM3U\n#EXT-X-TARGETDURATION:6\n"
        "#EXT-X-PROGRAM-DATE-TIME:2024-03-01T10:00:00.500Z\n"
        "#EXTINF:6,\na.ts\n#EXTINF:4,\nb.ts\n#EXTINF:5,\nc.ts\n"
        "#EXT-X-PROGRAM-DATE-TIME:not a date\n"
        "#EXTINF:5,\nd.ts\n");
    const auto first = *playlist.segments[0].programDateTime;
    EXPECT_DOUBLE_EQ(first.time_since_epoch().count(), 1709287200.5);
    EXPECT_DOUBLE_EQ((*playlist.segments[1].programDateTime - first).count(), 6);
    EXPECT_DOUBLE_EQ((*playlist.segments[2].programDateTime - first).count(), 10);
    EXPECT_FALSE(playlist.segments[3].programDateTime);

    struct Case {
        const char* text;
        double seconds;
    };
    const Case zones[] = {
        {"2024-03-01T10:00:00Z", 1709287200},         {" 2024-03-01T11:00:00+0100\t", 1709287200},
        {"2024-03-01T05:30:00-04:30", 1709287200},    {"2024-03-01T10:00:00", 1709287200},
        {"1970-01-01T00:00:00.25Z", 0.25},
    };
    for (const Case& c : zones) {
        auto instant = HLSPlaylist::parseProgramDateTime(c.text);
        ASSERT_TRUE(instant) << c.text;
        EXPECT_DOUBLE_EQ(instant->time_since_epoch().count(), c.seconds) << c.text;
    }
    EXPECT_FALSE(HLSPlaylist::parseProgramDateTime("2024-13-01T10:00:00Z"));
    EXPECT_FALSE(HLSPlaylist::parseProgramDateTime("2024-03-01 10:00:00Z"));
}

TEST(HLSPlaylistParser, SequenceNumbersFollowFromPosition)
{
    auto playlist = media("#EXTM3U\n#EXT-X-TARGETDURATION:6\na.ts\nb.ts\nc.ts\n");
    EXPECT_EQ(playlist.mediaSequence, 0);
    EXPECT_EQ(playlist.endSequence(), 3);
}

TEST(HLSPlaylistParser, MasterPlaylist)
{
    auto playlist = master(
        "#EXTM3U\n"
        "stray.m3u8\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",DEFAULT=YES,URI=\"en.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"German\",DEFAULT=yes,URI=\"de.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"muxed\",NAME=\"Main\"\n"
        "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"Deutsch URI=y\",LANGUAGE=\"de\",FORCED=YES,URI=\"s.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"x\"\n"
        "#EXT-X-MEDIA:TYPE=CLOSED-CAPTIONS,GROUP-ID=\"cc\",INSTREAM-ID=\"CC1\",URI=\"cc\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=800000,AUDIO=\"aud\",SUBTITLES=\"subs\"\n"
        "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1,URI=\"iframe.m3u8\"\n"
        "low.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=fast\n"
        "mid.m3u8\n"
        "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=5\n"
        "#EXTINF:6,\n"
        "high.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=9\n");
    ASSERT_EQ(playlist.variants.size(), 3u);
    EXPECT_EQ(playlist.variants[0], (HLSVariant{800000, "low.m3u8", "aud", "subs"}));
    EXPECT_EQ(playlist.variants[1], (HLSVariant{0, "mid.m3u8", std::nullopt, std::nullopt}));
    EXPECT_EQ(playlist.variants[2], (HLSVariant{0, "high.m3u8", std::nullopt, std::nullopt}));
    EXPECT_EQ(playlist.demuxedAudioGroupIDs, (std::set<std::string>{"aud"}));
    ASSERT_EQ(playlist.audioRenditions.size(), 2u);
    EXPECT_TRUE(playlist.audioRenditions[0].isDefault);
    EXPECT_FALSE(playlist.audioRenditions[1].isDefault);
    ASSERT_EQ(playlist.subtitleRenditions.size(), 1u);
    EXPECT_EQ(playlist.subtitleRenditions[0], (HLSSubtitleRendition{"subs", "s.m3u8", "Deutsch URI=y", "de", false, true}));
}

TEST(HLSPlaylistParser, StreamInfAnywhereMakesAMasterPlaylist)
{
    auto playlist = master("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg.ts\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n");
    ASSERT_EQ(playlist.variants.size(), 1u);
    EXPECT_EQ(playlist.variants[0].uri, "v.m3u8");
}

TEST(HLSPlaylistParser, AttributeValues)
{
    struct Case {
        const char* name;
        const char* line;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"URI", "#EXT-X-KEY:METHOD=AES-128,URI=\"k\"", "k"},
        {"URI", "#EXT-X-MEDIA:KEY-URI=\"x\"", std::nullopt},            // tail of a longer name
        {"URI", "#EXT-X-MEDIA:NAME=\"a,URI=y\"", std::nullopt},         // inside quotes
        {"URI", "#EXT-X-KEY:METHOD=AES-128, URI=\"k\"", std::nullopt},  // after a blank
        {"URI", "#EXT-X-KEY:URI=\"open", std::nullopt},                 // no closing quote
        {"IV", "#EXT-X-KEY:IV=,URI=\"k\"", ""},                          // unquoted empty
        {"METHOD", "#EXT-X-KEY:METHOD=NONE", "NONE"},
        {"BANDWIDTH", "#EXT-X-STREAM-INF:BANDWIDTH=12 ,X=1", "12 "},     // not trimmed
        {"NAME", "#EXT-X-MEDIA:NAME=\"\xFF\"", "\xEF\xBF\xBD"},          // repaired UTF-8
        {"method", "#EXT-X-KEY:METHOD=NONE", std::nullopt},              // case-sensitive
    };
    for (const Case& c : cases)
        EXPECT_EQ(HLSPlaylist::attributeValue(c.name, c.line), c.value) << c.line;
}

TEST(HLSPlaylistModel, EqualityCoversEveryField)
{
    const std::string base = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\na.ts\n";
    auto plain = media(base);
    auto withMap = media(base + "#EXT-X-MAP:URI=\"i\"\n");
    EXPECT_NE(plain, withMap);
    auto dated = media("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-PROGRAM-DATE-TIME:2024-03-01T10:00:00Z\n#EXTINF:6,\na.ts\n");
    EXPECT_NE(plain, dated);
    EXPECT_EQ(HLSVariant{}, (HLSVariant{0, "", std::nullopt, std::nullopt}));
}
