#pragma once
// OledTuning: how far a theme's surfaces move towards black (darkening) and the saturation and
// contrast of the vibrance filter, chosen by the OLED mode setting.
#include <QString>

#include "orvane_design/design_enums.h"

#include <optional>

namespace orvane {

namespace design {
QString oledModeName(OledMode mode);
std::optional<OledMode> oledModeFromName(const QString& name);
} // namespace design

struct OledTuning {
    double darkening = 0.0;
    double saturation = 1.0;
    double contrast = 1.0;

    static OledTuning neutral() { return {}; }
    static OledTuning forMode(design::OledMode mode);
    bool isNeutral() const { return *this == neutral(); }
    bool operator==(const OledTuning&) const = default;
};

} // namespace orvane
