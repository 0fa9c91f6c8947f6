#include "orvane/testing/media_fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace orvane::testing {
namespace fs = std::filesystem;

namespace {

fs::path cacheDir()
{
    fs::path dir = ORVANE_MEDIA_FIXTURE_CACHE;
    fs::create_directories(dir);
    return dir;
}

// A name no other process or thread of this run will pick.
std::string uniqueSuffix()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    std::ostringstream s;
    s << getpid() << '-' << counter.fetch_add(1) << '-' << std::hex << rd();
    return s.str();
}

// Moves a finished temporary file or folder into place. Another process may have won the
// race; its result is as good as ours, so ours is dropped.
void publish(const fs::path& temp, const fs::path& final)
{
    std::error_code ec;
    fs::rename(temp, final, ec);
    if (ec) {
        fs::remove_all(temp, ec);
        if (!fs::exists(final))
            throw std::runtime_error("media fixture: cannot move " + temp.string() + " to " + final.string());
    }
}

bool validName(const std::string& name)
{
    if (name.empty() || name.front() == '.')
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'))
            return false;
    return true;
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv)
{
    if (argv.empty())
        throw std::invalid_argument("runProcess: empty argv");
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    ProcessResult result;
    if (rc != 0) {
        close(pipefd[0]);
        throw std::system_error(rc, std::generic_category(), "spawn " + argv[0]);
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n > 0)
            result.output.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipefd[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

fs::path mediaFixture(const std::string& name)
{
    if (!validName(name))
        throw std::invalid_argument("media fixture: bad name " + name);
    const fs::path dir = cacheDir();
    const fs::path final = dir / name;
    if (fs::exists(final))
        return final;
    const fs::path temp = dir / (".tmp-" + uniqueSuffix() + "-" + name);
    ProcessResult r = runProcess({"sh", ORVANE_MEDIA_FIXTURE_SCRIPT, name, temp.string()});
    if (r.exitCode != 0 || !fs::exists(temp)) {
        std::error_code ec;
        fs::remove_all(temp, ec);
        throw std::runtime_error(
            "media fixture: generating " + name + " failed (exit " + std::to_string(r.exitCode) + ")");
    }
    publish(temp, final);
    return final;
}

fs::path hlsFixturePlaylist(const std::string& name)
{
    return mediaFixture(name) / "index.m3u8";
}

std::string ffprobeJson(const fs::path& file)
{
    ProcessResult r = runProcess(
        {"ffprobe", "-v", "error", "-show_streams", "-show_format", "-show_chapters", "-of", "json", file.string()});
    if (r.exitCode != 0)
        throw std::runtime_error("ffprobe failed on " + file.string());
    return r.output;
}

std::string mediaFixtureProbeJson(const std::string& name)
{
    fs::path media = mediaFixture(name);
    if (fs::is_directory(media))
        media /= "index.m3u8";
    const fs::path golden = cacheDir() / (name + ".ffprobe.json");
    if (!fs::exists(golden)) {
        const std::string json = ffprobeJson(media);
        const fs::path temp = cacheDir() / (".tmp-" + uniqueSuffix() + "-" + name + ".json");
        {
            std::ofstream out(temp, std::ios::binary);
            out << json;
            if (!out)
                throw std::runtime_error("media fixture: cannot write " + temp.string());
        }
        publish(temp, golden);
        return json;
    }
    std::ifstream in(golden, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace orvane::testing
