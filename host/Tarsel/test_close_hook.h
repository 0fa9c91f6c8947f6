#pragma once
// Hooks for the host's own start-up tests and benchmark only: they read ORVANE_TEST_CLOSE_AFTER_MS
// and ORVANE_TEST_EXIT_AFTER_FIRST_FRAME and nothing else.
#include <QQuickView>

namespace zerivu {

// Checks that the window is shown with the application's root scene, then closes it (which
// quits the program with status 0). A window not shown or without a scene exits with 3.
void installTestCloseHook(QQuickView& window);

// When ORVANE_TEST_EXIT_AFTER_FIRST_FRAME is set: on the window's first presented frame, writes
// "zerivu: first frame, root <name>" and quits with status 0 (3 when there is no root scene).
void installTestFirstFrameHook(QQuickView& window);

} // namespace zerivu
