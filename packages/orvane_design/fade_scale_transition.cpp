#include "fade_scale_transition.h"

#include <algorithm>

namespace orvane {

namespace design {

QString pageTransitionSpeedName(PageTransitionSpeed speed)
{
    switch (speed) {
    case PageTransitionSpeed::slow: return QStringLiteral("slow");
    case PageTransitionSpeed::fast: return QStringLiteral("fast");
    case PageTransitionSpeed::off: return QStringLiteral("off");
    case PageTransitionSpeed::medium: break;
    }
    return QStringLiteral("medium");
}

std::optional<PageTransitionSpeed> pageTransitionSpeedFromName(const QString& name)
{
    for (auto s : {PageTransitionSpeed::slow, PageTransitionSpeed::medium, PageTransitionSpeed::fast,
                   PageTransitionSpeed::off}) {
        if (pageTransitionSpeedName(s) == name)
            return s;
    }
    return std::nullopt;
}

} // namespace design

FadeScaleTransition FadeScaleTransition::forSpeed(design::PageTransitionSpeed speed)
{
    FadeScaleTransition t;
    switch (speed) {
    case design::PageTransitionSpeed::slow:
        t.durationMs = 450;
        t.scaleFrom = 0.9;
        t.forwardCurve = QEasingCurve::InOutSine;
        t.reverseCurve = QEasingCurve::InOutSine;
        break;
    case design::PageTransitionSpeed::medium:
        t.durationMs = 300;
        t.scaleFrom = 0.94;
        t.forwardCurve = QEasingCurve::OutCubic;
        t.reverseCurve = QEasingCurve::InCubic;
        break;
    case design::PageTransitionSpeed::fast:
        t.durationMs = 150;
        t.scaleFrom = 0.97;
        t.forwardCurve = QEasingCurve::OutQuad;
        t.forwardEnd = 0.7;
        t.reverseCurve = QEasingCurve::InQuad;
        t.reverseStart = 0.3;
        break;
    case design::PageTransitionSpeed::off:
        t.enabled = false;
        t.durationMs = 0;
        t.scaleFrom = 1.0;
        break;
    }
    return t;
}

double FadeScaleTransition::forwardValue(double u) const
{
    if (!enabled)
        return 1.0;
    const double t = std::clamp(u / forwardEnd, 0.0, 1.0);
    return QEasingCurve(forwardCurve).valueForProgress(t);
}

double FadeScaleTransition::reverseValue(double u) const
{
    if (!enabled)
        return 0.0;
    // The animation value runs linearly from 1 to 0; the curve applies over [reverseStart, 1].
    const double value = 1.0 - std::clamp(u, 0.0, 1.0);
    if (value <= reverseStart)
        return 0.0;
    return QEasingCurve(reverseCurve).valueForProgress((value - reverseStart) / (1.0 - reverseStart));
}

namespace {

// The easing of a QML animation from 1 to 0 that reproduces curve(1 - u): its mirror image.
QEasingCurve::Type mirrored(QEasingCurve::Type type)
{
    switch (type) {
    case QEasingCurve::InCubic: return QEasingCurve::OutCubic;
    case QEasingCurve::OutCubic: return QEasingCurve::InCubic;
    case QEasingCurve::InQuad: return QEasingCurve::OutQuad;
    case QEasingCurve::OutQuad: return QEasingCurve::InQuad;
    default: return type; // symmetric curves (in-out sine, linear)
    }
}

} // namespace

QVariantMap FadeScaleTransition::toVariantMap() const
{
    return {{QStringLiteral("enabled"), enabled},
            {QStringLiteral("duration"), durationMs},
            {QStringLiteral("scaleFrom"), scaleFrom},
            {QStringLiteral("forwardEasing"), static_cast<int>(forwardCurve)},
            {QStringLiteral("forwardSpan"), forwardEnd},
            {QStringLiteral("reverseEasing"), static_cast<int>(mirrored(reverseCurve))},
            {QStringLiteral("reverseSpan"), 1.0 - reverseStart}};
}

} // namespace orvane
