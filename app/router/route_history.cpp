#include "route_history.h"

namespace orvane {

void RouteHistory::record(const QString& location)
{
    if (pending_) {
        const bool arrived = *pending_ == location;
        pending_.reset();
        if (arrived)
            return;
    }
    if (index_ >= 0 && index_ < entries_.size() && entries_[index_] == location)
        return;
    if (entries_.isEmpty()) {
        entries_.append(location);
        index_ = 0;
        return;
    }
    if (index_ > 0 && entries_[index_ - 1] == location) {
        --index_;
        return;
    }
    if (index_ + 1 < entries_.size() && entries_[index_ + 1] == location) {
        ++index_;
        return;
    }
    entries_ = entries_.mid(0, index_ + 1);
    entries_.append(location);
    index_ = static_cast<int>(entries_.size()) - 1;
    if (entries_.size() > kLimit) {
        const int drop = static_cast<int>(entries_.size()) - kLimit;
        entries_ = entries_.mid(drop);
        index_ -= drop;
    }
}

std::optional<QString> RouteHistory::forward()
{
    if (!canGoForward())
        return std::nullopt;
    ++index_;
    pending_ = entries_[index_];
    return pending_;
}

} // namespace orvane
