#include "app/ui/components/modern_row.h"

#include "app/ui/components/item_info_row.h"

#include <algorithm>

namespace orvane {

ModernCardExpansion::ModernCardExpansion(Clock& clock, QObject* parent) : QObject(parent), clock_(clock)
{
}

void ModernCardExpansion::set(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void ModernCardExpansion::settle(const QString& key, bool deferred)
{
    settleTimer_.cancel();
    if (!deferred) {
        set(settled_, key);
        return;
    }
    settleTimer_ = clock_.schedule(kSettleDelay, this, [this, key] { set(settled_, key); });
}

bool ModernCardExpansion::isExpanded(const QString& key, bool deferred, bool focused, bool tapMode) const
{
    if (tapMode)
        return !tapped_.isEmpty() && tapped_ == key;
    if (!hovered_.isEmpty() && hovered_ == key)
        return true;
    if (!focused)
        return false;
    return deferred ? settled_ == key : true;
}

bool ModernCardExpansion::tapToOpen(const QString& key)
{
    if (!tapped_.isEmpty() && tapped_ == key) {
        set(tapped_, QString());
        return true;
    }
    tapped_ = key;
    hovered_.clear();
    emit changed();
    return false;
}

void ModernCardExpansion::clearPointer()
{
    if (tapped_.isEmpty() && hovered_.isEmpty())
        return;
    tapped_.clear();
    hovered_.clear();
    emit changed();
}

void ModernCardExpansion::hover(const QString& key)
{
    set(hovered_, key);
}

void ModernCardExpansion::unhover(const QString& key)
{
    if (hovered_ == key)
        set(hovered_, QString());
}

double modernPosterOpacity(double t)
{
    return 1.0 - smoothstep(0.1, 0.55, t);
}

double modernDetailsWidth(const ModernDetailsWidthInput& in)
{
    double maximum = in.maximumWidth;
    if (!in.tv)
        maximum = std::min(maximum, 2 * in.expandedWidth);
    if (!in.attached)
        return maximum;
    const double stride = in.itemExtent + in.spacing;
    const double left = in.leading + in.index * stride;
    const double maxScroll = std::max(0.0, in.count * stride + in.leading - in.spacing
                                               + (in.expandedWidth - in.itemExtent) + in.trailing - in.viewport);
    const double scroll = in.hovered ? in.offset : std::clamp(left, 0.0, maxScroll);
    return std::clamp(in.viewport - (left - scroll) - in.trailing, 0.0, std::max(0.0, maximum));
}

} // namespace orvane
