// Reads a generated file (256 MiB unless told otherwise) from a loopback origin through the
// network byte reader, in FFmpeg-sized reads, and with `curl -o /dev/null` from the same URL in
// the same run; prints both rates and their ratio. The file is generated here and removed after.
#include "diagnostics/engine_log.h"
#include "reader/avio_reader.h"

#include <fake_http/fake_http_server.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path generate(std::size_t bytes)
{
    std::string pattern = std::filesystem::temp_directory_path() / "reader-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const char* dir = mkdtemp(name.data());
    if (!dir) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    auto path = std::filesystem::path(dir) / "source.bin";
    std::ofstream out(path, std::ios::binary);
    std::vector<uint64_t> block(1 << 17);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t written = 0; written < bytes;) {
        for (auto& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const std::size_t n = std::min(bytes - written, block.size() * sizeof(uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        written += n;
    }
    return path;
}

double curlSeconds(const std::string& url)
{
    const char* argv[] = {"curl", "-s", "-o", "/dev/null", url.c_str(), nullptr};
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "curl could not be started\n");
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double readerSeconds(const std::string& url, bool heldConnection, std::size_t expected)
{
    nimbra::AVIOReader::Settings settings;
    settings.heldConnectionEnabled = heldConnection;
    auto reader = nimbra::AVIOReader::create(url, {}, settings);
    const auto start = Clock::now();
    reader->open();
    reader->endOpenPhase();
    std::vector<uint8_t> buffer(262144);
    std::size_t total = 0;
    while (true) {
        const int32_t n = reader->read(buffer.data(), static_cast<int32_t>(buffer.size()));
        if (n <= 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    reader->close();
    reader->closeFully();
    if (total != expected) {
        std::fprintf(stderr, "reader delivered %zu of %zu bytes\n", total, expected);
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const std::size_t bytes = mib * 1024 * 1024;
    nimbra::EngineLog::setSystemLogWriter([](nimbra::EngineLog::Category, nimbra::EngineLog::Level, const std::string&) {});
    const auto path = generate(bytes);
    {
        orvane::testing::FakeHttpServer server;
        server.serveFile("/source.bin", path);
        const std::string url = server.url("/source.bin");
        const double curl = curlSeconds(url);
        const double dataTask = readerSeconds(url, false, bytes);
        const double held = readerSeconds(url, true, bytes);
        auto rate = [&](double seconds) { return seconds > 0 ? static_cast<double>(mib) / seconds : 0.0; };
        std::printf("source: %zu MiB over %s\n", mib, url.c_str());
        std::printf("curl -o /dev/null       %8.1f MiB/s\n", rate(curl));
        std::printf("reader (data task)      %8.1f MiB/s  ratio %.2f of curl\n", rate(dataTask),
                    curl > 0 && dataTask > 0 ? curl / dataTask : 0.0);
        std::printf("reader (held HTTP/1.1)  %8.1f MiB/s  ratio %.2f of curl\n", rate(held),
                    curl > 0 && held > 0 ? curl / held : 0.0);
    }
    std::filesystem::remove_all(path.parent_path());
    return 0;
}
