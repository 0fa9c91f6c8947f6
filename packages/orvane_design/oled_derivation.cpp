#include "oled_derivation.h"

namespace orvane {

ThemeSpec applyOled(const ThemeSpec& spec, const OledTuning& tuning)
{
    if (tuning.isNeutral())
        return spec;
    const double d = tuning.darkening;
    const double s = spec.isGlass ? d * 0.5 : d;
    const ThemeColor black = ThemeColor::fromArgb(0xFF000000);
    const ThemeColorTokens& c = spec.colors;

    ThemeColorTokens::Changes changes;
    changes.background = lerpColor(c.background, black, d);
    changes.surface = spec.isGlass ? c.surface : lerpColor(c.surface, black, s);
    changes.surfaceVariant = lerpColor(c.surfaceVariant, black, s);
    changes.card = lerpColor(c.card.value_or(ThemeColor::fromArgb(0xFF202020)), black, s);
    changes.inputBackground = lerpColor(c.inputBackground, black, s);
    changes.buttonNormal = lerpColor(c.buttonNormal, black, s);
    changes.buttonDisabled = lerpColor(c.buttonDisabled, black, s);
    changes.inputBorder = lerpColor(c.inputBorder, ThemeColor::fromArgb(0xFF6A6A6A), s * 0.5);
    return spec.withColors(c.copyWith(changes));
}

} // namespace orvane
