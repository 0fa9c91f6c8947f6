// Platform views: a registered type yields an item with an increasing view id and its own
// channel; an unknown type yields nothing; the QML item hosts the view and disposes it.
#include "platform_view.h"
#include "platform_view_registry.h"

#include <orvane/testing/qt_message_capture.h>
#include <orvane/testing/run_task.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using orvane::testing::QtMessageCapture;
using orvane::testing::runTask;
using orvane::testing::waitUntil;

namespace {

// A native view that answers calls on its per-view channel with what it was created with.
PlatformViewRegistry::Factory echoFactory(std::vector<ChannelValue>* createdWith = nullptr)
{
    return [createdWith](const PlatformViewContext& ctx) -> QQuickItem* {
        if (createdWith)
            createdWith->push_back(ctx.creationParams);
        auto* item = new QQuickItem();
        item->setObjectName(QStringLiteral("native-view-%1").arg(ctx.viewId));
        MethodChannel* channel = ctx.createChannel(QStringLiteral("orvane/test_view_"), item);
        channel->setMethodCallHandler([id = ctx.viewId, params = ctx.creationParams](const MethodCall& call,
                                                                                    MethodResultReply reply) {
            reply.success(ChannelMap{{"viewId", id}, {"method", call.method}, {"params", params}});
        });
        return item;
    };
}

} // namespace

TEST(PlatformViewRegistry, CreatesViewsByTypeWithIdsAndPerViewChannels)
{
    BinaryMessenger messenger;
    PlatformViewRegistry registry(&messenger);
    std::vector<ChannelValue> createdWith;
    ASSERT_TRUE(registry.registerViewFactory("orvane/test_view", echoFactory(&createdWith)));
    EXPECT_FALSE(registry.registerViewFactory("orvane/test_view", echoFactory())); // first stays

    // An unknown type yields no item and uses up no id.
    QtMessageCapture messages;
    messages.expect("no factory for view type \"orvane/unknown\"");
    EXPECT_FALSE(registry.createView("orvane/unknown", {}));
    EXPECT_EQ(messages.count(QtWarningMsg), 1u) << messages.all();
    EXPECT_FALSE(registry.hasViewFactory("orvane/unknown"));

    const auto first = registry.createView("orvane/test_view", ChannelMap{{"zoomMode", "fit"}, {"scale", 2}});
    const auto second = registry.createView("orvane/test_view", {});
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first.viewId, 0);
    EXPECT_EQ(second.viewId, 1);
    EXPECT_EQ(registry.view(0), first.item);
    EXPECT_EQ(registry.viewTypeOf(1), "orvane/test_view");
    ASSERT_EQ(createdWith.size(), 2u);
    EXPECT_TRUE(createdWith[0]["scale"].isInt());

    // Each view answers on its own channel, named by the factory with the view id.
    MethodChannel view0("orvane/test_view_0", &messenger);
    MethodChannel view1("orvane/test_view_1", &messenger);
    const MethodResult r0 = runTask(view0.invoke("setZoomMode", ChannelMap{{"mode", "stretch"}}));
    const MethodResult r1 = runTask(view1.invoke("ping"));
    EXPECT_EQ(r0.value()["viewId"], ChannelValue(0));
    EXPECT_EQ(r0.value()["params"]["zoomMode"].toString(), "fit");
    EXPECT_EQ(r1.value()["viewId"], ChannelValue(1));

    // Disposing deletes the item and with it the per-view channel.
    QPointer<QQuickItem> item0 = first.item;
    int disposed = 0;
    QObject::connect(&registry, &PlatformViewRegistry::viewDisposed, [&](qint64 id, const QString&) {
        EXPECT_EQ(id, 0);
        ++disposed;
    });
    registry.disposeView(0);
    EXPECT_EQ(disposed, 1);
    EXPECT_EQ(registry.view(0), nullptr);
    ASSERT_TRUE(waitUntil([&] { return item0.isNull(); }));
    EXPECT_TRUE(runTask(view0.invoke("ping")).isNotImplemented());
    EXPECT_TRUE(runTask(view1.invoke("ping")).isSuccess());
    registry.disposeView(0); // twice is harmless
    EXPECT_EQ(disposed, 1);

    // Ids keep increasing after a dispose.
    EXPECT_EQ(registry.createView("orvane/test_view", {}).viewId, 2);
}

TEST(PlatformViewItem, HostsTheViewAndDisposesItWithTheItem)
{
    QtMessageCapture messages;
    messages.expect("no factory for view type \"orvane/no_such_view\"");
    PlatformViewRegistry& registry = PlatformViewRegistry::instance();
    std::vector<ChannelValue> createdWith;
    registry.registerViewFactory("orvane/qml_test_view", echoFactory(&createdWith));

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Orvane.Toolkit
        Item {
            width: 120; height: 80
            property int reportedId: -1
            PlatformView {
                objectName: "pv"
                anchors.fill: parent
                viewType: "orvane/qml_test_view"
                creationParams: ({ zoomMode: "fit", count: 3 })
                onViewCreated: (id) => parent.reportedId = id
            }
            PlatformView { objectName: "unknown"; viewType: "orvane/no_such_view" }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();

    auto* pv = root->findChild<PlatformView*>("pv");
    ASSERT_NE(pv, nullptr);
    ASSERT_TRUE(pv->hasView());
    EXPECT_EQ(root->property("reportedId").toLongLong(), pv->viewId());
    QQuickItem* hosted = pv->hostedItem();
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->parentItem(), pv);
    EXPECT_EQ(hosted->size(), QSizeF(120, 80));
    ASSERT_EQ(createdWith.size(), 1u);
    EXPECT_EQ(createdWith[0]["zoomMode"].toString(), "fit");

    auto* unknown = root->findChild<PlatformView*>("unknown");
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(unknown->hasView());
    EXPECT_EQ(unknown->hostedItem(), nullptr);

    // Setting a known type later creates the view then; changing it again replaces it.
    unknown->setViewType("orvane/qml_test_view");
    ASSERT_TRUE(unknown->hasView());
    const qint64 lateId = unknown->viewId();
    EXPECT_GT(lateId, pv->viewId());
    unknown->setViewType("orvane/no_such_view");
    EXPECT_FALSE(unknown->hasView());
    EXPECT_EQ(registry.view(lateId), nullptr);

    // Resizing the host resizes the view.
    root->setProperty("width", 200);
    EXPECT_EQ(hosted->width(), 200);

    const qint64 id = pv->viewId();
    QPointer<QQuickItem> hostedGuard = hosted;
    root.reset();
    EXPECT_EQ(registry.view(id), nullptr);
    EXPECT_TRUE(waitUntil([&] { return hostedGuard.isNull(); }));
    registry.unregisterViewFactory("orvane/qml_test_view");
}
