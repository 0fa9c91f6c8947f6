#pragma once
// Registration of the Orvane.Shell QML module, for binaries that link it statically.

namespace orvane {

// Call once before loading QML that imports Orvane.Shell.
void registerShellQmlTypes();

} // namespace orvane
