#include "source/reader_transport_log.h"

#include "diagnostics/engine_log.h"
#include "platform/url_session.h"
#include "source/origin_key.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace nimbra::ReaderTransportLog {

namespace {

struct Tally {
    std::string proto;
    int64_t connections = 0;
    int64_t reused = 0;
    bool reportedReuse = false;
};

struct Tallies {
    std::mutex lock;
    std::map<std::string, Tally> byOrigin;
};

// Lives for the whole process and is never destroyed: URL-session callbacks on the engine's
// pool threads may still record a finished transfer while the process runs its exit handlers.
Tallies& tallies()
{
    static Tallies* instance = new Tallies;
    return *instance;
}

std::string ms(double value) { return std::to_string(static_cast<int64_t>(value)); }

} // namespace

void record(const UrlSessionTaskMetrics& metrics, const std::string& url)
{
    const auto key = originKey(url);
    if (!key || metrics.transactionMetrics.empty())
        return;
    const auto& last = metrics.transactionMetrics.back();
    if (last.networkProtocolName.empty())
        return;
    note(last.networkProtocolName, last.reusedConnection, *key);
}

void note(const std::string& protocolName, bool reused, const std::string& origin)
{
    std::optional<std::string> line;
    {
        Tallies& t = tallies();
        std::lock_guard lock(t.lock);
        auto it = t.byOrigin.find(origin);
        if (it != t.byOrigin.end()) {
            Tally& tally = it->second;
            const int64_t before = tally.connections;
            tally.connections += 1;
            if (reused)
                tally.reused += 1;
            if (before >= 3 && !tally.reportedReuse) {
                tally.reportedReuse = true;
                line = "[AVIOReader] origin connections: " + std::to_string(tally.reused) + " of "
                       + std::to_string(tally.connections) + " reader connections reused at " + origin
                       + (tally.reused == 0 ? ", every one paid a fresh handshake" : "");
            }
        } else {
            t.byOrigin.emplace(origin, Tally{protocolName, 1, reused ? 1 : 0, false});
            const bool multiplexed = protocolName.rfind("h2", 0) == 0 || protocolName.rfind("h3", 0) == 0;
            line = "[AVIOReader] origin transport: " + protocolName + " at " + origin + " "
                   + (multiplexed ? "(multiplexed, so a per-session connection cap bounds nothing)"
                                  : "(one request per connection, so a per-session connection cap bounds requests)");
        }
    }
    if (line)
        EngineLog::log(*line, EngineLog::Category::demux, EngineLog::Level::info);
}

std::optional<std::string> logSlowRead(int64_t offset, int64_t generationAtStart, int64_t generationNow,
                                       const std::optional<OriginRequestBudget::Snapshot>& snapshot, double elapsedMs,
                                       const ReaderReadStats& s)
{
    if (elapsedMs < s.thresholdMs)
        return std::nullopt;
    const double unaccounted = std::max(
        elapsedMs - s.stallWaitMs - s.detourMs - s.backoffMs - s.lockWaitMs - s.connectMs - s.tailWaitMs, 0.0);
    std::string line = "[AVIOReader] slow read: " + ms(elapsedMs) + "ms at offset=" + std::to_string(offset) + " ";
    line += "detour=" + std::to_string(s.detourReads) + "(" + ms(s.detourMs) + "ms," + std::to_string(s.detourFetches)
            + "fetch) ";
    line += "stallWaits=" + std::to_string(s.stallWaits) + "(" + ms(s.stallWaitMs) + "ms," + std::to_string(s.stallSignals)
            + "signaled) ";
    line += "tailWaits=" + std::to_string(s.tailWaits) + "(" + ms(s.tailWaitMs) + "ms) ";
    line += "reconnects=" + std::to_string(s.reconnects) + " backoff=" + ms(s.backoffMs) + "ms ";
    line += "lockWait=" + ms(s.lockWaitMs) + "ms connect=" + ms(s.connectMs) + "ms ";
    line += "staleGenDropped=" + std::to_string(s.staleGenDroppedBytes) + "b ";
    line += "iters=" + std::to_string(s.iterations) + " unaccounted=" + ms(unaccounted) + "ms ";
    line += "gen=" + std::to_string(generationAtStart) + "->" + std::to_string(generationNow);
    if (snapshot)
        line += " " + snapshot->text();
    return line;
}

void resetForTesting()
{
    Tallies& t = tallies();
    std::lock_guard lock(t.lock);
    t.byOrigin.clear();
}

} // namespace nimbra::ReaderTransportLog
