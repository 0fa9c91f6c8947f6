// A test command of the engine: serves one source through a loopback session and prints the
// playback address, so outside players can be pointed at it.
//
//   nimbra_hls_serve [--quiet] [--exit-when-produced] <file or URL>
//
// Prints "URL <master playlist>" and "SERVED <the address serve() chose>" once serving, then "PRODUCED <seconds> <segments>" when the
// producer reached the end of the source. Serves until SIGINT or SIGTERM (or, with
// --exit-when-produced, until everything is produced).
#include "diagnostics/engine_log.h"
#include "hls_video/hls_video_engine.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    bool quiet = false;
    bool exitWhenProduced = false;
    std::string source;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quiet") == 0)
            quiet = true;
        else if (std::strcmp(argv[i], "--exit-when-produced") == 0)
            exitWhenProduced = true;
        else
            source = argv[i];
    }
    if (source.empty()) {
        std::cerr << "usage: nimbra_hls_serve [--quiet] [--exit-when-produced] <file or URL>\n";
        return 2;
    }
    if (source.find("://") == std::string::npos)
        source = std::filesystem::absolute(source).string();
    if (quiet)
        nimbra::EngineLog::setSystemLogWriter([](nimbra::LogCategory, nimbra::LogLevel, const std::string&) {});

    // Signals are taken by sigwait on this thread only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const auto started = std::chrono::steady_clock::now();
    nimbra::HLSVideoEngine::Options options;
    options.sourceURL = source;
    auto engine = nimbra::HLSVideoEngine::create(options);
    try {
        const std::string served = engine->prepareAndServe();
        // Outside players get the master playlist, whichever playlist the session would hand
        // the platform player.
        std::printf("URL %s\nSERVED %s\n", engine->playbackURL().value_or(served).c_str(), served.c_str());
        std::fflush(stdout);
    } catch (const std::exception& error) {
        engine->stop(nimbra::SessionCacheCleanupReason::loadFailed);
        std::fprintf(stderr, "nimbra_hls_serve: %s\n", error.what());
        return 1;
    }
    std::thread watcher([engine, started, exitWhenProduced] {
        // Restarts replace the producer; wait until the one installed last reaches the end.
        for (;;) {
            if (engine->waitForProducer(1)) {
                if (engine->producerReachedEnd())
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (engine->sessionEpoch() != 0)
                return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("PRODUCED %.3f %zu\n", seconds, engine->segmentPlan().size());
        std::fflush(stdout);
        if (exitWhenProduced)
            kill(getpid(), SIGTERM);
    });
    int received = 0;
    sigwait(&signals, &received);
    engine->stop();
    watcher.join();
    // The background teardown closes the cache folder; give it a moment before the process ends.
    engine.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 0;
}
