#include "diagnostics/memory_census.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "diagnostics/engine_log.h"
#include "platform/serial_queue.h"

namespace nimbra {
namespace {

constexpr double kMB = 1024.0 * 1024.0;

struct Trigger {
    std::mutex lock;
    std::shared_ptr<SerialQueue> queue;
    TimerHandle timer;
    int64_t last = 0;
    int fired = 0;
    int cap = 0;
    double thresholdBytes = 0;
    EngineClock::Duration period{};
    uint64_t generation = 0;
};

Trigger& trigger()
{
    static Trigger* t = new Trigger();
    return *t;
}

std::string format(const char* fmt, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

std::string readMaps()
{
    std::ifstream in("/proc/self/maps");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void poll(uint64_t generation);

void scheduleNext(Trigger& t, uint64_t generation)
{
    if (!t.queue)
        return;
    t.timer = t.queue->postAfter(t.period, [generation] { poll(generation); });
}

void poll(uint64_t generation)
{
    const int64_t now = MallocBlockCensus::bytesInUse();
    int64_t peak = MallocBlockCensus::peakBytes().load();
    while (now > peak && !MallocBlockCensus::peakBytes().compare_exchange_weak(peak, now)) { }
    std::string line;
    {
        Trigger& t = trigger();
        std::lock_guard l(t.lock);
        if (t.generation != generation)
            return;
        const int64_t grew = now - t.last;
        if (grew > t.thresholdBytes && t.fired < t.cap) {
            ++t.fired;
            line = "[NimbraEngine] census trigger: grewMB=" + format("%.1f", grew / kMB) + " inUseMB="
                + format("%.1f", now / kMB) + " fired=" + std::to_string(t.fired) + "/" + std::to_string(t.cap);
        }
        t.last = now;
    }
    if (!line.empty())
        EngineLog::log(line);
    Trigger& t = trigger();
    std::lock_guard l(t.lock);
    if (t.generation == generation)
        scheduleNext(t, generation);
}

} // namespace

std::atomic<bool>& MallocBlockCensus::enabled()
{
    static std::atomic<bool> flag{false};
    return flag;
}

std::atomic<int64_t>& MallocBlockCensus::peakBytes()
{
    static std::atomic<int64_t> peak{0};
    return peak;
}

int64_t MallocBlockCensus::bytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

void MallocBlockCensus::armTrigger(
    double thresholdMBPerPoll, int cap, double pollHz, std::shared_ptr<EngineClock> clock)
{
    disarm();
    if (!enabled().load() || !(thresholdMBPerPoll > 0) || !(pollHz > 0))
        return;
    const int64_t baseline = bytesInUse();
    Trigger& t = trigger();
    {
        std::lock_guard l(t.lock);
        t.queue = SerialQueue::create("com.nimbraengine.malloc.census.trigger", clock ? clock : EngineClock::shared());
        t.last = baseline;
        t.fired = 0;
        t.cap = cap;
        t.thresholdBytes = thresholdMBPerPoll * kMB;
        t.period = std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(1.0 / pollHz));
        scheduleNext(t, t.generation);
    }
    EngineLog::log("[NimbraEngine] census trigger armed: threshold=" + format("%.1f", thresholdMBPerPoll) + "MB cap="
        + std::to_string(cap) + " rate=" + format("%.1f", pollHz) + "Hz baselineMB=" + format("%.1f", baseline / kMB));
}

void MallocBlockCensus::disarm()
{
    Trigger& t = trigger();
    std::lock_guard l(t.lock);
    ++t.generation;
    t.timer.cancel();
    t.timer = {};
    t.queue.reset();
    t.last = 0;
    t.fired = 0;
}

std::string MallocBlockCensus::describe(size_t limit)
{
    const struct mallinfo2 info = mallinfo2();
    std::vector<uint64_t> anonymous;
    for (const auto& r : VMRegionCensus::parseMaps(readMaps()))
        if (r.tag == "anon" && r.bytes >= info.hblkhd / std::max<size_t>(info.hblks, 1) && info.hblks > 0)
            anonymous.push_back(r.bytes);
    std::sort(anonymous.rbegin(), anonymous.rend());
    std::string top;
    for (size_t i = 0; i < anonymous.size() && i < limit; ++i)
        top += (i ? "," : "") + format("%.1f", anonymous[i] / kMB);
    return "bigBlocks=" + std::to_string(info.hblks) + " bigMB=" + format("%.1f", info.hblkhd / kMB)
        + " bigTop=" + (top.empty() ? std::string("none") : top) + " bigExact=" + std::to_string(info.hblks) + " ";
}

std::vector<VMRegionCensus::Region> VMRegionCensus::parseMaps(std::string_view mapsText)
{
    std::vector<Region> regions;
    std::istringstream in{std::string(mapsText)};
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long start = 0, end = 0;
        int consumed = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx%n", &start, &end, &consumed) != 2 || end < start)
            continue;
        // Fields: range perms offset dev inode [path]
        std::istringstream fields(line);
        std::string range, perms, offset, dev, inode, path;
        fields >> range >> perms >> offset >> dev >> inode;
        std::getline(fields >> std::ws, path);
        std::string tag = "anon";
        if (!path.empty()) {
            const auto slash = path.rfind('/');
            tag = (path.front() == '[' || slash == std::string::npos) ? path : path.substr(slash + 1);
        }
        regions.push_back({end - start, tag});
    }
    return regions;
}

std::string VMRegionCensus::describe(size_t limit)
{
    static std::mutex lock;
    static uint64_t previousTotal = 0;
    const auto regions = parseMaps(readMaps());
    uint64_t total = 0;
    std::map<std::string, uint64_t> byTag;
    for (const auto& r : regions) {
        total += r.bytes;
        byTag[r.tag] += r.bytes;
    }
    double grew;
    {
        std::lock_guard l(lock);
        grew = previousTotal ? (static_cast<double>(total) - static_cast<double>(previousTotal)) / kMB : 0.0;
        previousTotal = total;
    }
    std::vector<std::pair<std::string, uint64_t>> tags(byTag.begin(), byTag.end());
    std::stable_sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string top;
    for (size_t i = 0; i < tags.size() && i < limit; ++i)
        top += (i ? "," : "") + tags[i].first + ":" + format("%.1f", tags[i].second / kMB);
    return "vmGrewMB=" + format("%.1f", grew) + " vmRegions=" + std::to_string(regions.size()) + " vmTagTop=" + top
        + " ";
}

} // namespace nimbra
