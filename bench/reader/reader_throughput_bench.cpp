// The network path against the outside tools, in one run, on one file served by nginx on
// loopback (one worker, sendfile, its own temporary configuration):
//   - the network byte reader's throughput with each transport (data task, held HTTP/1.1
//     connection) in FFmpeg-sized reads, beside `curl -o /dev/null` on the same URL;
//   - the time to read every packet through the demuxer over HTTP (default transport), beside
//     `ffmpeg -i URL -c copy -f null -`, and the same over the file.
// Every figure is the median of a few runs; ratios above 1 mean the engine is faster.
//
// The source is a 1080p H.264/AAC MP4 at a high bitrate, made with ffmpeg once and kept next to
// this program (bench-source-1080p.mp4); delete it to make a new one.
//   build/<dir>/bench/reader/reader_throughput_bench [runs] [--only data|held|packets]
#include "demux/demuxer.h"
#include "diagnostics/engine_log.h"
#include "reader/avio_reader.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Runs `argv` and waits; -1 when it cannot start or fails, its wall time otherwise.
double runTimed(std::vector<std::string> argv, bool quiet = true)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "%s could not be started\n", args[0]);
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

fs::path programFolder()
{
    std::error_code ec;
    auto self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

fs::path sourceFile()
{
    const auto path = programFolder() / "bench-source-1080p.mp4";
    if (fs::exists(path))
        return path;
    std::fprintf(stderr, "generating %s with ffmpeg (once)...\n", path.c_str());
    const auto partial = programFolder() / "bench-source-1080p.partial.mp4";
    const double seconds = runTimed({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=1920x1080:rate=30,noise=alls=12:allf=t", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=48000", "-t", "90", "-c:v", "libx264",
                                     "-preset", "ultrafast", "-b:v", "48M", "-maxrate", "48M", "-bufsize", "48M",
                                     "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart",
                                     partial.string()},
                                    false);
    if (seconds < 0) {
        std::fprintf(stderr, "ffmpeg could not make the source file\n");
        std::exit(1);
    }
    fs::rename(partial, path);
    return path;
}

int freeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool accepting(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// nginx with one worker and sendfile serving `root` on a loopback port, stopped on destruction.
class Nginx {
public:
    explicit Nginx(const fs::path& root)
    {
        std::string pattern = (fs::temp_directory_path() / "reader-bench-nginx-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        _folder = pattern;
        port = freeLoopbackPort();
        const auto config = _folder / "nginx.conf";
        std::ofstream out(config);
        if (geteuid() == 0)
            out << "user root;\n";
        out << "worker_processes 1;\ndaemon off;\nerror_log " << (_folder / "error.log").string() << " error;\n"
            << "pid " << (_folder / "nginx.pid").string() << ";\n"
            << "events { worker_connections 64; }\n"
            << "http {\n  sendfile on;\n  tcp_nopush on;\n  access_log off;\n  keepalive_requests 100000;\n"
            << "  types { video/mp4 mp4; }\n"
            << "  client_body_temp_path " << (_folder / "body").string() << ";\n"
            << "  proxy_temp_path " << (_folder / "proxy").string() << ";\n"
            << "  fastcgi_temp_path " << (_folder / "fastcgi").string() << ";\n"
            << "  uwsgi_temp_path " << (_folder / "uwsgi").string() << ";\n"
            << "  scgi_temp_path " << (_folder / "scgi").string() << ";\n"
            << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root.string() << ";\n  }\n}\n";
        out.close();
        std::vector<std::string> argv = {"nginx", "-p", _folder.string(), "-e", (_folder / "error.log").string(),
                                         "-c", config.string()};
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&_pid, "nginx", nullptr, nullptr, args.data(), environ) != 0) {
            std::fprintf(stderr, "nginx could not be started (install nginx-light)\n");
            std::exit(1);
        }
        for (int i = 0; i < 200 && !accepting(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!accepting(port)) {
            std::fprintf(stderr, "nginx did not start listening; see %s\n", (_folder / "error.log").c_str());
            std::exit(1);
        }
    }
    ~Nginx()
    {
        kill(_pid, SIGQUIT);
        int status = 0;
        waitpid(_pid, &status, 0);
        fs::remove_all(_folder);
    }

    int port = 0;

private:
    fs::path _folder;
    pid_t _pid = 0;
};

double readerSeconds(const std::string& url, bool heldConnection, std::uintmax_t expected)
{
    nimbra::AVIOReader::Settings settings;
    settings.heldConnectionEnabled = heldConnection;
    auto reader = nimbra::AVIOReader::create(url, {}, settings);
    const auto start = Clock::now();
    reader->open();
    reader->endOpenPhase();
    std::vector<uint8_t> buffer(262144);
    std::uintmax_t total = 0;
    while (true) {
        const int32_t n = reader->read(buffer.data(), static_cast<int32_t>(buffer.size()));
        if (n <= 0)
            break;
        total += static_cast<std::uintmax_t>(n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    reader->close();
    reader->closeFully();
    if (total != expected) {
        std::fprintf(stderr, "reader delivered %ju of %ju bytes\n", total, expected);
        return -1;
    }
    return seconds;
}

double packetSeconds(const std::string& source, bool overHttp, std::size_t& packets)
{
    const auto start = Clock::now();
    try {
        nimbra::Demuxer demuxer;
        if (overHttp)
            demuxer.openURL(source);
        else
            demuxer.openFFmpegURL(source);
        packets = 0;
        while (auto packet = demuxer.nextPacket())
            ++packets;
        demuxer.close();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "packet read failed: %s\n", error.what());
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(const std::function<double()>& run, int runs)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const double s = run();
        if (s < 0)
            return -1;
        samples.push_back(s);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    nimbra::EngineLog::setSystemLogWriter([](nimbra::EngineLog::Category, nimbra::EngineLog::Level, const std::string&) {});
    const auto path = sourceFile();
    const auto bytes = fs::file_size(path);
    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    Nginx nginx(path.parent_path());
    const std::string url = "http://127.0.0.1:" + std::to_string(nginx.port) + "/" + path.filename().string();
    auto rate = [&](double seconds) { return seconds > 0 ? mib / seconds : 0.0; };
    auto ratio = [](double ours, double theirs) { return ours > 0 && theirs > 0 ? theirs / ours : 0.0; };

    std::printf("source: %.1f MiB, %s from nginx (1 worker, sendfile); median of %d runs\n", mib, url.c_str(), runs);
    if (only.empty() || only == "data" || only == "held") {
        const double curl = median([&] { return runTimed({"curl", "-s", "-o", "/dev/null", url}); }, runs);
        std::printf("curl -o /dev/null              %8.1f MiB/s  %6.3f s\n", rate(curl), curl);
        for (const bool held : {false, true}) {
            if (!only.empty() && only != (held ? "held" : "data"))
                continue;
            const double ours = median([&] { return readerSeconds(url, held, bytes); }, runs);
            std::printf("reader (%-21s %8.1f MiB/s  %6.3f s  ratio %.2f of curl\n",
                        held ? "held HTTP/1.1)" : "data task)", rate(ours), ours, ratio(ours, curl));
        }
    }
    if (only.empty() || only == "packets") {
        std::size_t packets = 0;
        const double ffHttp =
            median([&] { return runTimed({"ffmpeg", "-v", "error", "-i", url, "-c", "copy", "-f", "null", "-"}); }, runs);
        const double ourHttp = median([&] { return packetSeconds(url, true, packets); }, runs);
        std::printf("packets over HTTP: engine %6.3f s (%zu packets), ffmpeg -c copy %6.3f s  ratio %.2f of ffmpeg\n",
                    ourHttp, packets, ffHttp, ratio(ourHttp, ffHttp));
        const double ffFile = median(
            [&] { return runTimed({"ffmpeg", "-v", "error", "-i", path.string(), "-c", "copy", "-f", "null", "-"}); },
            runs);
        const double ourFile = median([&] { return packetSeconds(path.string(), false, packets); }, runs);
        std::printf("packets over file: engine %6.3f s (%zu packets), ffmpeg -c copy %6.3f s  ratio %.2f of ffmpeg\n",
                    ourFile, packets, ffFile, ratio(ourFile, ffFile));
    }
    return 0;
}
