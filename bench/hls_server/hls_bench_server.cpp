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

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: hls_bench_server <folder> <count>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    auto provider = std::make_shared<nimbra::testing::ScriptedProvider>();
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
