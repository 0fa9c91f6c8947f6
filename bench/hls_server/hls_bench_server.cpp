// Serves a folder through the local HLS server for the benchmark script: "init.mp4" and the
// files "seg<N>.mp4" become the presentation's segments, listed `count` times 6.006 s long.
// Prints the presentation's base URL on one line, then serves until standard input closes.
//   hls_bench_server <folder> <count>
#include "hls_server/hls_local_server.h"

#include <hls_provider/scripted_provider.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

// An on-demand presentation's list never changes once it is made, so (as in the engine's own
// provider) it is read without the lock.
class FolderProvider : public nimbra::testing::ScriptedProvider {
public:
    int segmentCount() override { return static_cast<int>(segments.size()); }
    double segmentDuration(int index) override { return inRange(index) ? segments[index].duration : 0; }
    bool startsDiscontinuity(int index) override { return inRange(index) && segments[index].discontinuity; }
    int initVersion(int index) override { return inRange(index) ? segments[index].initVersion : 0; }
    std::optional<std::filesystem::path> segmentFileURL(int index) override
    {
        return inRange(index) ? segments[index].file : std::nullopt;
    }
    void segmentServed(int, bool) override {}

private:
    bool inRange(int index) const { return index >= 0 && index < static_cast<int>(segments.size()); }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: hls_bench_server <folder> <count>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    auto provider = std::make_shared<FolderProvider>();
    std::ifstream init(folder / "init.mp4", std::ios::binary);
    provider->init = std::vector<std::uint8_t>(std::istreambuf_iterator<char>(init), {});
    for (int i = 0; i < count; ++i) {
        nimbra::testing::ScriptedProvider::Segment segment;
        segment.duration = 6.006;
        const auto file = folder / ("seg" + std::to_string(i) + ".mp4");
        if (std::filesystem::exists(file))
            segment.file = file;
        provider->segments.push_back(segment);
    }
    nimbra::HLSLocalServer::Configuration configuration;
    configuration.provider = provider;
    auto server = nimbra::HLSLocalServer::create(configuration);
    server->start();
    std::cout << "http://127.0.0.1:" << server->port() << "/" << server->pathToken() << "/" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server->stop();
    return 0;
}
