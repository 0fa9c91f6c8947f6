// An offscreen scene drawn with each built-in theme: ambient background with artwork, glass
// backdrop, glass surfaces and panes, the vibrance wrapper. Grabbed to PNG; any QML warning or
// error fails the test.
#include <orvane_design/builtin_themes.h>
#include <orvane_design/design_theme.h>
#include <orvane_design/glass_quality_monitor.h>
#include <orvane_design/glass_settings.h>
#include <orvane_design/theme_registry.h>
#include <orvane_design/vibrance.h>

#include <clock/virtual_clock.h>
#include <orvane/testing/qt_message_capture.h>
#include <orvane/testing/run_task.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

constexpr const char* kScene = R"(
import QtQuick
import Orvane.Design

Window {
    id: window
    width: 720
    height: 420
    color: "black"
    property url artwork

    AmbientBackground {
        id: ambient
        objectName: "ambient"
        anchors.fill: parent
        source: window.artwork
        animated: false
        drift: 0.5

        GlassBackdrop {
            id: backdrop
            x: 480; y: 0; width: 240; height: 420
        }

        GlassSurface {
            x: 30; y: 30; width: 280; height: 150
            radius: Theme.radius(16)
            padding: 12
            Column {
                spacing: 6
                Text {
                    text: Theme.displayName
                    textFormat: Text.PlainText
                    font.family: Theme.text.titleLarge.family
                    font.pixelSize: Theme.text.titleLarge.size
                    font.weight: Theme.text.titleLarge.weight
                    color: Theme.text.titleLarge.color
                }
                Text {
                    text: "Body text 0123"
                    textFormat: Text.PlainText
                    font.family: Theme.text.bodyMedium.family
                    font.pixelSize: Theme.text.bodyMedium.size
                    color: Theme.text.bodyMedium.color
                }
                Rectangle {
                    width: 120; height: 32
                    radius: Theme.radius(8)
                    color: Theme.colors.buttonNormal
                    border.color: Theme.borders.focusBorder.color
                    border.width: Theme.borders.focusBorder.width
                    Text {
                        anchors.centerIn: parent
                        text: "Play"
                        textFormat: Text.PlainText
                        font.family: Theme.text.labelLarge.family
                        color: Theme.colors.onButtonNormal
                    }
                }
            }
        }

        GlassPane {
            x: 30; y: 220; width: 200; height: 150
            tier: "sheen"
            radius: 16
            shadow: true
            reinforced: true
            tint: "#220A84FF"
            color: Theme.colors.surface
            Text {
                anchors.centerIn: parent
                text: "sheen"
                font.family: Theme.text.bodyMedium.family
                color: "white"
            }
        }

        GlassPane {
            objectName: "blurPane"
            x: 250; y: 220; width: 200; height: 150
            tier: "frost"
            radius: 16
            color: Theme.colors.surface
            Text {
                anchors.centerIn: parent
                text: "frost"
                font.family: Theme.text.bodyMedium.family
                color: "white"
            }
        }

        VibranceWrap {
            x: 330; y: 30; width: 120; height: 150
            Rectangle {
                anchors.fill: parent
                radius: Theme.radius(12)
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.colors.accent }
                    GradientStop { position: 1; color: Theme.colors.statusAvailable }
                }
            }
        }

        Repeater {
            model: 4
            Rectangle {
                required property int index
                x: 500 + index * 50; y: 380; width: 40; height: 24
                radius: Theme.radius(6)
                color: Theme.navColorForSlot(index) || Theme.colors.surfaceVariant
            }
        }
    }
}
)";

class DesignSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerDesignQmlTypes();
        ThemeRegistry::resetForTesting();
        GlassSettings::resetForTesting();
        Vibrance::resetForTesting();
        QDir().mkpath(QStringLiteral(DESIGN_TEST_OUTPUT_DIR));
    }
    void TearDown() override
    {
        root_.reset();
        engine_.reset();
        ThemeRegistry::resetForTesting();
        GlassSettings::resetForTesting();
        Vibrance::resetForTesting();
    }

    QString writeArtwork()
    {
        QImage art(256, 256, QImage::Format_RGB32);
        QPainter p(&art);
        QLinearGradient g(0, 0, 256, 256);
        g.setColorAt(0, QColor(230, 60, 40));
        g.setColorAt(0.5, QColor(40, 90, 220));
        g.setColorAt(1, QColor(30, 180, 90));
        p.fillRect(art.rect(), g);
        p.end();
        const QString path = dir_.filePath(QStringLiteral("artwork.png"));
        art.save(path);
        return path;
    }

    // Creates the scene's window and shows it; none (with a failure) when it does not load.
    QQuickWindow* showScene(const char* qml, const char* name)
    {
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine_.get());
        component.setData(qml, QUrl(QStringLiteral("file:///") + QLatin1String(name)));
        root_.reset(component.create());
        auto* window = qobject_cast<QQuickWindow*>(root_.get());
        if (!window) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        window->show();
        if (!testing::waitUntil([&] { return window->contentItem()->width() > 0; })) {
            ADD_FAILURE() << "the window never laid out";
            return nullptr;
        }
        return window;
    }

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QObject> root_;
    QTemporaryDir dir_;
    // Warnings fail the test through the test main as well; the scenes check it themselves.
    orvane::testing::QtMessageCapture messages_;
};

TEST_F(DesignSceneTest, EveryBuiltInThemeDrawsAndGrabs)
{
    const QString artwork = writeArtwork();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("file:///design_scene.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();

    for (const ThemeSpec& spec : BuiltinThemes::all()) {
        SCOPED_TRACE(spec.id.toStdString());
        ThemeRegistry::setActiveById(spec.id);
        ThemeRegistry::setOledTuning(OledTuning::forMode(spec.isGlass ? design::OledMode::subtle : design::OledMode::off));

        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("artwork"), QUrl::fromLocalFile(artwork)}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);

        // The tier follows the backend: the software renderer cannot blur, so the requested
        // blur tier resolves to the lowest one.
        testing::VirtualClock clock;
        GlassQualityMonitor monitor(clock);
        monitor.attach(window);
        EXPECT_FALSE(monitor.shadersAvailable());
        GlassSettings::setTier(monitor.effectiveTier(GlassTier::frost));
        EXPECT_EQ(GlassSettings::tier(), GlassTier::solid);

        window->show();
        ASSERT_TRUE(testing::waitUntil([&] { return window->contentItem()->width() > 0; }));
        auto* ambient = window->findChild<QQuickItem*>(QStringLiteral("ambient"));
        ASSERT_TRUE(ambient);
        QObject* artState = nullptr;
        for (QObject* child : ambient->children()) {
            if (child->property("hasPalette").isValid())
                artState = child;
        }
        ASSERT_TRUE(artState);
        ASSERT_TRUE(testing::waitUntil([&] { return artState->property("hasPalette").toBool(); }));

        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(720, 420) * window->devicePixelRatio());
        const QString out = QStringLiteral(DESIGN_TEST_OUTPUT_DIR "/theme-%1.png").arg(spec.id);
        EXPECT_TRUE(image.save(out));

        const QColor corner = image.pixelColor(2, 2);
        if (spec.isPixel) {
            // Pixel themes: a plain background fill, no blobs.
            EXPECT_EQ(corner.rgb(), ThemeRegistry::active().colors.background.toQColor().rgb());
        } else {
            EXPECT_NE(corner.rgb(), ThemeRegistry::active().colors.background.toQColor().rgb());
        }
        window->close();
    }
    EXPECT_EQ(messages_.count(QtWarningMsg) + messages_.count(QtCriticalMsg), 0u) << messages_.all();
}

