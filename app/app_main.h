#pragma once
// The entry point of the application library, called by the host once its window and
// channels are set up.
#include <QtGlobal>

class QQuickView;

namespace orvane {

// Runs the start-up sequence (services, capability probes, crash capture, the wiring of the
// libraries) and loads the application's root scene ("qrc:/qt/qml/Orvane/App/Main.qml") into
// the window's own QML engine. Answers 0 when the scene is loaded, else non-zero after
// logging why start-up failed.
Q_DECL_EXPORT int appMain(QQuickView& window);

} // namespace orvane
