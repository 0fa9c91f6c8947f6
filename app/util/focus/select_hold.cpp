#include "select_hold.h"

namespace orvane {

SelectHold::SelectHold(QObject* parent) : QObject(parent), clock_(&defaultClock()) {}

void SelectHold::setDuration(int ms)
{
    if (ms == duration_)
        return;
    duration_ = ms;
    emit durationChanged();
}

void SelectHold::setDown(bool down)
{
    if (down == down_)
        return;
    down_ = down;
    emit downChanged();
}

void SelectHold::press()
{
    if (down_)
        return;
    setDown(true);
    fired_ = false;
    timer_ = clock_->schedule(Clock::Duration(duration_), this, [this] {
        if (!down_)
            return;
        fired_ = true;
        emit held();
    });
}

bool SelectHold::release()
{
    if (!down_)
        return false;
    timer_.cancel();
    setDown(false);
    const bool shortPress = !fired_;
    fired_ = false;
    return shortPress;
}

void SelectHold::cancel()
{
    timer_.cancel();
    fired_ = false;
    setDown(false);
}

} // namespace orvane
