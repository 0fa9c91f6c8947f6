#include "home_refresh_bus.h"


namespace orvane {

HomeRefreshBus& HomeRefreshBus::instance()
{
    static HomeRefreshBus bus;
    return bus;
}

void HomeRefreshBus::request(bool newMediaBar, bool newSectionsOnly)
{
    newMediaBar_ = newMediaBar || newMediaBar_;
    newSectionsOnly_ = newSectionsOnly;
    ++counter_;
    emit requested(counter_);
}

void HomeRefreshBus::requestNowOrAfterNavigation(bool newSectionsOnly)
{
    if (hasListeners())
        request(false, newSectionsOnly);
    else
        requestAfterNavigation();
}

void HomeRowsRefresher::refreshHomeRows(bool followUp)
{
    // The reload runs as a queued task, after the caller's own work.
    auto reload = reloadHome_;
    clock_.schedule(Clock::Duration::zero(), [reload] { reload(); });
    if (followUp)
        followUp_ = clock_.schedule(std::chrono::milliseconds(2500), [reload] { reload(); });
}

} // namespace orvane
