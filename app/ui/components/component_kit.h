#pragma once
// Makes the component kit available to a QML engine: the Orvane.Components module and the
// "artwork" image provider over the default image disk cache.
class QQmlEngine;

namespace orvane {

void registerComponentsQmlTypes();
// Registers the types and installs the image provider on `engine`.
void installComponentKit(QQmlEngine& engine);

} // namespace orvane
