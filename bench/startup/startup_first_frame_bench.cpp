// Starts zerivu (through zerivu_probe, which runs the same start-up and ends on the first
// frame) and the minimal Qt Quick window N times each, alternately, offscreen with the
// software renderer, and times each process from its start until it has presented its first
// frame and exited. Both run with private, empty settings, cache and data folders (a first
// start each time). Prints the medians and the ratio zerivu / baseline.
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

double runOnce(const char* program, const char* option, const std::string& folder, bool& ok)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                    "QT_QUICK_BACKEND=software",
                                    "XDG_CONFIG_HOME=" + folder + "/config",
                                    "XDG_CACHE_HOME=" + folder + "/cache",
                                    "XDG_DATA_HOME=" + folder + "/data",
                                    "XDG_RUNTIME_DIR=" + folder,
                                    "HOME=" + folder};
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(option), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        ok = false;
        return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    char folderTemplate[] = "/tmp/orvane-startup-bench-XXXXXX";
    const char* base = mkdtemp(folderTemplate);
    if (!base) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<double> zerivu, hello;
    for (int i = 0; i < runs + 1; ++i) {
        bool okZ = false, okH = false;
        const double z = runOnce(ZERIVU_PROBE_PATH, "--exit-on-first-frame", std::string(base) + "/z", okZ);
        const double h = runOnce(HELLO_WINDOW_PATH, nullptr, std::string(base) + "/h", okH);
        if (!okZ || !okH) {
            std::fprintf(stderr, "run %d failed (zerivu %s, baseline %s)\n", i, okZ ? "ok" : "failed", okH ? "ok" : "failed");
            std::filesystem::remove_all(base);
            return 1;
        }
        if (i == 0)
            continue; // warm-up: page cache, font cache
        zerivu.push_back(z);
        hello.push_back(h);
    }
    std::filesystem::remove_all(base);
    const double mz = median(zerivu), mh = median(hello);
    std::printf("process start to first frame, %d runs each (median)\n", runs);
    std::printf("  zerivu (real start-up wiring): %8.1f ms\n", mz);
    std::printf("  Qt Quick hello window:         %8.1f ms\n", mh);
    std::printf("  ratio zerivu / baseline:       %8.2f\n", mz / mh);
    return 0;
}
