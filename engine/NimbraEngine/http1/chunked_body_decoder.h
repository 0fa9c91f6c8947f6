#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nimbra {

// Decoder of the chunked transfer coding. Callers append received bytes to `buffer` and ask
// next() for decoded body bytes; chunk extensions and trailers are read and discarded.
class ChunkedBodyDecoder {
public:
    enum class StateKind { data, size, dataTerminator, trailer, done };
    struct State {
        StateKind kind = StateKind::size;
        int64_t remaining = 0; // for data
        bool operator==(const State&) const = default;
    };

    class ChunkedError : public std::runtime_error {
    public:
        enum class Case { badChunkSize, expectedChunkTerminator, lineTooLong, framingTooLong };
        ChunkedError(Case errorCase, const std::string& message) : std::runtime_error(message), _case(errorCase) {}
        Case errorCase() const { return _case; }

    private:
        Case _case;
    };

    static constexpr std::size_t maximumLineBytes = 4096;
    static constexpr int64_t maximumFramingBytes = 65536;

    std::vector<uint8_t> buffer;
    State state;
    int64_t framingBytes = 0;

    // Up to `max` decoded body bytes; none when more input is needed or the body is done.
    std::optional<std::vector<uint8_t>> next(std::size_t max);
    bool isDone() const { return state.kind == StateKind::done; }

private:
    std::optional<std::string> takeLine();
    std::size_t _consumed = 0; // bytes of `buffer` already decoded
    void compact();
};

} // namespace nimbra
