#pragma once
// Helpers for offscreen Qt Quick tests: load a scene whose root is a Window with initial
// properties, find an item by objectName, send a key press and release, wait for animations
// before a grab. Link Qt6::Quick.
//
//   auto window = orvane::testing::loadScene(engine, kSceneQml, {{"model", QVariant::fromValue<QObject*>(&model)}});
//   orvane::testing::sendKey(*window, Qt::Key_Down);
//   QQuickItem* key = orvane::testing::findItem(*window, "key_1_0");
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace orvane::testing {

// Creates the scene (its root must be a Window); a load error fails the test and yields null.
inline std::unique_ptr<QQuickWindow> loadScene(QQmlEngine& engine, const char* qml, const QVariantMap& properties,
                                               const QString& name = QStringLiteral("qrc:/test_scene.qml"))
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(name));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    if (!component.isReady())
        return nullptr;
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
    EXPECT_TRUE(window) << "the scene's root is not a Window";
    return window;
}

inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

inline QQuickItem* findItem(QQuickWindow& window, const QString& name)
{
    return findItem(window.contentItem(), name);
}

inline void sendKey(QQuickWindow& window, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &release);
}

// Waits until the window's look has settled: no animation of a set length runs (looping ones,
// such as spinners and the caret's blink, never end and are not waited for) and no image is
// still loading. False when that takes longer than `limit`. For screenshots.
inline bool waitUntilStill(QQuickWindow& window, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto moving = [&window] {
        QList<QObject*> objects = window.contentItem()->findChildren<QObject*>();
        objects << window.contentItem();
        for (QObject* object : objects) {
            const QMetaObject* meta = object->metaObject();
            if (meta->inherits(&QQuickItem::staticMetaObject) && meta->indexOfProperty("progress") >= 0
                && meta->indexOfProperty("sourceSize") >= 0 && object->property("status").toInt() == 2)
                return true; // an image still loading
            if (QLatin1String(meta->className()).contains(QLatin1String("Animation"))
                && meta->indexOfProperty("running") >= 0 && meta->indexOfProperty("loops") >= 0
                && object->property("running").toBool() && object->property("loops").toInt() >= 0)
                return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (moving()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Lets running transitions finish before a grab (screenshots only, never for a result).
inline void settleAnimations(std::chrono::milliseconds span = std::chrono::milliseconds(250))
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace orvane::testing
