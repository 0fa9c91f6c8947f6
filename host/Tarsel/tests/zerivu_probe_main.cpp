// zerivu_probe: the host program's own run (the same start-up as zerivu) with an observer of
// its window chosen by the first argument:
//   zerivu_probe --close-after-ms <n>    shows the window, checks it after n ms and closes it;
//   zerivu_probe --exit-on-first-frame   ends on the first presented frame.
#include "host_program.h"
#include "host_test_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    zerivu::HostHooks hooks;
    if (argc >= 3 && std::strcmp(argv[1], "--close-after-ms") == 0) {
        const int delay = std::atoi(argv[2]);
        hooks.afterShow = [delay](QQuickView& window) { zerivu::testing::closeWindowAfter(window, delay); };
    } else if (argc >= 2 && std::strcmp(argv[1], "--exit-on-first-frame") == 0) {
        hooks.beforeShow = [](QQuickView& window) { zerivu::testing::exitOnFirstFrame(window); };
    } else {
        std::fprintf(stderr, "usage: zerivu_probe --close-after-ms <n> | --exit-on-first-frame\n");
        return 2;
    }
    // The options are the probe's own; the program sees no arguments (a link argument would be
    // taken as a deep link).
    int programArgc = 1;
    return zerivu::runHost(programArgc, argv, hooks);
}
