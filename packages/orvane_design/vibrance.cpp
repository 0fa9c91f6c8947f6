#include "vibrance.h"

namespace orvane {

namespace {

std::optional<Vibrance::Matrix>& current()
{
    static std::optional<Vibrance::Matrix> value;
    return value;
}

} // namespace

const std::optional<Vibrance::Matrix>& Vibrance::filter()
{
    return current();
}

void Vibrance::apply(const OledTuning& tuning)
{
    std::optional<Matrix> next;
    if (!tuning.isNeutral())
        next = saturationContrastMatrix(tuning);
    if (next == current())
        return;
    current() = next;
    emit notifier()->filterChanged();
}

Vibrance::Matrix Vibrance::saturationContrastMatrix(const OledTuning& tuning)
{
    const double s = tuning.saturation;
    const double k = tuning.contrast;
    constexpr double wR = 0.2126, wG = 0.7152, wB = 0.0722;
    const double o = 127.5 * (1.0 - k);
    const double i = 1.0 - s;
    return {k * (wR * i + s), k * wG * i,       k * wB * i,       0, o,
            k * wR * i,       k * (wG * i + s), k * wB * i,       0, o,
            k * wR * i,       k * wG * i,       k * (wB * i + s), 0, o,
            0,                0,                0,                1, 0};
}

VibranceNotifier* Vibrance::notifier()
{
    static VibranceNotifier* instance = new VibranceNotifier;
    return instance;
}

void Vibrance::resetForTesting()
{
    current().reset();
    emit notifier()->filterChanged();
}

} // namespace orvane
