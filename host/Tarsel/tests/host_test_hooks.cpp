#include "host_test_hooks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

#include <cstdio>

namespace zerivu::testing {

void closeWindowAfter(QQuickView& window, int delayMs)
{
    QTimer::singleShot(delayMs, &window, [view = QPointer<QQuickView>(&window)] {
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

void exitOnFirstFrame(QQuickView& window)
{
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [view = QPointer<QQuickView>(&window)] {
        if (!view)
            return;
        QQuickItem* root = view->rootObject();
        std::fprintf(stderr, "zerivu: first frame, root %s\n", root ? qPrintable(root->objectName()) : "none");
        std::fflush(stderr);
        QCoreApplication::exit(root ? 0 : 3);
    }, Qt::SingleShotConnection);
}

} // namespace zerivu::testing
