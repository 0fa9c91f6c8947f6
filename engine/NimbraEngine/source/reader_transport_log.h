#pragma once

#include "source/origin_request_budget.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nimbra {

struct UrlSessionTaskMetrics;

// The time breakdown of one read of a network byte reader, for the slow-read line.
struct ReaderReadStats {
    double thresholdMs = 2000;
    int detourReads = 0;
    int detourFetches = 0;
    double detourMs = 0;
    int stallWaits = 0;
    double stallWaitMs = 0;
    int stallSignals = 0;
    int tailWaits = 0;
    double tailWaitMs = 0;
    int reconnects = 0;
    double backoffMs = 0;
    int64_t staleGenDroppedBytes = 0;
    int iterations = 0;
    double lockWaitMs = 0;
    double connectMs = 0;
};

// Diagnostic lines about the readers' connections: once per origin the protocol it speaks,
// once per origin whether its connections are reused, and the slow-read line.
namespace ReaderTransportLog {

// Notes the last transaction of a finished task's metrics against the origin of `url`.
void record(const UrlSessionTaskMetrics& metrics, const std::string& url);
void note(const std::string& protocolName, bool reused, const std::string& origin);
// None when the read took less than its threshold; otherwise the slow-read line (not logged).
std::optional<std::string> logSlowRead(int64_t offset, int64_t generationAtStart, int64_t generationNow,
                                       const std::optional<OriginRequestBudget::Snapshot>& snapshot, double elapsedMs,
                                       const ReaderReadStats& stats);
void resetForTesting();

} // namespace ReaderTransportLog

} // namespace nimbra
