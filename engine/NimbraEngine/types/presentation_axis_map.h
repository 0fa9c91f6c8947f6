#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace nimbra {

// The map between playlist (item) time and presentation time: from a seam's itemSeconds on,
// presentation time = item time + shiftSeconds. Seams are kept in ascending itemSeconds.
struct PresentationAxisMap {
    struct Seam {
        double itemSeconds = 0;
        double shiftSeconds = 0;
        bool operator==(const Seam&) const = default;
    };

    static constexpr std::size_t kMaximumSeams = 64;

    std::vector<Seam> seams;

    // Drops every seam starting at or after `startSeconds`, then appends (start, offset). When
    // no seam was left, the new seam starts at -infinity (it covers everything before it too).
    // When more than kMaximumSeams remain, the oldest are dropped and the first remaining
    // seam's start becomes -infinity.
    static void insertSeam(double offsetSeconds, double startSeconds, PresentationAxisMap& axis);

    // The seam covering `itemSeconds` (the last one starting at or before it), or null.
    const Seam* seam(double itemSeconds) const;
    // Presentation time of an item time (unchanged when no seam covers it).
    double presentationSeconds(double itemSeconds) const;

    bool operator==(const PresentationAxisMap&) const = default;
};

// A PresentationAxisMap behind a lock, for readers off the engine's queue.
class AtomicPresentationAxisMap {
public:
    PresentationAxisMap value() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(PresentationAxisMap v)
    {
        std::lock_guard lock(mutex_);
        value_ = std::move(v);
    }

private:
    mutable std::mutex mutex_;
    PresentationAxisMap value_;
};

} // namespace nimbra
