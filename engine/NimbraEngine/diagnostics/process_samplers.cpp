#include "diagnostics/process_samplers.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace nimbra {
namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

ThreadCPUSampler::ThreadCPUSampler(std::function<double()> now)
    : now_(now ? std::move(now) : std::function<double()>(steadySeconds))
    , mainThread_(static_cast<pid_t>(syscall(SYS_gettid)))
{
}

std::optional<ThreadCPUSampler::ThreadTimes> ThreadCPUSampler::parseStat(std::string_view line)
{
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    ThreadTimes t;
    t.name = std::string(line.substr(open + 1, close - open - 1));
    // Fields after the name: state(3) ppid pgrp session tty_nr tpgid flags minflt cminflt majflt
    // cmajflt utime(14) stime(15).
    std::istringstream rest{std::string(line.substr(close + 1))};
    std::string field;
    uint64_t utime = 0, stime = 0;
    for (int index = 3; index <= 15 && (rest >> field); ++index) {
        if (index == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        else if (index == 15)
            stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    if (!rest)
        return std::nullopt;
    t.ticks = utime + stime;
    return t;
}

std::map<pid_t, ThreadCPUSampler::ThreadTimes> ThreadCPUSampler::read() const
{
    std::map<pid_t, ThreadTimes> result;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        if (tid <= 0)
            continue;
        if (auto t = parseStat(readFile(entry.path().string() + "/stat")))
            result[tid] = *t;
    }
    return result;
}

ThreadCPUSampler::Report ThreadCPUSampler::compare(const std::map<pid_t, ThreadTimes>& before,
    const std::map<pid_t, ThreadTimes>& after, double intervalSeconds, pid_t mainThread, long ticksPerSecond)
{
    Report r;
    r.intervalSeconds = intervalSeconds;
    r.threadCount = static_cast<int>(after.size());
    if (intervalSeconds <= 0 || ticksPerSecond <= 0)
        return r;
    std::map<std::string, Group> groups;
    for (const auto& [tid, now] : after) {
        auto it = before.find(tid);
        const uint64_t was = it != before.end() ? it->second.ticks : 0;
        const uint64_t used = now.ticks >= was ? now.ticks - was : 0;
        const double percent
            = 100.0 * static_cast<double>(used) / static_cast<double>(ticksPerSecond) / intervalSeconds;
        r.totalPercent += percent;
        if (tid == mainThread)
            r.mainPercent = percent;
        Group& g = groups[now.name];
        g.name = now.name;
        g.percent += percent;
        ++g.threads;
    }
    for (auto& [name, g] : groups)
        r.groups.push_back(g);
    std::stable_sort(
        r.groups.begin(), r.groups.end(), [](const Group& a, const Group& b) { return a.percent > b.percent; });
    return r;
}

std::optional<ThreadCPUSampler::Report> ThreadCPUSampler::sample()
{
    auto current = read();
    // The process's own line also counts threads that ended between the samples.
    const auto process = parseStat(readFile("/proc/self/stat"));
    const double at = now_();
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    std::lock_guard l(lock_);
    std::optional<Report> report;
    if (previous_) {
        report = compare(*previous_, current, at - previousAt_, mainThread_, ticksPerSecond);
        if (process && previousProcessTicks_ && process->ticks >= *previousProcessTicks_ && at > previousAt_
            && ticksPerSecond > 0)
            report->totalPercent = 100.0 * static_cast<double>(process->ticks - *previousProcessTicks_)
                / static_cast<double>(ticksPerSecond) / (at - previousAt_);
    }
    previous_ = std::move(current);
    previousProcessTicks_ = process ? std::optional<uint64_t>(process->ticks) : std::nullopt;
    previousAt_ = at;
    return report;
}

std::string ThreadCPUSampler::describe(const Report& report, size_t limit)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "cpu=%.1f%% main=%.1f%% threads=%d top=", report.totalPercent, report.mainPercent,
        report.threadCount);
    std::string text = buf;
    for (size_t i = 0; i < report.groups.size() && i < limit; ++i) {
        std::snprintf(
            buf, sizeof buf, "%s%s:%.1f%%", i ? "," : "", report.groups[i].name.c_str(), report.groups[i].percent);
        text += buf;
    }
    return text;
}

ProcessMemorySample ProcessMemorySample::parse(std::string_view statusText)
{
    ProcessMemorySample s;
    std::istringstream in{std::string(statusText)};
    std::string line;
    auto kilobytes = [](const std::string& l) { return std::strtoll(l.c_str() + l.find(':') + 1, nullptr, 10) * 1024; };
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            s.residentBytes = kilobytes(line);
        else if (line.rfind("VmHWM:", 0) == 0)
            s.peakResidentBytes = kilobytes(line);
        else if (line.rfind("VmSize:", 0) == 0)
            s.virtualBytes = kilobytes(line);
        else if (line.rfind("Threads:", 0) == 0)
            s.threads = std::atoi(line.c_str() + 8);
    }
    return s;
}

std::optional<ProcessMemorySample> ProcessMemorySample::read()
{
    const std::string text = readFile("/proc/self/status");
    if (text.empty())
        return std::nullopt;
    return parse(text);
}

} // namespace nimbra
