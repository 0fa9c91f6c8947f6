#pragma once

#include "platform/cancellation.h"
#include "prewarm/source_prewarm_store.h"
#include "source/origin_request_budget.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace nimbra {

// Lets one prewarm run at a time in the process; the others wait in arrival order.
class WarmQueue {
public:
    static WarmQueue& shared();
    void acquire();
    void release();

private:
    std::mutex _lock;
    std::condition_variable _changed;
    bool _busy = false;
    std::deque<uint64_t> _waiting;
    uint64_t _nextTicket = 0;
};

// Fetches a network source's head (and, when its index lies at the end, its trailing object)
// before it is opened, and keeps them for the byte reader that opens the same URL with the
// same headers. Best effort: every refusal is a report with a reason.
namespace SourcePrewarm {

inline constexpr int64_t kDefaultByteBudget = 8388608;

// Blocks the calling thread; cancelling `token` cancels the transfer in progress.
SourcePrewarmReport prewarm(SourcePrewarmStore& store, const std::string& url,
                            const std::map<std::string, std::string>& headers, int64_t byteBudget,
                            const CancellationToken& token = {}, OriginRequestBudget* budget = nullptr);

// The engine's public operations on the shared store.
SourcePrewarmReport prewarm(const std::string& url, const std::map<std::string, std::string>& headers,
                            std::optional<int64_t> byteBudget = std::nullopt, const CancellationToken& token = {});
bool isPrewarmed(const std::string& url);
void discardPrewarmedSources();

} // namespace SourcePrewarm

} // namespace nimbra
