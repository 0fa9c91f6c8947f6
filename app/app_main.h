#pragma once
// The entry point of the application library, called by the host once its window and
// channels are set up.
#include <QtGlobal>

class QQuickView;

namespace orvane {

// Loads the application's root scene ("qrc:/qt/qml/Orvane/App/Main.qml") into `window`, on
// the window's own QML engine. Answers 0 when the scene is loaded, else non-zero after
// logging the QML errors.
Q_DECL_EXPORT int appMain(QQuickView& window);

} // namespace orvane
