#include "app_main.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QUrl>

namespace orvane {

int appMain(QQuickView& window)
{
    window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/Main.qml")));
    if (window.status() != QQuickView::Ready || !window.rootObject()) {
        for (const QQmlError& error : window.errors())
            qWarning("orvane: %s", qPrintable(error.toString()));
        return 1;
    }
    return 0;
}

} // namespace orvane
