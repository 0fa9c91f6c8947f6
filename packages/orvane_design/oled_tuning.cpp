#include "oled_tuning.h"

namespace orvane {

namespace design {

QString oledModeName(OledMode mode)
{
    switch (mode) {
    case OledMode::subtle: return QStringLiteral("subtle");
    case OledMode::vivid: return QStringLiteral("vivid");
    case OledMode::off: break;
    }
    return QStringLiteral("off");
}

std::optional<OledMode> oledModeFromName(const QString& name)
{
    for (auto m : {OledMode::off, OledMode::subtle, OledMode::vivid}) {
        if (oledModeName(m) == name)
            return m;
    }
    return std::nullopt;
}

} // namespace design

OledTuning OledTuning::forMode(design::OledMode mode)
{
    switch (mode) {
    case design::OledMode::subtle: return {0.8, 1.1, 1.03};
    case design::OledMode::vivid: return {1.0, 1.25, 1.08};
    case design::OledMode::off: break;
    }
    return neutral();
}

} // namespace orvane
