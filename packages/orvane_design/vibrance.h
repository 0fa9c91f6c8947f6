#pragma once
// Vibrance: the process-wide colour filter (saturation and contrast) that artwork is drawn
// through. Holds nothing for the neutral tuning, else a 4 x 5 colour matrix (20 reals, row
// order; offsets in 0..255 channel units). Only the theme controller sets it.
#include "oled_tuning.h"

#include <QObject>

#include <array>
#include <optional>

namespace orvane {

class VibranceNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void filterChanged();
};

class Vibrance {
public:
    using Matrix = std::array<double, 20>;

    static const std::optional<Matrix>& filter();
    // Nothing for the neutral tuning, else the matrix of the tuning; observers are told when the
    // value changes.
    static void apply(const OledTuning& tuning);
    // Luma-keeping saturation change (BT.709 weights), then a contrast scale around 127.5.
    static Matrix saturationContrastMatrix(const OledTuning& tuning);

    static VibranceNotifier* notifier();
    static void resetForTesting();
};

} // namespace orvane
