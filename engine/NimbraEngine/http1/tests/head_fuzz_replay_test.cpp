#include "hls/fuzz/fuzz_replay.h"
#include "http1/fuzz/head_fuzz_entry.h"

#include <gtest/gtest.h>

// The response-head parser, framing, reuse verdict and chunked decoder against their seed
// corpus and mutations of it: no crash, never more body out than bytes in.
TEST(HeadFuzzReplay, CorpusAndMutationsParseSafely)
{
    auto corpus = nimbra::fuzz::loadCorpus(NIMBRA_HEAD_CORPUS);
    ASSERT_FALSE(corpus.empty());
    const std::vector<std::string> tokens{
        "HTTP/1.1 ", "200", " OK", "\r\n", "\r\n\r\n", "Content-Length: ", "Transfer-Encoding: chunked",
        "Connection: close", ";ext=\"x\"", "0\r\n\r\n", "ffffffffffffffff", "-5", "+42", ":", "\xFF\xFE", "\n",
    };
    const auto runs = nimbra::fuzz::replayWithMutations(corpus, tokens, nimbra::fuzz::headFuzzOne, 4000, 1217);
    EXPECT_EQ(runs, corpus.size() + 4000);
}
