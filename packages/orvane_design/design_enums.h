#pragma once
// The settings enumerations the design system reads: one definition each, shared with the
// application's settings catalogue (which stores a value as its name).
namespace orvane::design {

// How far dark surfaces move towards black on OLED screens.
enum class OledMode { off, subtle, vivid };
// The built-in theme used when no custom theme is in force.
enum class VisualThemeId { orvane, neonPulse, glass, eightbitHero };
enum class PageTransitionSpeed { slow, medium, fast, off };

} // namespace orvane::design
