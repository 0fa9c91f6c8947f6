// Helpers shared by the retro_bridge tests: callback recorder, temporary folders, waiting.
#pragma once

#include "fake_core_script.h"
#include "retro_bridge/retro_bridge.h"

#include <orvane/testing/poll_until.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace retro_test {

using orvane::testing::pollUntil;

struct Recorder {
    std::mutex lock;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<std::tuple<int, int, double>> geometries;
    std::atomic<int> frames{0};
    std::atomic<int> shutdowns{0};
    std::function<void()> onFrame; // runs on the emulation thread; set before lh_start

    lh_callbacks callbacks()
    {
        lh_callbacks cb{};
        cb.user = this;
        cb.frame_ready = [](void *u) {
            auto *r = static_cast<Recorder *>(u);
            ++r->frames;
            if (r->onFrame)
                r->onFrame();
        };
        cb.geometry = [](void *u, int32_t w, int32_t h, double a) {
            auto *r = static_cast<Recorder *>(u);
            std::lock_guard g(r->lock);
            r->geometries.emplace_back(w, h, a);
        };
        cb.message = [](void *u, const char *text) {
            auto *r = static_cast<Recorder *>(u);
            std::lock_guard g(r->lock);
            r->messages.emplace_back(text);
        };
        cb.shutdown = [](void *u) { ++static_cast<Recorder *>(u)->shutdowns; };
        cb.error = [](void *u, const char *text) {
            auto *r = static_cast<Recorder *>(u);
            std::lock_guard g(r->lock);
            r->errors.emplace_back(text);
        };
        return cb;
    }

    bool hasMessage(const std::string &part)
    {
        std::lock_guard g(lock);
        for (const auto &m : messages)
            if (m.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> messagesCopy()
    {
        std::lock_guard g(lock);
        return messages;
    }
    std::vector<std::string> errorsCopy()
    {
        std::lock_guard g(lock);
        return errors;
    }
};

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "retro_bridge_test_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::vector<uint8_t> readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeAll(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Keeps the fake core loaded for the whole test, so the host's dlopen of the same path
// shares its script and record.
class FakeCore {
public:
    FakeCore()
    {
        handle_ = dlopen(FAKE_CORE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            std::abort();
        script_ = reinterpret_cast<fake_core::ScriptFn>(dlsym(handle_, "fake_core_script"));
        record_ = reinterpret_cast<fake_core::RecordFn>(dlsym(handle_, "fake_core_record"));
        script_(nullptr);
    }
    ~FakeCore() { dlclose(handle_); }
    void script(const fake_core::Script &s) { script_(&s); }
    fake_core::Record &record() { return *record_(); }
    static const char *path() { return FAKE_CORE_PATH; }

private:
    void *handle_ = nullptr;
    fake_core::ScriptFn script_ = nullptr;
    fake_core::RecordFn record_ = nullptr;
};

} // namespace retro_test
