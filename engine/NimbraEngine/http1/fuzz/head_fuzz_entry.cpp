#include "http1/fuzz/head_fuzz_entry.h"

#include "http1/chunked_body_decoder.h"
#include "http1/held_source_connection.h"
#include "http1/persistent_http1_connection.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace nimbra::fuzz {

int headFuzzOne(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto end = bytes.find("\r\n\r\n");
    const std::string_view head = bytes.substr(0, end == std::string_view::npos ? std::min<std::size_t>(size, 131072) : end);
    try {
        const auto parsed = HeldSourceConnection::parseResponseHead(head);
        const auto framing = PersistentHTTP1Connection::framing(parsed.status, parsed);
        (void)PersistentHTTP1Connection::reuseVerdict(parsed, framing);
        if (framing.kind == PersistentHTTP1Connection::Framing::Kind::identity && framing.remaining < 0)
            std::abort();
    } catch (const HeldSourceConnection::ConnectionError&) {
    }
    // The rest as a chunked body, fed in uneven pieces.
    ChunkedBodyDecoder decoder;
    const std::string_view body = end == std::string_view::npos ? bytes : bytes.substr(end + 4);
    std::size_t offset = 0;
    std::size_t decoded = 0;
    std::size_t piece = 1;
    try {
        while (offset < body.size()) {
            const std::size_t take = std::min(piece, body.size() - offset);
            decoder.buffer.insert(decoder.buffer.end(), body.begin() + static_cast<std::ptrdiff_t>(offset),
                                  body.begin() + static_cast<std::ptrdiff_t>(offset + take));
            offset += take;
            piece = piece * 3 % 97 + 1;
            while (auto out = decoder.next(1 + offset % 4096)) {
                decoded += out->size();
                if (decoded > offset)
                    std::abort();
            }
        }
    } catch (const ChunkedBodyDecoder::ChunkedError&) {
    }
    return 0;
}

} // namespace nimbra::fuzz
