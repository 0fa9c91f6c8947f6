#pragma once
// Registers the home screen's QML module (Orvane.Home) and the modules it uses.

namespace orvane {

void registerHomeQmlTypes();

} // namespace orvane
