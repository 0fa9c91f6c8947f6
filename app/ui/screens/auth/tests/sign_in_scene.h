#pragma once
// The offscreen window the sign-in scene tests draw in: 1280 by 720, the router's page shown by
// show() in a StackView as the root shell shows it, and the shell's sign-in dialog layer above
// it. Screenshots go to the build folder's screenshots/signin for review.
#include <orvane/testing/quick_scene.h>
#include <orvane/testing/wait_until.h>

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace orvane::testing {

class SignInScene {
public:
    // Builds the window on `engine` (whose QML modules are registered); null when it failed.
    static std::unique_ptr<SignInScene> open(QQmlEngine& engine)
    {
        static constexpr const char* kWindow = R"(
import QtQuick
import QtQuick.Controls
import Orvane.SignIn
Window {
    width: 1280
    height: 720
    visible: true
    color: "black"
    function show(url, props) {
        stack.clear(StackView.Immediate)
        const shown = stack.push(url, props, StackView.Immediate)
        shown.forceActiveFocus()
        return shown
    }
    StackView { id: stack; anchors.fill: parent; focus: true }
    SignInDialogLayer { objectName: "layer"; anchors.fill: parent }
}
)";
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kWindow, QUrl(QStringLiteral("qrc:/sign_in_scene.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        auto scene = std::unique_ptr<SignInScene>(new SignInScene);
        scene->window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!scene->window || !waitUntil([&] { return scene->window->isExposed(); }))
            return nullptr;
        return scene;
    }

    // A file of the Orvane.SignIn module as the router shows it: a page with its arguments.
    QQuickItem* show(const QString& file, const QVariantMap& args)
    {
        return showWith(file, QVariantMap{{QStringLiteral("page"), QVariantMap{{QStringLiteral("args"), args}}}});
    }
    QQuickItem* showWith(const QString& file, const QVariantMap& properties)
    {
        QVariant shown;
        const QVariant url = QStringLiteral("qrc:/qt/qml/Orvane/SignIn/") + file;
        const QVariant props = properties;
        QMetaObject::invokeMethod(window.get(), "show", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, url),
                                  Q_ARG(QVariant, props));
        return shown.value<QQuickItem*>();
    }
    // An item by object name, through the item tree (Repeater and Loader items have no object
    // parent to be found by).
    QQuickItem* find(const QString& name, QQuickItem* root = nullptr) const
    {
        if (!root)
            root = window->contentItem();
        if (root->objectName() == name)
            return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = find(name, child))
                return found;
        return nullptr;
    }
    // Saved once nothing in the window moves any more (transitions ended, images loaded).
    void shoot(const char* name)
    {
        ASSERT_TRUE(waitUntilStill(*window));
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
        EXPECT_TRUE(image.save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/") + QLatin1String(name)));
    }

    std::unique_ptr<QQuickWindow> window;

private:
    SignInScene() = default;
};

} // namespace orvane::testing
