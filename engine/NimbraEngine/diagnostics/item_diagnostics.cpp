#include "diagnostics/item_diagnostics.h"

#include <algorithm>
#include <chrono>

#include "diagnostics/engine_log.h"
#include "platform/serial_queue.h"

namespace nimbra {

// ItemDiagnosticReadPool

std::shared_ptr<ItemDiagnosticReadPool> ItemDiagnosticReadPool::shared()
{
    static std::shared_ptr<ItemDiagnosticReadPool> pool = [] {
        std::shared_ptr<Executor> main = mainExecutor();
        if (!main) // no host main thread (tools): answer on a queue of our own
            main = SerialQueue::create("nimbra.itemdiag");
        return create(EngineThreadPool::shared().concurrent(), main, EngineClock::shared());
    }();
    return pool;
}

std::shared_ptr<ItemDiagnosticReadPool> ItemDiagnosticReadPool::create(std::shared_ptr<Executor> worker,
    std::shared_ptr<Executor> main, std::shared_ptr<EngineClock> clock, double readTimeout)
{
    return std::shared_ptr<ItemDiagnosticReadPool>(
        new ItemDiagnosticReadPool(std::move(worker), std::move(main), std::move(clock), readTimeout));
}

ItemDiagnosticReadPool::ItemDiagnosticReadPool(std::shared_ptr<Executor> worker, std::shared_ptr<Executor> main,
    std::shared_ptr<EngineClock> clock, double timeout)
    : readTimeout(timeout)
    , worker_(std::move(worker))
    , main_(std::move(main))
    , clock_(std::move(clock))
{
}

void ItemDiagnosticReadPool::read(const std::shared_ptr<AVPlayerItemDiagnostics>& d)
{
    {
        std::lock_guard l(lock_);
        if (std::find(pending_.begin(), pending_.end(), d) == pending_.end())
            pending_.push_back(d);
    }
    startNext();
}

void ItemDiagnosticReadPool::detach(const AVPlayerItemDiagnostics* d)
{
    std::lock_guard l(lock_);
    pending_.erase(
        std::remove_if(pending_.begin(), pending_.end(), [d](const auto& p) { return p.get() == d; }), pending_.end());
}

size_t ItemDiagnosticReadPool::pendingCount() const
{
    std::lock_guard l(lock_);
    return pending_.size();
}

int ItemDiagnosticReadPool::runningCount() const
{
    std::lock_guard l(lock_);
    return running_;
}

// Runs on the main executor: starts a read for every queued object that has none in flight.
void ItemDiagnosticReadPool::startNext()
{
    std::vector<std::pair<std::shared_ptr<AVPlayerItemDiagnostics>, uint64_t>> starts;
    {
        std::lock_guard l(lock_);
        for (auto it = pending_.begin(); it != pending_.end();) {
            auto& d = *it;
            if (d->inFlightRead_ || d->pending.empty()) {
                if (d->pending.empty())
                    it = pending_.erase(it);
                else
                    ++it;
                continue;
            }
            const uint64_t id = nextReadID_++;
            d->inFlightRead_ = id;
            starts.emplace_back(d, id);
            ++running_;
            it = pending_.erase(it);
        }
    }
    auto self = shared_from_this();
    for (auto& [d, id] : starts) {
        const ItemDiagnosticRequest served = d->pending;
        d->pending = {};
        const auto delay
            = std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(readTimeout));
        std::weak_ptr<ItemDiagnosticReadPool> weak = self;
        TimerHandle timeout = clock_->after(delay, main_, [weak, d = d, id = id, served] {
            if (auto pool = weak.lock())
                pool->finishRead(d, id, served, std::nullopt);
        });
        {
            std::lock_guard l(lock_);
            timeouts_[id] = timeout;
        }
        worker_->post([self, d = d, id = id, served, read = d->read_] {
            std::optional<ItemDiagnosticSnapshot> snapshot;
            try {
                snapshot = read ? read(served) : ItemDiagnosticSnapshot{};
            } catch (const std::exception& e) {
                EngineLog::log(std::string("[ItemDiagnostics] read failed: ") + e.what());
                snapshot = ItemDiagnosticSnapshot{};
            }
            self->main_->post([self, d, id, served, snapshot = std::move(snapshot)] {
                self->finishRead(d, id, served, std::move(snapshot));
            });
        });
    }
}

