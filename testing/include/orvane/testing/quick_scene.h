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
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
// such as spinners and the caret's blink, never end and are not waited for), no Behavior is
// still on its way to its value and no image is still loading. False when that takes longer
// than `limit`. For screenshots.
inline bool waitUntilStill(QQuickWindow& window, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto moving = [&window] {
        // The items of the scene (delegates made by views and repeaters have no QObject parent
        // in the scene, so the visual tree is walked) and the objects they hold (Behaviors,
        // animations).
        QList<QObject*> objects;
        std::function<void(QObject*)> addHeld = [&](QObject* holder) {
            for (QObject* held : holder->children()) {
                if (!qobject_cast<QQuickItem*>(held)) {
                    objects << held;
                    addHeld(held);
                }
            }
        };
        std::function<void(QQuickItem*)> addItem = [&](QQuickItem* item) {
            objects << item;
            addHeld(item);
            for (QQuickItem* child : item->childItems())
                addItem(child);
        };
        addItem(window.contentItem());
        for (QObject* object : objects) {
            const QMetaObject* meta = object->metaObject();
            if (meta->inherits(&QQuickItem::staticMetaObject) && meta->indexOfProperty("progress") >= 0
                && meta->indexOfProperty("sourceSize") >= 0 && object->property("status").toInt() == 2)
                return true; // an image still loading
            // A Behavior runs its animation without showing it as running: compare the property
            // with the value it is heading for.
            // The property first: reading it evaluates a pending binding, which sets the goal.
            if (meta->indexOfProperty("targetValue") >= 0 && meta->indexOfProperty("targetProperty") >= 0) {
                const QQmlProperty target = object->property("targetProperty").value<QQmlProperty>();
                const QVariant now = target.isValid() ? target.read() : QVariant();
                const QVariant goal = object->property("targetValue");
                if (goal.isValid() && now.isValid() && now != goal)
                    return true;
            }
            if (QLatin1String(meta->className()).contains(QLatin1String("Animation"))
                && meta->indexOfProperty("running") >= 0 && meta->indexOfProperty("loops") >= 0
                && object->property("running").toBool() && object->property("loops").toInt() >= 0)
                return true;
        }
        return false;
    };
    // One frame: lays the scene out (which evaluates pending bindings and so starts their
    // Behaviors) and lets running animations advance.
    auto renderFrame = [&window] {
        QEventLoop loop;
        const auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit,
                                              Qt::QueuedConnection);
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        window.update();
        loop.exec();
        QObject::disconnect(swapped);
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (renderFrame(); moving(); renderFrame()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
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
