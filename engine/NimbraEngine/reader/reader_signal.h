#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace nimbra {

// A one-shot signal a blocked thread of the network reader waits on in slices, so it can
// check its own clock and close flag between them.
struct ReaderSignal {
    std::mutex mutex;
    std::condition_variable cv;
    bool fired = false;
    void fire()
    {
        std::lock_guard lock(mutex);
        fired = true;
        cv.notify_all();
    }
    // Waits at most `slice` of real time; answers whether it has fired.
    bool waitSlice(std::chrono::nanoseconds slice)
    {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, slice, [&] { return fired; });
        return fired;
    }
};

} // namespace nimbra
