#include "http1/chunked_body_decoder.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

void ChunkedBodyDecoder::compact()
{
    if (_consumed > 0) {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(_consumed));
        _consumed = 0;
    }
}

std::optional<std::string> ChunkedBodyDecoder::takeLine()
{
    const uint8_t* begin = buffer.data() + _consumed;
    const std::size_t available = buffer.size() - _consumed;
    const std::size_t searchable = std::min(available, maximumLineBytes + 2);
    for (std::size_t i = 0; i + 1 < searchable; ++i) {
        if (begin[i] == '\r' && begin[i + 1] == '\n') {
            std::string line(reinterpret_cast<const char*>(begin), i);
            _consumed += i + 2;
            framingBytes += static_cast<int64_t>(i + 2);
            if (framingBytes > maximumFramingBytes)
                throw ChunkedError(ChunkedError::Case::framingTooLong,
                                   "chunked framing passed 65536 bytes without a body byte");
            return line;
        }
    }
    if (available >= maximumLineBytes + 2)
        throw ChunkedError(ChunkedError::Case::lineTooLong, "a chunked size or trailer line passed 4096 bytes");
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> ChunkedBodyDecoder::next(std::size_t max)
{
    struct Compactor {
        ChunkedBodyDecoder* decoder;
        ~Compactor() { decoder->compact(); }
    } compactor{this};
    for (;;) {
        switch (state.kind) {
        case StateKind::done:
            return std::nullopt;
        case StateKind::data: {
            const std::size_t available = buffer.size() - _consumed;
            if (available == 0 || max == 0)
                return std::nullopt;
            const std::size_t n = static_cast<std::size_t>(
                std::min<int64_t>(state.remaining, static_cast<int64_t>(std::min(available, max))));
            std::vector<uint8_t> piece(buffer.begin() + static_cast<std::ptrdiff_t>(_consumed),
                                       buffer.begin() + static_cast<std::ptrdiff_t>(_consumed + n));
            _consumed += n;
            framingBytes = 0;
            state.remaining -= static_cast<int64_t>(n);
            if (state.remaining == 0)
                state = State{StateKind::dataTerminator, 0};
            return piece;
        }
        case StateKind::size: {
            auto line = takeLine();
            if (!line)
                return std::nullopt;
            if (line->empty())
                continue;
            std::string sizeText = line->substr(0, line->find(';'));
            const auto notSpace = [](char c) { return c != ' ' && c != '\t'; };
            sizeText.erase(sizeText.begin(), std::find_if(sizeText.begin(), sizeText.end(), notSpace));
            sizeText.erase(std::find_if(sizeText.rbegin(), sizeText.rend(), notSpace).base(), sizeText.end());
            uint64_t size = 0;
            bool valid = !sizeText.empty();
            for (char c : sizeText) {
                int digit = (c >= '0' && c <= '9') ? c - '0'
                            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                            : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
                if (digit < 0 || size > (uint64_t(INT64_MAX) >> 4)) {
                    valid = false;
                    break;
                }
                size = size * 16 + static_cast<uint64_t>(digit);
            }
            if (!valid)
                throw ChunkedError(ChunkedError::Case::badChunkSize, "bad chunk size line: " + *line);
            state = size == 0 ? State{StateKind::trailer, 0} : State{StateKind::data, static_cast<int64_t>(size)};
            continue;
        }
        case StateKind::dataTerminator: {
            auto line = takeLine();
            if (!line)
                return std::nullopt;
            if (!line->empty())
                throw ChunkedError(ChunkedError::Case::expectedChunkTerminator,
                                   "expected a chunk terminator, got: " + *line);
            state = State{StateKind::size, 0};
            continue;
        }
        case StateKind::trailer: {
            auto line = takeLine();
            if (!line)
                return std::nullopt;
            if (line->empty())
                state = State{StateKind::done, 0};
            continue;
        }
        }
    }
}

} // namespace nimbra
