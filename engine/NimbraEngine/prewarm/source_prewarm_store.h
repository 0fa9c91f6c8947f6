#pragma once

#include "source/resident_span.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nimbra {

// Bytes of a network source fetched before it is opened: the head from offset 0 and, when the
// container keeps its index at the end, the trailing object.
struct PrewarmedSource {
    ResidentSpan head;
    std::optional<ResidentSpan> tail;
    int64_t contentLength = 0; // 0 or less: unknown
    std::map<std::string, std::string> requestHeaders;
    std::optional<std::string> resolvedURL;
    std::optional<std::string> contentType;

    int64_t byteCount() const;
};

// Where the bytes a demuxer needs first lie behind the head: no tail, the standard tail (the
// last 64 KiB of an ISO base media file whose `moov` is not in the head), or an offset from which
// the trailing object runs to the end (a Matroska index named by the SeekHead).
struct TrailingObjectPlan {
    enum class Kind { none, standardTail, offset };
    Kind kind = Kind::none;
    int64_t offset = 0;

    static TrailingObjectPlan noTail() { return {}; }
    static TrailingObjectPlan standard() { return {Kind::standardTail, 0}; }
    static TrailingObjectPlan at(int64_t offset) { return {Kind::offset, offset}; }
    bool operator==(const TrailingObjectPlan&) const = default;
};

struct SourcePrewarmReport {
    int64_t retainedBytes = 0;
    std::optional<int64_t> contentLength;
    std::optional<std::string> declined;

    bool isWarm() const { return retainedBytes > 0; }
    bool operator==(const SourcePrewarmReport&) const = default;

    // Logs "[SourcePrewarm] <name> not warmed: <reason> (#551)" and answers the declined report.
    static SourcePrewarmReport decline(const std::string& url, const std::string& reason);
};

// The process-wide store of prewarmed sources, keyed by URL text, capped in bytes and evicting
// the oldest entries first. Each entry is handed out once.
class SourcePrewarmStore {
public:
    static constexpr int64_t kSharedByteCap = 67108864;
    static constexpr int64_t kStandardTailLength = 65536;
    static constexpr int64_t kMaximumTrailingObject = 1048576;

    static SourcePrewarmStore& shared();
    explicit SourcePrewarmStore(int64_t totalByteCap);

    bool store(PrewarmedSource source, const std::string& url);
    std::optional<PrewarmedSource> take(const std::string& url);
    bool contains(const std::string& url) const;
    void removeEntry(const std::string& key);
    void removeAll();
    int64_t retainedBytes() const;
    // Empties the store after logging how much it held (the memory-pressure reaction).
    void dropUnderMemoryPressure();

    static TrailingObjectPlan trailingObjectPlan(const std::vector<uint8_t>& head, int64_t contentLength);

private:
    void removeLocked(const std::string& key);

    mutable std::mutex _lock;
    const int64_t _totalByteCap;
    std::map<std::string, PrewarmedSource> _entries;
    std::vector<std::string> _order;
    int64_t _retainedBytes = 0;
};

// The last path component of a URL, for log lines.
std::string lastPathComponent(const std::string& url);

} // namespace nimbra
