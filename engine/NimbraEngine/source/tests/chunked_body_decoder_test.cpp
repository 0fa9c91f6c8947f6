// The chunked transfer decoding the held connection relies on (the decoder lives with the
// HTTP/1.1 transport, which shares it).
#include "http1/chunked_body_decoder.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

void feed(ChunkedBodyDecoder& decoder, const std::string& bytes)
{
    decoder.buffer.insert(decoder.buffer.end(), bytes.begin(), bytes.end());
}

std::string drain(ChunkedBodyDecoder& decoder, std::size_t max)
{
    std::string out;
    while (auto piece = decoder.next(max))
        out.append(piece->begin(), piece->end());
    return out;
}

ChunkedBodyDecoder::ChunkedError::Case failureOf(const std::string& body)
{
    ChunkedBodyDecoder decoder;
    feed(decoder, body);
    try {
        drain(decoder, 1 << 20);
    } catch (const ChunkedBodyDecoder::ChunkedError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no failure for a body of " << body.size() << " bytes";
    return ChunkedBodyDecoder::ChunkedError::Case::badChunkSize;
}

TEST(ChunkedBodyDecoderTest, DecodesWholeAndByteByByte)
{
    const std::string body = "5\r\nhello\r\n1a;name=value\r\nabcdefghijklmnopqrstuvwxyz\r\n 1A \r\n"
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n0\r\nX-Trailer: 1\r\n\r\nleftover";
    ChunkedBodyDecoder whole;
    feed(whole, body);
    EXPECT_EQ(drain(whole, 8), "helloabcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_TRUE(whole.isDone());

    ChunkedBodyDecoder trickle;
    std::string out;
    for (char c : body) {
        feed(trickle, std::string(1, c));
        out += drain(trickle, 8);
    }
    EXPECT_EQ(out, "helloabcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_TRUE(trickle.isDone());
    EXPECT_FALSE(ChunkedBodyDecoder().next(0));
}

TEST(ChunkedBodyDecoderTest, RefusesMalformedAndRunawayFraming)
{
    using Case = ChunkedBodyDecoder::ChunkedError::Case;
    EXPECT_EQ(failureOf("zz\r\n"), Case::badChunkSize);
    EXPECT_EQ(failureOf("-5\r\n"), Case::badChunkSize);
    EXPECT_EQ(failureOf("5\r\nhelloX\r\n"), Case::expectedChunkTerminator);
    EXPECT_EQ(failureOf(std::string(4098, '1')), Case::lineTooLong);
    std::string blankLines;
    for (int i = 0; i < 32769; ++i)
        blankLines += "\r\n"; // 65,538 bytes of framing before any size line
    EXPECT_EQ(failureOf(blankLines), Case::framingTooLong);

    ChunkedBodyDecoder longLine;
    feed(longLine, std::string(4095, '0') + "1\r\nx\r\n0\r\n\r\n");
    EXPECT_EQ(drain(longLine, 10), "x") << "a line of 4096 characters is accepted";

    ChunkedBodyDecoder decoder;
    feed(decoder, "zz\r\n");
    try {
        decoder.next(10);
    } catch (const ChunkedBodyDecoder::ChunkedError& error) {
        EXPECT_STREQ(error.what(), "bad chunk size line: zz");
    }
}

} // namespace
} // namespace nimbra
