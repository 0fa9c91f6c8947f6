#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct AVPacket;
struct AVStream;

namespace nimbra {

// A composition-repair session of H.264/HEVC timestamps that the demuxer passes packets
// through. The sessions themselves belong to the bitstream-repair layer; the demuxer only
// drives this interface.
class H264TimestampRepairSession {
public:
    virtual ~H264TimestampRepairSession() = default;
    virtual bool isSettled() const = 0;
    virtual std::optional<int64_t> indexTimestampOffset() const = 0;
    virtual int64_t decodeLeadTicks() const = 0;
    // True when the session keeps the packet (it takes ownership); false when the caller keeps
    // it, with its timestamps rewritten in place.
    virtual bool offer(AVPacket* packet) = 0;
    // The oldest released packet, owned by the caller; null when none.
    virtual AVPacket* nextReleasedPacket() = 0;
    virtual void pushBack(AVPacket* packet) = 0;
    virtual void finishAtEndOfSource() = 0;
    virtual void resetForSeek() = 0;
};

// How the demuxer creates its repair session: the bitstream-repair layer installs the factory
// (composition-offset session for MP4, slot-permutation session for Matroska). Without one no
// session is created. Arguments: format name, video stream, stream index, first index timestamp.
using TimestampRepairSessionFactory = std::function<std::shared_ptr<H264TimestampRepairSession>(
    const std::optional<std::string>& formatName, AVStream* stream, int streamIndex, std::optional<int64_t> firstIndexTimestamp)>;
void setTimestampRepairSessionFactory(TimestampRepairSessionFactory factory);
TimestampRepairSessionFactory timestampRepairSessionFactory();

} // namespace nimbra
