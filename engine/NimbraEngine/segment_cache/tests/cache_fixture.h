#pragma once
// A private temporary root and staging folder per test, and a cache built in it on a
// virtual clock.
#include "diagnostics/engine_log.h"
#include "platform/virtual_engine_clock.h"
#include "segment_cache/segment_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace nimbra::testing {

inline std::filesystem::path makeTempFolder(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

inline std::vector<uint8_t> patternBytes(std::size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

inline std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects the engine's info lines while alive.
class LogCapture {
public:
    LogCapture()
    {
        EngineLog::setHandler([this](const std::string& line) {
            std::lock_guard guard(_mutex);
            _lines.push_back(line);
        });
    }
    ~LogCapture() { EngineLog::setHandler(nullptr); }
    std::vector<std::string> lines()
    {
        std::lock_guard guard(_mutex);
        return _lines;
    }
    int count(const std::string& piece)
    {
        int n = 0;
        for (const auto& line : lines())
            n += line.find(piece) != std::string::npos;
        return n;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

class CacheFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = makeTempFolder("segcache");
        root = base / "root";
        staging = base / "staging";
        std::filesystem::create_directories(staging);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::permissions(base, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(base, ignored);
    }

    SegmentCache::Config config(std::string session = "SESSION-A")
    {
        SegmentCache::Config c;
        c.forwardWindow = 20;
        c.backwardWindow = 20;
        c.rootDirectory = root;
        c.sessionName = std::move(session);
        c.clock = clock;
        c.onResidentSetChanged = [this] { ++residentChanges; };
        return c;
    }

    std::filesystem::path writeStaging(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto path = staging / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Stores index `i` recorded as `size` bytes (the file holds at most 1 KiB of them).
    bool adopt(SegmentCache& cache, int i, std::size_t size = 16)
    {
        const auto file = writeStaging("staging-" + std::to_string(i) + "-" + std::to_string(++stagingCounter) + ".tmp",
                                       patternBytes(std::min<std::size_t>(size, 1024), static_cast<uint8_t>(i)));
        return cache.adoptSegment(i, file, static_cast<int64_t>(size), SegmentCache::VideoReach::syncAt(0));
    }

    std::filesystem::path base, root, staging;
    std::shared_ptr<VirtualEngineClock> clock = std::make_shared<VirtualEngineClock>();
    std::atomic<int> residentChanges{0};
    int stagingCounter = 0;
};

} // namespace nimbra::testing
