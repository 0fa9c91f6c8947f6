#include "http1/chunked_body_decoder.h"

#include <gtest/gtest.h>

#include <string>

using namespace nimbra;

namespace {
// Feeds `wire` in pieces of `step` bytes and collects the body; rethrows decoder errors.
std::string decodeAll(const std::string& wire, std::size_t step, ChunkedBodyDecoder& decoder)
{
    std::string body;
    for (std::size_t at = 0; at < wire.size() && !decoder.isDone(); at += step) {
        const std::string piece = wire.substr(at, step);
        decoder.buffer.insert(decoder.buffer.end(), piece.begin(), piece.end());
        while (auto out = decoder.next(3))
            body.append(out->begin(), out->end());
    }
    return body;
}

std::string errorOf(const std::string& wire)
{
    ChunkedBodyDecoder decoder;
    try {
        decodeAll(wire, wire.size(), decoder);
    } catch (const ChunkedBodyDecoder::ChunkedError& error) {
        return error.what();
    }
    return "<no error>";
}
} // namespace

TEST(ChunkedBodyDecoder, DecodesWithExtensionsAndTrailersAtAnySplit)
{
    const std::string wire = "5;name=value\r\nhello\r\n\r\n7 ; x=\"y\"\r\n, world\r\n0\r\nX-Checksum: abc\r\nX-More: 1\r\n\r\nNEXT";
    for (std::size_t step : {1u, 2u, 7u, 1000u}) {
        ChunkedBodyDecoder decoder;
        EXPECT_EQ(decodeAll(wire, step, decoder), "hello, world") << step;
        EXPECT_TRUE(decoder.isDone());
        EXPECT_FALSE(decoder.next(10));
    }
}

TEST(ChunkedBodyDecoder, Errors)
{
    EXPECT_EQ(errorOf("zz\r\n"), "bad chunk size line: zz");
    EXPECT_EQ(errorOf("3\r\nabcX\r\n"), "expected a chunk terminator, got: X");
    EXPECT_EQ(errorOf(std::string(4098, '1')), "a chunked size or trailer line passed 4096 bytes");
    EXPECT_EQ(errorOf("0\r\n" + std::string(4200, 'T')), "a chunked size or trailer line passed 4096 bytes");
    std::string manyTrailers = "0\r\n";
    for (int i = 0; i < 3000; ++i)
        manyTrailers += "X-T: 12345678901234567890\r\n";
    EXPECT_EQ(errorOf(manyTrailers), "chunked framing passed 65536 bytes without a body byte");
    EXPECT_EQ(errorOf("fffffffffffffffffff\r\n"), "bad chunk size line: fffffffffffffffffff");
    // 4,096 bytes of line plus CR LF are still a line.
    EXPECT_EQ(errorOf(std::string(4094, '0') + "1;\r\nx\r\n0\r\n\r\n"), "<no error>");
    EXPECT_EQ(errorOf(std::string(4095, '0') + "1;\r\nx\r\n0\r\n\r\n"), "a chunked size or trailer line passed 4096 bytes");
}

// Whole and trickled input, and the error cases by kind.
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
