#include "test_close_hook.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

#include <cstdio>

namespace zerivu {

void installTestCloseHook(QQuickView& window)
{
    bool valid = false;
    const int delay = qEnvironmentVariableIntValue("ORVANE_TEST_CLOSE_AFTER_MS", &valid);
    if (!valid || delay < 0)
        return;
    QTimer::singleShot(delay, &window, [view = QPointer<QQuickView>(&window)] {
        if (!view)
            return;
        QQuickItem* root = view->rootObject();
        const bool shown = view->isVisible() && view->isExposed() && root;
        std::fprintf(stderr, "zerivu: window %s %dx%d at %d,%d, min %dx%d, root %s\n", shown ? "shown" : "NOT shown",
                     view->width(), view->height(), view->x(), view->y(), view->minimumWidth(), view->minimumHeight(),
                     root ? qPrintable(root->objectName()) : "none");
        if (!shown) {
            QCoreApplication::exit(3);
            return;
        }
        view->close();
    });
}

void installTestFirstFrameHook(QQuickView& window)
{
    if (!qEnvironmentVariableIsSet("ORVANE_TEST_EXIT_AFTER_FIRST_FRAME"))
        return;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [view = QPointer<QQuickView>(&window)] {
        if (!view)
            return;
        QQuickItem* root = view->rootObject();
        std::fprintf(stderr, "zerivu: first frame, root %s\n", root ? qPrintable(root->objectName()) : "none");
        std::fflush(stderr);
        QCoreApplication::exit(root ? 0 : 3);
    }, Qt::SingleShotConnection);
}

} // namespace zerivu