TEST_F(DesignSceneTest, SheenTierAndCheapBackdropDrawWithoutErrors)
{
    ThemeRegistry::setActiveById(QStringLiteral("glass"));
    GlassSettings::setTier(GlassTier::sheen);
    ASSERT_TRUE(GlassSettings::cheapBackdrop());
    QQuickWindow* window = showScene(kScene, "design_scene.qml");
    ASSERT_TRUE(window);
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QStringLiteral(DESIGN_TEST_OUTPUT_DIR "/glass-sheen.png")));
    // The cheap backdrop's gradient starts at #FF16395E in the top-right corner.
    const QColor topRight = image.pixelColor(image.width() - 2, 1);
    EXPECT_NEAR(topRight.red(), 0x16, 12);
    EXPECT_NEAR(topRight.blue(), 0x5E, 24);
    // Without artwork the ambient blobs take the accent's colours: blue dominates on the left.
    const QColor left = image.pixelColor(10, 120);
    EXPECT_GT(left.blue(), left.red() + 20);

    // Forcing a blur tier on the software renderer still draws (flat glass), without errors.
    GlassSettings::setTier(GlassTier::liquid);
    EXPECT_FALSE(window->grabWindow().isNull());
    window->close();
    EXPECT_EQ(messages_.count(QtWarningMsg) + messages_.count(QtCriticalMsg), 0u) << messages_.all();
}

TEST_F(DesignSceneTest, FadeScaleStackViewPushesAndPops)
{
    for (auto speed : {design::PageTransitionSpeed::off, design::PageTransitionSpeed::fast}) {
        DesignTheme::instance()->setPageTransitionSpeed(speed);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import Orvane.Design
FadeScaleStackView {
    width: 200; height: 100
    initialItem: Rectangle { color: Theme.colors.background }
    property Component page: Rectangle { color: Theme.colors.surface }
    function pushPage() { push(page) }
    function popPage() { pop() }
}
)", QUrl(QStringLiteral("file:///stack.qml")));
        std::unique_ptr<QObject> root(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        QMetaObject::invokeMethod(root.get(), "pushPage");
        EXPECT_EQ(root->property("depth").toInt(), 2);
        ASSERT_TRUE(testing::waitUntil([&] { return !root->property("busy").toBool(); }));
        auto* current = root->property("currentItem").value<QQuickItem*>();
        ASSERT_TRUE(current);
        EXPECT_DOUBLE_EQ(current->opacity(), 1.0);
        EXPECT_DOUBLE_EQ(current->scale(), 1.0);
        QMetaObject::invokeMethod(root.get(), "popPage");
        ASSERT_TRUE(testing::waitUntil([&] { return !root->property("busy").toBool(); }));
        EXPECT_EQ(root->property("depth").toInt(), 1);
    }
    DesignTheme::instance()->setPageTransitionSpeed(design::PageTransitionSpeed::medium);
    EXPECT_EQ(messages_.count(QtWarningMsg) + messages_.count(QtCriticalMsg), 0u) << messages_.all();
}

