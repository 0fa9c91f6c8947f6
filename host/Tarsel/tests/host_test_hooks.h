#pragma once
// Observers of the host program's window for the test program zerivu_probe, which runs the
// same start-up as zerivu. The product carries none of this.
#include <QQuickView>

namespace zerivu::testing {

// After `delayMs`, checks that the window is shown with the application's root scene, then
// closes it (which quits the program with status 0). A window not shown or without a scene
// exits with 3.
void closeWindowAfter(QQuickView& window, int delayMs);

// On the window's first presented frame, writes "zerivu: first frame, root <name>" and quits
// with status 0 (3 when there is no root scene).
void exitOnFirstFrame(QQuickView& window);

} // namespace zerivu::testing
