#pragma once
// applyOled: the theme with its surfaces darkened for true-black screens. A pure function.
#include "oled_tuning.h"
#include "theme_document.h"

namespace orvane {

// The neutral tuning gives `spec` unchanged. Otherwise eight colour tokens move towards black
// (inputBorder towards mid-grey); glass themes darken their panes half as much and keep their
// surface.
ThemeSpec applyOled(const ThemeSpec& spec, const OledTuning& tuning);

} // namespace orvane
