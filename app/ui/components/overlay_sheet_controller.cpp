#include "app/ui/components/overlay_sheet_controller.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvane {

OverlaySheetController& OverlaySheetController::instance()
{
    static auto* controller = new OverlaySheetController;
    return *controller;
}

OverlaySheetController* OverlaySheetController::create(QQmlEngine*, QJSEngine*)
{
    auto* controller = &instance();
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

QQuickItem* OverlaySheetController::show(QQuickItem* overlay, QQmlComponent* content, const QVariantMap& options)
{
    QQmlEngine* engine = overlay ? qmlEngine(overlay) : nullptr;
    if (!engine || !content)
        return nullptr;
    QQmlComponent sheetComponent(engine, QUrl(QStringLiteral("qrc:/qt/qml/Orvane/Components/OverlaySheet.qml")));
    QVariantMap properties = options;
    properties.insert(QStringLiteral("content"), QVariant::fromValue(content));
    QQuickWindow* window = overlay->window();
    if (window && window->activeFocusItem())
        properties.insert(QStringLiteral("previousFocus"), QVariant::fromValue(window->activeFocusItem()));
    if (options.contains(QStringLiteral("anchor")))
        properties.insert(QStringLiteral("hasAnchor"), true);
    QObject* object = sheetComponent.createWithInitialProperties(properties, qmlContext(overlay));
    auto* sheet = qobject_cast<QQuickItem*>(object);
    if (!sheet) {
        if (sheetComponent.isError())
            qWarning() << sheetComponent.errorString();
        delete object;
        return nullptr;
    }
    QJSEngine::setObjectOwnership(sheet, QJSEngine::JavaScriptOwnership);
    sheet->setParentItem(overlay);
    return sheet;
}

bool OverlaySheetController::closeTopSheet()
{
    while (!sheets_.isEmpty() && !sheets_.last())
        sheets_.removeLast();
    if (sheets_.isEmpty())
        return false;
    QMetaObject::invokeMethod(sheets_.last().data(), "close", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, true));
    return true;
}

bool OverlaySheetController::closeAdaptive(QQuickItem* item, const QVariant& result)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (sheets_.contains(at)) {
            QMetaObject::invokeMethod(at, "close", Q_ARG(QVariant, result), Q_ARG(QVariant, true));
            return true;
        }
    }
    return false;
}

void OverlaySheetController::closeAllSheets()
{
    const auto copy = sheets_;
    for (auto it = copy.crbegin(); it != copy.crend(); ++it)
        if (*it)
            QMetaObject::invokeMethod(it->data(), "close", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, false));
}

void OverlaySheetController::registerSheet(QQuickItem* sheet)
{
    sheets_.append(sheet);
    emit openSheetsChanged();
}

void OverlaySheetController::unregisterSheet(QQuickItem* sheet)
{
    sheets_.removeIf([sheet](const QPointer<QQuickItem>& s) { return !s || s == sheet; });
    emit openSheetsChanged();
}

bool OverlaySheetController::takeConsumedBackPress() { return DialogBackPresses::takeOne(); }

void OverlaySheetController::safeRestoreFocus(QQuickItem* item)
{
    if (!item || !item->window() || !item->isVisible() || !item->isEnabled())
        return;
    item->forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace orvane
