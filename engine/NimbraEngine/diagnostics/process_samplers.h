#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

// CPU use of the process and its threads between two samples, read from /proc/self/stat and
// /proc/self/task/*/stat.
class ThreadCPUSampler {
public:
    struct Group {
        std::string name; // thread name (threads of the same name are summed)
        double percent = 0;
        int threads = 0;
    };
    struct Report {
        double intervalSeconds = 0;
        double totalPercent = 0; // the whole process, in percent of one core
        double mainPercent = 0;
        int threadCount = 0;
        std::vector<Group> groups; // busiest first
    };

    // The CPU time of one thread as /proc reports it.
    struct ThreadTimes {
        std::string name;
        uint64_t ticks = 0; // utime + stime, in clock ticks
    };

    // `now` gives monotonic seconds (the steady clock by default). The calling thread is
    // taken as the main thread.
    explicit ThreadCPUSampler(std::function<double()> now = {});

    // The report since the previous sample; none for the first one.
    std::optional<Report> sample();
    // Builds a report from two readings (exposed for tests).
    static Report compare(const std::map<pid_t, ThreadTimes>& before, const std::map<pid_t, ThreadTimes>& after,
        double intervalSeconds, pid_t mainThread, long ticksPerSecond);
    // "cpu=12.5% main=3.0% threads=14 top=nimbra.pool:5.0%,main:3.0%" (at most `limit` groups).
    static std::string describe(const Report& report, size_t limit);
    // Parses one stat line ("tid (name) state ... utime stime ..."); the name may hold spaces
    // and parentheses.
    static std::optional<ThreadTimes> parseStat(std::string_view line);

private:
    std::map<pid_t, ThreadTimes> read() const;

    std::function<double()> now_;
    pid_t mainThread_;
    std::mutex lock_;
    std::optional<std::map<pid_t, ThreadTimes>> previous_;
    std::optional<uint64_t> previousProcessTicks_;
    double previousAt_ = 0;
};

// The process's memory as /proc/self/status reports it.
struct ProcessMemorySample {
    int64_t residentBytes = 0;     // VmRSS
    int64_t peakResidentBytes = 0; // VmHWM
    int64_t virtualBytes = 0;      // VmSize
    int threads = 0;

    double residentMegabytes() const { return static_cast<double>(residentBytes) / (1024.0 * 1024.0); }

    // Reads /proc/self/status; none when it cannot be read.
    static std::optional<ProcessMemorySample> read();
    static ProcessMemorySample parse(std::string_view statusText);
};

} // namespace nimbra
