// Textures: ids, frame-available notifications, unregistering, and the QML item showing the
// texture's pixels.
#include "texture_registry.h"
#include "texture_view.h"

#include <orvane/testing/run_task.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace orvane;
using orvane::testing::processPendingEvents;
using orvane::testing::waitUntil;

namespace {

// A producer that swaps in new frames under its lock, as a decoder or emulator would.
class SolidColourSource : public TextureSource {
public:
    explicit SolidColourSource(QColor colour) { setColour(colour); }
    void setColour(QColor colour)
    {
        QImage frame(16, 16, QImage::Format_RGB32);
        frame.fill(colour);
        std::lock_guard lock(m_mutex);
        m_frame = frame;
    }
    QImage latestFrame() override
    {
        std::lock_guard lock(m_mutex);
        return m_frame;
    }

private:
    std::mutex m_mutex;
    QImage m_frame;
};

} // namespace

TEST(TextureRegistry, RegisterMarkFrameAndUnregister)
{
    TextureRegistry registry;
    auto source = std::make_shared<SolidColourSource>(Qt::red);
    const qint64 a = registry.registerTexture(source);
    const qint64 b = registry.registerTexture([] { return QImage(); });
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(registry.latestFrame(a).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(registry.latestFrame(99).isNull());

    QSignalSpy frames(&registry, &TextureRegistry::frameAvailable);
    QSignalSpy removed(&registry, &TextureRegistry::textureUnregistered);
    registry.markFrameAvailable(a);
    EXPECT_EQ(frames.count(), 0); // delivered through the event loop
    // From a producer thread as well.
    std::thread producer([&] { registry.markFrameAvailable(a); });
    producer.join();
    ASSERT_TRUE(waitUntil([&] { return frames.count() == 2; }));
    EXPECT_EQ(frames.at(0).at(0).toLongLong(), a);

    EXPECT_TRUE(registry.unregisterTexture(a));
    EXPECT_FALSE(registry.unregisterTexture(a));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_FALSE(registry.contains(a));
    registry.markFrameAvailable(a); // unknown now: nothing is emitted
    processPendingEvents();
    EXPECT_EQ(frames.count(), 2);
    // Ids are not reused.
    EXPECT_EQ(registry.registerTexture(source), 2);
}

TEST(TextureView, ShowsTheLatestFrameOfItsTexture)
{
    TextureRegistry& registry = TextureRegistry::instance();
    auto source = std::make_shared<SolidColourSource>(Qt::red);
    const qint64 id = registry.registerTexture(source);

    QQuickView view;
    view.rootContext()->setContextProperty("textureUnderTest", QVariant::fromValue<qint64>(id));
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick
        import Orvane.Toolkit
        Item {
            width: 64; height: 48
            TextureView { objectName: "shown"; x: 0; y: 0; width: 32; height: 48; textureId: textureUnderTest }
            TextureView { objectName: "unknown"; x: 32; y: 0; width: 32; height: 48; textureId: 12345 }
        })",
                      QUrl());
    QObject* created = component.create(view.rootContext());
    ASSERT_NE(created, nullptr) << component.errorString().toStdString();
    auto* root = qobject_cast<QQuickItem*>(created);
    root->setParentItem(view.contentItem());
    view.resize(64, 48);
    view.show();

    auto pixel = [&](int x, int y) { return view.grabWindow().pixelColor(x, y); };
    ASSERT_TRUE(waitUntil([&] { return pixel(16, 24) == QColor(Qt::red); }));
    EXPECT_EQ(pixel(48, 24), QColor(Qt::black)); // unknown id shows nothing

    // A new frame appears once the producer marks it available.
    source->setColour(Qt::blue);
    registry.markFrameAvailable(id);
    ASSERT_TRUE(waitUntil([&] { return pixel(16, 24) == QColor(Qt::blue); }));

    // After unregistering, the view shows nothing.
    registry.unregisterTexture(id);
    ASSERT_TRUE(waitUntil([&] { return pixel(16, 24) == QColor(Qt::black); }));
    delete created;
}
