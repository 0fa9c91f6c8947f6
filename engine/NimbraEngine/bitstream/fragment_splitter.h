#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nimbra {

// Follows an ISO BMFF byte stream box by box across chunk boundaries: "ftyp" and "moov" are
// collected and handed over whole when a "moov" completes; "moof", "mdat", "styp" and "sidx"
// bytes are forwarded as they arrive; every other top-level box is dropped.
class FragmentSplitter {
public:
    using HeaderHandler = std::function<void(std::vector<uint8_t>)>;
    using FragmentHandler = std::function<void(const uint8_t*, size_t)>;

    FragmentSplitter(HeaderHandler onHeaderComplete, FragmentHandler onFragmentBytes);

    void append(const uint8_t* bytes, int64_t count);

private:
    enum class Phase { awaitingBoxHeader, awaitingLargeSize, insideHeaderBox, insideFragmentBox, insideDiscardBox };

    void startBox(const std::string& type, int64_t contentLength);

    HeaderHandler _onHeaderComplete;
    FragmentHandler _onFragmentBytes;
    Phase _phase = Phase::awaitingBoxHeader;
    std::string _boxType;
    int64_t _bytesRemaining = 0;
    std::vector<uint8_t> _pendingHeaderBytes;
    std::vector<uint8_t> _headerBuffer;
};

} // namespace nimbra
