#pragma once
// The application's page transition: the new page fades in and scales up from slightly smaller,
// with timing and curves chosen by the page-transition speed setting. QML's FadeScaleStackView
// uses it through Theme.pageTransition; the page being covered does not move.
#include <QEasingCurve>
#include <QString>
#include <QVariantMap>

#include "orvane_design/design_enums.h"

#include <optional>

namespace orvane {

namespace design {
QString pageTransitionSpeedName(PageTransitionSpeed speed);
std::optional<PageTransitionSpeed> pageTransitionSpeedFromName(const QString& name);
} // namespace design

struct FadeScaleTransition {
    bool enabled = true;
    int durationMs = 300;
    double scaleFrom = 0.94;
    // Forward: the curve runs over [0, forwardEnd] of the duration, then holds at 1.
    QEasingCurve::Type forwardCurve = QEasingCurve::OutCubic;
    double forwardEnd = 1.0;
    // Reverse (the page leaving): the curve of the reverse animation, running over
    // [reverseStart, 1] of the value range as the value falls from 1 to 0.
    QEasingCurve::Type reverseCurve = QEasingCurve::InCubic;
    double reverseStart = 0.0;

    // slow 450 ms, medium 300 ms, fast 150 ms, off none.
    static FadeScaleTransition forSpeed(design::PageTransitionSpeed speed);

    // Opacity (and scale progress) of the entering page at elapsed fraction u of the duration.
    double forwardValue(double u) const;
    // Opacity of the leaving page at elapsed fraction u of the duration (the value runs from 1
    // back to 0 through the reverse curve).
    double reverseValue(double u) const;

    // For QML: enabled, duration, scaleFrom, forwardEasing, forwardSpan, reverseEasing
    // (the easing of a 1 -> 0 animation that gives the reverse curve), reverseSpan.
    QVariantMap toVariantMap() const;
};

} // namespace orvane
