// Scrolling helpers over a real Flickable: stepping through a tall element, revealing, arrow steps.
#include "app/util/focus/scroll_utils.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

constexpr const char* kScene = R"(
import QtQuick
Window {
    width: 200; height: 300
    Flickable {
        objectName: "flick"
        width: 200; height: 300
        contentHeight: 1000
        Item { objectName: "short"; y: 0; width: 200; height: 100 }
        Item { objectName: "tall"; y: 300; width: 200; height: 430 }
        Item { objectName: "late"; y: 900; width: 200; height: 100 }
    }
}
)";

TEST(ScrollUtilsTest, StepsThroughATallElementThenLetsFocusMoveOn)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* flick = root->findChild<QQuickItem*>("flick");
    auto* tall = root->findChild<QQuickItem*>("tall");
    auto* shortItem = root->findChild<QQuickItem*>("short");
    const auto y = [&] { return flick->property("contentY").toReal(); };

    EXPECT_FALSE(ScrollUtils::stepWithin(shortItem, true)); // it fits the viewport
    flick->setProperty("contentY", 300.0);
    int steps = 0;
    while (ScrollUtils::stepWithin(tall, true))
        ++steps;
    EXPECT_EQ(y(), 430.0); // its end at the viewport's end
    EXPECT_EQ(steps, 3);   // 64, 64, then the last 2 pixels
    EXPECT_TRUE(ScrollUtils::stepWithin(tall, false));
    EXPECT_EQ(y(), 366.0);

    ScrollUtils::reveal(root->findChild<QQuickItem*>("late"), 0.5);
    EXPECT_EQ(y(), 700.0); // centring would pass the end: clamped
    ScrollUtils::reveal(tall, 0.0);
    EXPECT_EQ(y(), 300.0);

    EXPECT_TRUE(ScrollUtils::scrollBy(flick, -120));
    EXPECT_EQ(y(), 180.0);
    flick->setProperty("contentY", 0.0);
    EXPECT_FALSE(ScrollUtils::scrollBy(flick, -120));
}

} // namespace
} // namespace orvane
