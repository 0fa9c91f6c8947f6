#pragma once

#include "types/uuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace nimbra {

// The process-wide ledger of disk budgets. Every store that keeps media on the local volume
// (a session's segment cache, the software path's DVR ring and packet cache) claims its
// budget here before it writes; a new claim is granted from the free space minus what the
// live claims may still grow into. Lock order: the ledger's lock, then an owner's lock (the
// usage callbacks run under the ledger's lock), so owners never call in with their own held.
class RetentionClaims : public std::enable_shared_from_this<RetentionClaims> {
public:
    using Grant = std::function<int64_t(std::optional<int64_t> remainingBytes)>;
    using Usage = std::function<int64_t()>;

    // The owner's handle: the claim's entry lives as long as the handle (or until released).
    class Claim {
    public:
        Claim(int64_t bytes, int64_t heldBackBytes, Uuid id, std::shared_ptr<RetentionClaims> ledger)
            : bytes(bytes), heldBackBytes(heldBackBytes), id(id), ledger(std::move(ledger))
        {
        }
        ~Claim() { release(); }
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        // Installs the callback that reports how many bytes the owner stores now.
        void update(Usage used) { ledger->setUsage(id, std::move(used)); }
        void release() { ledger->remove(id); }

        const int64_t bytes;
        const int64_t heldBackBytes;
        const Uuid id;
        const std::shared_ptr<RetentionClaims> ledger;
    };

    static constexpr int64_t dvrRingMinimumBytes = 64LL * 1024 * 1024;
    static constexpr int64_t dvrRingMaximumBytes = 2LL * 1024 * 1024 * 1024;

    // Created on first use; lives for the rest of the process.
    static const std::shared_ptr<RetentionClaims>& shared();
    static std::shared_ptr<RetentionClaims> make() { return std::shared_ptr<RetentionClaims>(new RetentionClaims()); }

    // Never fails. `availableBytes` is none when the volume's capacity could not be read.
    std::unique_ptr<Claim> claim(std::optional<int64_t> availableBytes, const Grant& grant);
    void setUsage(const Uuid& id, Usage used);
    void remove(const Uuid& id);
    std::size_t claimCount();

    // The software DVR ring's rule: a quarter of what remains (2 GiB when unknown), at least
    // 64 MiB and at most 2 GiB.
    static int64_t dvrRingGrant(std::optional<int64_t> remainingBytes);

private:
    RetentionClaims() = default;

    struct Entry {
        int64_t bytes = 0;
        Usage used;
    };
    std::mutex _lock;
    std::map<Uuid, Entry> _entries;
};

} // namespace nimbra
