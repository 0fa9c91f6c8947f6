#pragma once
// The host program's run: creates the application object and the main window, sets up the
// host's channels, starts the application library and runs the event loop until the window
// closes. `zerivu` runs it as it is; a test program passes hooks that observe the window.
#include <QQuickView>

#include <functional>

namespace zerivu {

struct HostHooks {
    // Called once the application's scene is set, before the window is shown.
    std::function<void(QQuickView&)> beforeShow;
    // Called right after the window is shown.
    std::function<void(QQuickView&)> afterShow;
};

int runHost(int argc, char** argv, const HostHooks& hooks = {});

} // namespace zerivu