// On the main executor: a read answered (snapshot) or timed out (none). Only the first of
// the two counts.
void ItemDiagnosticReadPool::finishRead(const std::shared_ptr<AVPlayerItemDiagnostics>& d, uint64_t readID,
    ItemDiagnosticRequest served, std::optional<ItemDiagnosticSnapshot> snapshot)
{
    {
        std::lock_guard l(lock_);
        if (auto t = timeouts_.find(readID); t != timeouts_.end()) {
            t->second.cancel();
            timeouts_.erase(t);
        }
        if (d->inFlightRead_ != readID)
            return;
        d->inFlightRead_.reset();
        --running_;
    }
    if (snapshot && snapshot->access) {
        int64_t bytes = 0;
        int dropped = 0;
        for (const auto& a : *snapshot->access) {
            bytes += a.bytes;
            dropped += a.droppedFrames;
        }
        d->counters.transferredBytes = bytes;
        d->counters.droppedFrames = dropped;
    }
    if (d->retired && served.contains(ItemDiagnosticRequest::finalRead)) {
        auto completion = std::move(d->onRetired);
        d->onRetired = nullptr;
        d->active = false;
        if (completion)
            completion(d->counters, snapshot.has_value());
    } else if (snapshot && d->onSnapshot) {
        d->onSnapshot(*snapshot, served);
    }
    if (!d->pending.empty())
        read(d);
}

// AVPlayerItemDiagnostics

std::shared_ptr<AVPlayerItemDiagnostics> AVPlayerItemDiagnostics::create(
    ReadFunction read, DescribeFunction describe, std::shared_ptr<ItemDiagnosticReadPool> pool)
{
    return std::shared_ptr<AVPlayerItemDiagnostics>(
        new AVPlayerItemDiagnostics(std::move(read), std::move(describe), std::move(pool)));
}

AVPlayerItemDiagnostics::AVPlayerItemDiagnostics(
    ReadFunction read, DescribeFunction describe, std::shared_ptr<ItemDiagnosticReadPool> p)
    : pool(p ? std::move(p) : ItemDiagnosticReadPool::shared())
    , read_(std::move(read))
    , describe_(std::move(describe))
{
}

void AVPlayerItemDiagnostics::request(uint32_t bits)
{
    if (retired)
        return;
    pending.bits |= bits;
    pool->read(shared_from_this());
}

void AVPlayerItemDiagnostics::refresh()
{
    if (retired || pending.empty())
        return;
    pool->read(shared_from_this());
}

std::vector<ItemDiagnosticSnapshot::Access> AVPlayerItemDiagnostics::newAccessEntries(
    const std::vector<ItemDiagnosticSnapshot::Access>& list)
{
    std::vector<ItemDiagnosticSnapshot::Access> out;
    if (accessCursor_ > list.size())
        accessCursor_ = list.size(); // a shorter log than before: nothing new
    for (size_t i = accessCursor_; i < list.size() && returnedAccess_ < kMaximumAccessEntries; ++i) {
        out.push_back(list[i]);
        ++returnedAccess_;
    }
    accessCursor_ = list.size();
    return out;
}

void AVPlayerItemDiagnostics::retire(RetiredHandler completion)
{
    if (!active || retired)
        return;
    retired = true;
    onSnapshot = nullptr;
    onRetired = std::move(completion);
    pending.bits = ItemDiagnosticRequest::finalRead;
    pool->read(shared_from_this());
}

} // namespace nimbra