// Bindings on the theme's colour, border and text tables see the values of the active theme and
// follow a change of theme, nested tables included; two engines read the same tables.
TEST_F(DesignSceneTest, ThemeTablesFollowTheActiveTheme)
{
    const char* qml = R"(
import QtQuick
import Orvane.Design
QtObject {
    property color background: Theme.colors.background
    property real cardBorderWidth: Theme.borders.cardBorder.width
    property color titleColour: Theme.text.titleLarge.color
    property string titleFamily: Theme.text.titleLarge.family
    property bool missing: Theme.colors.noSuchRole === undefined
}
)";
    std::vector<std::unique_ptr<QQmlEngine>> engines;
    std::vector<std::unique_ptr<QObject>> roots;
    for (int i = 0; i < 2; ++i) {
        engines.push_back(std::make_unique<QQmlEngine>());
        engines.back()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engines.back().get());
        component.setData(qml, QUrl(QStringLiteral("file:///tables.qml")));
        roots.emplace_back(component.create());
        ASSERT_TRUE(roots.back()) << component.errorString().toStdString();
    }
    DesignTheme* theme = DesignTheme::instance();
    const auto expectActive = [&](const char* name) {
        const QVariantMap title = theme->text().value("titleLarge").toMap();
        for (const auto& root : roots) {
            EXPECT_EQ(root->property("background").value<QColor>(), theme->colors().value("background").value<QColor>()) << name;
            EXPECT_EQ(root->property("cardBorderWidth").toDouble(),
                      theme->borders().value("cardBorder").toMap().value("width").toDouble()) << name;
            EXPECT_EQ(root->property("titleColour").value<QColor>(), title.value("color").value<QColor>()) << name;
            EXPECT_EQ(root->property("titleFamily").toString(), title.value("family").toString()) << name;
            EXPECT_TRUE(root->property("missing").toBool()) << name;
        }
    };
    expectActive("orvane");
    ThemeRegistry::setActiveById("8bit_hero");
    expectActive("8bit_hero");
    EXPECT_EQ(roots[0]->property("background").value<QColor>(), QColor(0x1A, 0x1C, 0x2C));
    EXPECT_EQ(roots[0]->property("cardBorderWidth").toDouble(), 2);
    ThemeRegistry::setActiveById("neon_pulse");
    expectActive("neon_pulse");
    EXPECT_EQ(roots[1]->property("titleColour").value<QColor>(), QColor(0xFF, 0x2E, 0x92));
    ThemeRegistry::setActiveById("orvane");
    expectActive("orvane again");
    EXPECT_EQ(messages_.count(QtWarningMsg) + messages_.count(QtCriticalMsg), 0u) << messages_.all();
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// A glass surface whose content (opaque red) overflows the surface by 20 pixels on every side,
// over a plain grey window.
constexpr const char* kClipScene = R"(
import QtQuick
import Orvane.Design

Window {
    width: 240
    height: 160
    color: "#808080"

    GlassSurface {
        x: 20; y: 20; width: 200; height: 120
        radius: 24
        color: "#2040A0"
        Rectangle {
            objectName: "overflowingContent"
            x: -20; y: -20
            width: parent.width + 40; height: parent.height + 40
            color: "#FF0000"
        }
    }
}
)";

TEST_F(DesignSceneTest, GlassSurfaceContentIsClippedAndLiesBelowTheHighlightAndHairline)
{
    ThemeRegistry::setActiveById(QStringLiteral("glass"));
    GlassSettings::setTier(GlassTier::sheen);
    QQuickWindow* window = showScene(kClipScene, "glass_clip.qml");
    ASSERT_TRUE(window);
    const QImage image = window->grabWindow().scaled(240, 160);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QStringLiteral(DESIGN_TEST_OUTPUT_DIR "/glass-clip-sheen.png")));

    // Clip: nothing of the content outside the surface; the window's grey shows there.
    for (const QPoint p : {QPoint(10, 80), QPoint(120, 10), QPoint(230, 80), QPoint(120, 150)}) {
        const QColor c = image.pixelColor(p);
        EXPECT_NEAR(c.red(), 0x80, 40) << p.x() << "," << p.y();
        EXPECT_NEAR(c.green(), 0x80, 40) << p.x() << "," << p.y();
    }
    // Order: the top highlight (white at alpha 0x14, gone by 35 % of the height) lies over the
    // content; lower down the content shows unchanged.
    const QColor top = image.pixelColor(120, 24);
    const QColor lower = image.pixelColor(120, 110);
    EXPECT_EQ(lower.red(), 255);
    EXPECT_LE(lower.green(), 2);
    EXPECT_GE(top.green(), 10) << "the highlight is drawn over the content";
    EXPECT_EQ(top.red(), 255);
    // The hairline (white, alpha 0x59 at the top) lies over the content at the edge.
    const QColor edge = image.pixelColor(120, 20);
    EXPECT_GT(edge.green(), top.green() + 20) << "the hairline is drawn over the content";
    window->close();
    EXPECT_EQ(messages_.count(QtWarningMsg) + messages_.count(QtCriticalMsg), 0u) << messages_.all();
}

} // namespace
} // namespace orvane
