#pragma once
// Registration of the Orvane.Pin QML module, for binaries that link it statically.

namespace orvane {

// Call once before loading QML that imports Orvane.Pin.
void registerPinQmlTypes();

} // namespace orvane
