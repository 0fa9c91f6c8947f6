#include "hls/fuzz/fuzz_replay.h"
#include "server_plex/fuzz/server_answer_fuzz_entry.h"

#include <gtest/gtest.h>

// The mapping of server answers into models against the seed corpus and mutations of it: no
// crash, whatever the shape, nesting or values.
TEST(ServerAnswerFuzzReplay, CorpusAndMutationsMapSafely)
{
    const auto corpus = nimbra::fuzz::loadCorpus(ORVANE_SERVER_ANSWER_CORPUS);
    ASSERT_FALSE(corpus.empty());
    const std::vector<std::string> tokens{
        "{", "}", "[", "]", ",", ":", "null", "true", "-1", "1e308", "-9223372036854775809", "18446744073709551616",
        "\"\"", "\"Metadata\"", "\"Media\"", "\"Part\"", "\"Stream\"", "\"Policy\"", "\"Thumbnails\"",
        "\"AspectRatio\"", "\"\\u0000\"", "\"\\ud800\"", std::string(300, '['), "\xFF\xFE",
    };
    const auto runs = nimbra::fuzz::replayWithMutations(corpus, tokens, orvane::fuzz::serverAnswerFuzzOne, 4000, 3901);
    EXPECT_EQ(runs, corpus.size() + 4000);
}
