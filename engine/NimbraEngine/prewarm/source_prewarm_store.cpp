#include "prewarm/source_prewarm_store.h"

#include "diagnostics/engine_log.h"
#include "platform/url_types.h"

#include <algorithm>
#include <limits>

namespace nimbra {

int64_t PrewarmedSource::byteCount() const
{
    return static_cast<int64_t>(head.data.size()) + (tail ? static_cast<int64_t>(tail->data.size()) : 0);
}

std::string lastPathComponent(const std::string& url)
{
    std::string path = url;
    if (auto parts = UrlParts::parse(url))
        path = parts->pathAndQuery;
    auto cut = path.find_first_of("?#");
    if (cut != std::string::npos)
        path.resize(cut);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

SourcePrewarmReport SourcePrewarmReport::decline(const std::string& url, const std::string& reason)
{
    EngineLog::log("[SourcePrewarm] " + lastPathComponent(url) + " not warmed: " + reason + " (#551)",
                   EngineLog::Category::demux);
    SourcePrewarmReport report;
    report.declined = reason;
    return report;
}

SourcePrewarmStore& SourcePrewarmStore::shared()
{
    static SourcePrewarmStore instance(kSharedByteCap);
    return instance;
}

SourcePrewarmStore::SourcePrewarmStore(int64_t totalByteCap) : _totalByteCap(totalByteCap) {}

bool SourcePrewarmStore::store(PrewarmedSource source, const std::string& url)
{
    const int64_t bytes = source.byteCount();
    std::lock_guard lock(_lock);
    if (bytes > _totalByteCap)
        return false;
    removeLocked(url);
    while (!_order.empty() && _retainedBytes + bytes > _totalByteCap)
        removeLocked(_order.front());
    _entries.emplace(url, std::move(source));
    _order.push_back(url);
    _retainedBytes += bytes;
    return true;
}

std::optional<PrewarmedSource> SourcePrewarmStore::take(const std::string& url)
{
    std::lock_guard lock(_lock);
    auto found = _entries.find(url);
    if (found == _entries.end())
        return std::nullopt;
    PrewarmedSource source = std::move(found->second);
    _entries.erase(found);
    _order.erase(std::find(_order.begin(), _order.end(), url));
    _retainedBytes -= source.byteCount();
    return source;
}

bool SourcePrewarmStore::contains(const std::string& url) const
{
    std::lock_guard lock(_lock);
    return _entries.count(url) > 0;
}

void SourcePrewarmStore::removeLocked(const std::string& key)
{
    auto found = _entries.find(key);
    if (found == _entries.end())
        return;
    _retainedBytes -= found->second.byteCount();
    _entries.erase(found);
    _order.erase(std::find(_order.begin(), _order.end(), key));
}

void SourcePrewarmStore::removeEntry(const std::string& key)
{
    std::lock_guard lock(_lock);
    removeLocked(key);
}

void SourcePrewarmStore::removeAll()
{
    std::lock_guard lock(_lock);
    _entries.clear();
    _order.clear();
    _retainedBytes = 0;
}

int64_t SourcePrewarmStore::retainedBytes() const
{
    std::lock_guard lock(_lock);
    return _retainedBytes;
}

void SourcePrewarmStore::dropUnderMemoryPressure()
{
    const int64_t held = retainedBytes();
    if (held <= 0)
        return;
    EngineLog::log("[SourcePrewarm] memory pressure: dropping " + std::to_string(held) + " warmed bytes (#551)",
                   EngineLog::Category::demux);
    removeAll();
}

namespace {

uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

std::optional<std::string> boxType(const uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        if (p[i] < 32 || p[i] > 126)
            return std::nullopt;
    return std::string(reinterpret_cast<const char*>(p), 4);
}

TrailingObjectPlan planIsoBmff(const std::vector<uint8_t>& head)
{
    const uint64_t size = head.size();
    uint64_t offset = 0;
    while (true) {
        if (offset + 8 > size)
            return TrailingObjectPlan::standard();
        const uint8_t* box = head.data() + offset;
        auto type = boxType(box + 4);
        if (type == "moov")
            return TrailingObjectPlan::noTail();
        uint64_t boxSize = be32(box);
        if (boxSize == 0 || (boxSize >= 2 && boxSize <= 7))
            return TrailingObjectPlan::standard();
        if (boxSize == 1) {
            if (offset + 16 > size)
                return TrailingObjectPlan::standard();
            boxSize = (uint64_t(be32(box + 8)) << 32) | be32(box + 12);
            if (boxSize < 16)
                return TrailingObjectPlan::standard();
        }
        if (boxSize > std::numeric_limits<uint64_t>::max() - offset)
            return TrailingObjectPlan::standard();
        offset += boxSize;
    }
}

struct EbmlReader {
    const std::vector<uint8_t>& bytes;
    uint64_t pos = 0;

    // An element identifier with its length marker kept.
    std::optional<uint64_t> id()
    {
        if (pos >= bytes.size())
            return std::nullopt;
        const uint8_t first = bytes[pos];
        int length = first >= 0x80 ? 1 : first >= 0x40 ? 2 : first >= 0x20 ? 3 : first >= 0x10 ? 4 : 0;
        if (length == 0 || pos + length > bytes.size())
            return std::nullopt;
        uint64_t value = 0;
        for (int i = 0; i < length; ++i)
            value = (value << 8) | bytes[pos + i];
        pos += length;
        return value;
    }
    // A size; `unknown` is set for the all-ones value.
    std::optional<uint64_t> size(bool& unknown)
    {
        unknown = false;
        if (pos >= bytes.size())
            return std::nullopt;
        const uint8_t first = bytes[pos];
        int length = 0;
        for (int bit = 7; bit >= 0; --bit)
            if (first & (1u << bit)) {
                length = 8 - bit;
                break;
            }
        if (length == 0 || pos + length > bytes.size())
            return std::nullopt;
        uint64_t value = first & ((1u << (8 - length)) - 1);
        bool allOnes = value == ((1u << (8 - length)) - 1);
        for (int i = 1; i < length; ++i) {
            value = (value << 8) | bytes[pos + i];
            allOnes = allOnes && bytes[pos + i] == 0xFF;
        }
        pos += length;
        unknown = allOnes;
        return value;
    }
};

std::optional<uint64_t> unsignedValue(const std::vector<uint8_t>& bytes, uint64_t at, uint64_t length)
{
    if (length > 8 || at + length > bytes.size())
        return std::nullopt;
    uint64_t value = 0;
    for (uint64_t i = 0; i < length; ++i)
        value = (value << 8) | bytes[at + i];
    return value;
}

TrailingObjectPlan planMatroska(const std::vector<uint8_t>& head, int64_t total)
{
    EbmlReader r{head};
    bool unknown = false;
    auto headerId = r.id();
    if (headerId != 0x1A45DFA3u)
        return TrailingObjectPlan::noTail();
    auto headerSize = r.size(unknown);
    if (!headerSize || unknown)
        return TrailingObjectPlan::noTail();
    r.pos += *headerSize;
    uint64_t segmentData = 0;
    uint64_t segmentEnd = 0;
    while (true) {
        auto id = r.id();
        if (!id)
            return TrailingObjectPlan::noTail();
        auto size = r.size(unknown);
        if (!size)
            return TrailingObjectPlan::noTail();
        if (*id == 0x18538067u) {
            segmentData = r.pos;
            segmentEnd = unknown ? std::numeric_limits<uint64_t>::max() : r.pos + *size;
            break;
        }
        if (unknown)
            return TrailingObjectPlan::noTail();
        r.pos += *size;
    }
    std::optional<uint64_t> candidate;
    const uint64_t headLength = head.size();
    while (r.pos < headLength && r.pos < segmentEnd) {
        auto id = r.id();
        if (!id)
            break;
        auto size = r.size(unknown);
        if (!size || unknown)
            break;
        const uint64_t childStart = r.pos;
        const uint64_t childEnd = childStart + *size;
        if (*id == 0x114D9B74u) {
            EbmlReader seeks{head, childStart};
            while (seeks.pos < childEnd && seeks.pos < headLength) {
                auto seekId = seeks.id();
                bool seekUnknown = false;
                auto seekSize = seekId ? seeks.size(seekUnknown) : std::nullopt;
                if (!seekId || !seekSize || seekUnknown)
                    break;
                const uint64_t seekEnd = seeks.pos + *seekSize;
                if (*seekId == 0x4DBBu) {
                    std::optional<uint64_t> target;
                    std::optional<uint64_t> position;
                    EbmlReader fields{head, seeks.pos};
                    while (fields.pos < seekEnd && fields.pos < headLength) {
                        auto fieldId = fields.id();
                        bool fieldUnknown = false;
                        auto fieldSize = fieldId ? fields.size(fieldUnknown) : std::nullopt;
                        if (!fieldId || !fieldSize || fieldUnknown)
                            break;
                        if (*fieldId == 0x53ABu)
                            target = unsignedValue(head, fields.pos, *fieldSize);
                        else if (*fieldId == 0x53ACu)
                            position = unsignedValue(head, fields.pos, *fieldSize);
                        fields.pos += *fieldSize;
                    }
                    if (position && target != 0x1F43B675u) {
                        const uint64_t clamped = std::min<uint64_t>(*position, std::numeric_limits<int64_t>::max());
                        const uint64_t offset = segmentData + clamped;
                        if (offset >= headLength && (!candidate || offset < *candidate))
                            candidate = offset;
                    }
                }
                seeks.pos = seekEnd;
            }
        }
        r.pos = childEnd;
    }
    if (candidate && static_cast<int64_t>(*candidate) < total
        && total - static_cast<int64_t>(*candidate) <= SourcePrewarmStore::kMaximumTrailingObject)
        return TrailingObjectPlan::at(static_cast<int64_t>(*candidate));
    return TrailingObjectPlan::noTail();
}

} // namespace

TrailingObjectPlan SourcePrewarmStore::trailingObjectPlan(const std::vector<uint8_t>& head, int64_t contentLength)
{
    static const char* kIsoTypes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};
    if (head.size() >= 8) {
        auto type = boxType(head.data() + 4);
        if (type && std::any_of(std::begin(kIsoTypes), std::end(kIsoTypes), [&](const char* t) { return *type == t; }))
            return planIsoBmff(head);
    }
    if (head.size() >= 4 && be32(head.data()) == 0x1A45DFA3u)
        return planMatroska(head, contentLength);
    return TrailingObjectPlan::noTail();
}

} // namespace nimbra
