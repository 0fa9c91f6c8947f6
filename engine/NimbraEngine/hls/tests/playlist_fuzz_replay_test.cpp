#include "hls/fuzz/fuzz_replay.h"
#include "hls/fuzz/playlist_fuzz_entry.h"

#include <gtest/gtest.h>

// The playlist parser against its seed corpus and mutations of it: no crash, no broken promise.
TEST(PlaylistFuzzReplay, CorpusAndMutationsParseSafely)
{
    auto corpus = nimbra::fuzz::loadCorpus(NIMBRA_PLAYLIST_CORPUS);
    ASSERT_FALSE(corpus.empty());
    const std::vector<std::string> tokens{
        "#EXTM3U", "#EXT-X-TARGETDURATION:", "#EXTINF:", "#EXT-X-MEDIA-SEQUENCE:", "#EXT-X-KEY:METHOD=AES-128,URI=\"",
        "#EXT-X-STREAM-INF:", "#EXT-X-MEDIA:TYPE=AUDIO,", "#EXT-X-PROGRAM-DATE-TIME:", "#EXT-X-DISCONTINUITY",
        "\n", "\r\n", "\r", "\xE2\x80\xA8", "\xC2\x85", ",", "=", "\"", "nan", "inf", "-1", "0x1p9999",
        "4611686018427387904", "9223372036854775808", "IV=0x", "2024-02-30T25:61:61.999+9999", "\xFF", " ",
    };
    const auto runs = nimbra::fuzz::replayWithMutations(corpus, tokens, nimbra::fuzz::playlistFuzzOne, 4000, 20261217);
    EXPECT_EQ(runs, corpus.size() + 4000);
}
