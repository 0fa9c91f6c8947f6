#pragma once
// A hook for the host's own start-up test only: when ORVANE_TEST_CLOSE_AFTER_MS is set, the
// window is checked and closed after that many milliseconds. It never reads anything else.
#include <QQuickView>

namespace zerivu {

// Checks that the window is shown with the application's root scene, then closes it (which
// quits the program with status 0). A window not shown or without a scene exits with 3.
void installTestCloseHook(QQuickView& window);

} // namespace zerivu
