#pragma once
// The entry points of the application library, called by the host.
#include <QStringList>
#include <QtGlobal>

class QQuickView;

namespace orvane {

// Before the host creates its window: hands the links among the program's arguments (a second
// start through the "x-scheme-handler/orvane" desktop entry) to an Orvane already running for
// this user. True when one took them: this process should exit.
Q_DECL_EXPORT bool forwardToRunningInstance(const QStringList& arguments);

// Builds the application shell, runs the start-up sequence (services, capability probes, crash
// capture, the wiring of the libraries) and loads the root scene
// ("qrc:/qt/qml/Orvane/App/Main.qml") into the window's own QML engine. Answers 0 when the scene
// is loaded, else non-zero after logging why start-up failed.
Q_DECL_EXPORT int appMain(QQuickView& window);

// Becomes the running instance: links from later starts open here, and so do the links among this
// process's own arguments.
Q_DECL_EXPORT void listenForDeepLinks(QQuickView& window, const QStringList& arguments);

} // namespace orvane
