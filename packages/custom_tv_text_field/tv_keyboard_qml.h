#pragma once
// Registration of the Orvane.TvKeyboard QML module, for binaries that link it statically.

namespace orvane {

// Call once before loading QML that imports Orvane.TvKeyboard (also registers Orvane.Design).
void registerTvKeyboardQmlTypes();

} // namespace orvane
