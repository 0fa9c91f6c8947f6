#include "app_main.h"

#include "app/startup/app_startup.h"

#include <QCoroTask>
#include <QQuickView>

#include <cstdio>

namespace orvane {

int appMain(QQuickView& window)
{
    try {
        // Nothing else runs before the start-up sequence has finished: the host shows the
        // window once this returns.
        StartupEnvironment environment;
        QCoro::waitFor(runStartup(window, environment));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane: start-up failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace orvane
