#pragma once
// ColorAlphaScaling::scaleAlpha: the colour with its alpha multiplied by a factor (no clamping;
// the other channels unchanged).
#include "theme_document.h"

namespace orvane {

struct ColorAlphaScaling {
    static ThemeColor scaleAlpha(const ThemeColor& color, double factor)
    {
        return {color.a * factor, color.r, color.g, color.b};
    }
};

} // namespace orvane
