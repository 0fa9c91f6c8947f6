#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace nimbra {

// Carries bytes from one producer thread to one consumer thread. The producer waits while
// 16 MiB or more are pending; the consumer waits while nothing is queued. Finishing lets the
// consumer drain what is queued and then read 0; cancelling fails reads at once.
class ByteFIFO {
public:
    static constexpr int64_t kCapacity = 16777216;

    explicit ByteFIFO(int64_t capacity = kCapacity) : _capacity(capacity) {}

    // Queues the whole block (the capacity is a threshold for waiting, not a cap on one block).
    // False when the FIFO is finished or cancelled; the block is then dropped.
    bool write(std::vector<uint8_t> block);
    // Copies what is queued, up to `count` bytes, waiting while nothing is; 0 once finished and
    // drained; -1 when cancelled or for a count below 1.
    int32_t read(uint8_t* destination, int32_t count);
    bool hasWaitingReader();
    // Whether the producer waits at the capacity mark.
    bool hasWaitingWriter();

    void finish();
    void cancel();
    int64_t pendingCount();

private:
    const int64_t _capacity;
    std::mutex _mutex;
    std::condition_variable _condition;
    std::deque<std::vector<uint8_t>> _queue;
    std::size_t _headOffset = 0;
    int64_t _pendingCount = 0;
    bool _finished = false;
    bool _cancelled = false;
    int _parked = 0;
};

} // namespace nimbra
