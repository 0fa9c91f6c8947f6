#pragma once
// Shows a QML scene of the focus tests in an offscreen QQuickView with the design and focus
// modules registered.
#include "app/util/focus/focus_qml.h"

#include <orvane_design/design_theme.h>

#include <QQmlEngine>
#include <QQuickView>
#include <QTest>

namespace orvane::testing {

inline bool showScene(QQuickView& view, const QString& path)
{
    registerDesignQmlTypes();
    registerFocusQmlTypes();
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setSource(QUrl::fromLocalFile(path));
    if (view.status() != QQuickView::Ready)
        return false;
    view.show();
    view.requestActivate();
    return QTest::qWaitForWindowExposed(&view);
}

} // namespace orvane::testing
