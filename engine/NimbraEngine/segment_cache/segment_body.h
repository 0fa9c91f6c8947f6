#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>
#include <variant>

namespace nimbra {

class ProgressiveSegmentReader;

// A stored file mapped read-only into memory. The mapping stays valid after the file is
// unlinked (an evicted or replaced segment keeps serving the bytes already handed out).
class MappedFile {
public:
    // Maps the whole file; an empty file gives an empty mapping.
    static std::shared_ptr<const MappedFile> map(const std::filesystem::path& path, std::error_code& error);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* data() const { return static_cast<const uint8_t*>(_address); }
    std::size_t size() const { return _size; }
    std::span<const uint8_t> bytes() const { return {data(), _size}; }

private:
    MappedFile(void* address, std::size_t size) : _address(address), _size(size) {}
    void* _address;
    std::size_t _size;
};

// The answer of a segment fetch: the whole stored segment, or a reader on a segment that
// is still being written.
using SegmentBody = std::variant<std::shared_ptr<const MappedFile>, std::shared_ptr<ProgressiveSegmentReader>>;

} // namespace nimbra
