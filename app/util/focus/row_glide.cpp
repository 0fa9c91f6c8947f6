#include "row_glide.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

void RowGlide::Spring::step(double target, double omega, double dt)
{
    if (std::isinf(omega)) {
        value = target;
        velocity = 0.0;
        return;
    }
    const double d = value - target;
    const double c = (omega * d + velocity) * dt;
    const double e = std::exp(-omega * dt);
    value = target + (d + c) * e;
    velocity = (velocity - omega * c) * e;
    if (std::abs(value - target) < 0.0001 && std::abs(velocity) < 0.001) {
        value = target;
        velocity = 0.0;
    }
}

void RowGlide::setOpenExtent(qreal extent)
{
    if (extent == openExtent_)
        return;
    openExtent_ = extent;
    emit openExtentChanged();
}

void RowGlide::setCardTransitionMs(int ms)
{
    if (ms == cardMs_)
        return;
    cardMs_ = std::max(0, ms);
    emit durationsChanged();
}

void RowGlide::setNavigationMs(int ms)
{
    if (ms == navigationMs_)
        return;
    navigationMs_ = std::max(0, ms);
    emit durationsChanged();
}

void RowGlide::jumpTo(int index)
{
    target_ = index;
    position_ = {static_cast<double>(index), 0.0};
}

void RowGlide::catchUp(qreal offset) { catchUp_ = {offset, 0.0}; }

bool RowGlide::tick(double dt)
{
    const double micros = std::max(cardMs_, navigationMs_) * 1.5 * 1000.0;
    const double omega = micros > 0 ? 4'740'000.0 / micros : std::numeric_limits<double>::infinity();
    const double opennessTarget = focused_ && !held_ ? 1.0 : 0.0;
    position_.step(target_, omega, dt);
    openness_.step(opennessTarget, cardMs_ == 0 ? std::numeric_limits<double>::infinity() : omega, dt);
    catchUp_.step(0.0, omega, dt);
    emit ticked();
    const bool settled = position_.value == target_ && position_.velocity == 0.0 && openness_.value == opennessTarget
                         && openness_.velocity == 0.0 && catchUp_.value == 0.0 && catchUp_.velocity == 0.0;
    return !settled;
}

qreal RowGlide::openness(int index) const
{
    return openness_.value * std::max(0.0, 1.0 - std::abs(index - position_.value));
}

qreal RowGlide::scrollOffset(qreal leading, qreal stride) const
{
    const double p = position_.value;
    const double k = std::floor(p);
    return leading + k * stride + (p - k) * (stride + openExtent_ * openness(static_cast<int>(k))) + catchUp_.value;
}

} // namespace orvane
