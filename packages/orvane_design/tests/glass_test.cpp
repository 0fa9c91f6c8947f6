// Glass policy: sigma rules, the sheen colour, the pixel frame, and the frame-time monitor.
#include <orvane_design/builtin_themes.h>
#include <orvane_design/color_alpha.h>
#include <orvane_design/fade_scale_transition.h>
#include <orvane_design/glass_quality_monitor.h>
#include <orvane_design/glass_settings.h>
#include <orvane_design/pixel_border_painter.h>

#include <clock/virtual_clock.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

class GlassSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { GlassSettings::resetForTesting(); }
    void TearDown() override { GlassSettings::resetForTesting(); }
    static void use(GlassTier tier, GlassQuality quality)
    {
        GlassSettings::setTier(tier);
        GlassSettings::setPackageQuality(quality);
    }
};

TEST_F(GlassSettingsTest, StartsSolidWithoutBlur)
{
    EXPECT_EQ(GlassSettings::tier(), GlassTier::solid);
    EXPECT_FALSE(GlassSettings::blursBackdrop());
    EXPECT_EQ(GlassSettings::packageQuality(), GlassQuality::standard);
    EXPECT_EQ(glassTierText(GlassTier::frost), "GlassTier.frost");
}

TEST_F(GlassSettingsTest, SigmaRulesByTierAndQuality)
{
    struct Case {
        GlassTier tier;
        GlassQuality quality;
        double sigma;
        double capped;     // capSigma
        double decorative; // decorativeSigma
        bool cheap;
    };
    const Case cases[] = {
        {GlassTier::solid, GlassQuality::standard, 30, 0, 12, false},
        {GlassTier::sheen, GlassQuality::standard, 30, 0, 12, true},
        {GlassTier::sheen, GlassQuality::minimal, 30, 0, 12, true},
        {GlassTier::liquid, GlassQuality::standard, 30, 18, 18, false},
        {GlassTier::liquid, GlassQuality::premium, 30, 18, 18, false},
        {GlassTier::liquid, GlassQuality::minimal, 30, 10, 10, true},
        {GlassTier::frost, GlassQuality::standard, 5, 5, 5, false},
        {GlassTier::frost, GlassQuality::minimal, 30, 10, 10, true},
        {GlassTier::solid, GlassQuality::minimal, 8, 0, 8, false},
        {GlassTier::liquid, GlassQuality::standard, 8, 8, 8, false},
        {GlassTier::sheen, GlassQuality::standard, 8, 0, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(glassTierText(c.tier).toStdString() + " " + glassQualityName(c.quality).toStdString() + " "
                     + std::to_string(c.sigma));
        use(c.tier, c.quality);
        EXPECT_EQ(GlassSettings::blursBackdrop(), c.tier == GlassTier::liquid || c.tier == GlassTier::frost);
        EXPECT_EQ(GlassSettings::capSigma(c.sigma), c.capped);
        EXPECT_EQ(GlassSettings::decorativeSigma(c.sigma), c.decorative);
        EXPECT_EQ(GlassSettings::cheapBackdrop(), c.cheap);
    }
    // Requests below the cap, negative or NaN come back unchanged.
    use(GlassTier::liquid, GlassQuality::standard);
    EXPECT_EQ(GlassSettings::capSigmaFor(GlassTier::frost, -3), -3);
    EXPECT_TRUE(std::isnan(GlassSettings::capSigmaFor(GlassTier::liquid, std::nan(""))));
    EXPECT_EQ(GlassSettings::capSigmaFor(GlassTier::sheen, 30), 0);
}

TEST_F(GlassSettingsTest, SheenBodyBlendsOverTheDarkBase)
{
    // #FF0E1117 at alpha 0.62 over #66101620, then #24FFFFFF over that.
    const ThemeColor body = glassSheenBody(ThemeColor::fromArgb(0xFF0E1117));
    const double a1 = 0.62 + 0.4 * (1 - 0.62);
    EXPECT_NEAR(body.a, 36.0 / 255 + a1 * (1 - 36.0 / 255), 1e-9);
    EXPECT_GT(body.r, 0x0E / 255.0); // the white sheen lifts the channels
    EXPECT_LT(body.a, 1.0);
    EXPECT_EQ(ColorAlphaScaling::scaleAlpha(ThemeColor::fromArgb(0x80FF0000), 3).a, 3 * (128.0 / 255));
}

TEST(PixelBorderPainterTest, InsetsChamferAndStroke)
{
    const QMarginsF insets = PixelBorderPainter::contentInsets(2);
    EXPECT_EQ(insets, QMarginsF(6, 6, 10, 10));

    // A shortest side of 6 clamps the chamfer to 3.
    // Points near a corner tell the chamfer size: (2, 1.5) lies outside a 4 chamfer and
    // inside a 3 chamfer.
    const QPainterPath small = PixelBorderPainter::chamferedPath(QRectF(0, 0, 6, 20));
    EXPECT_TRUE(small.contains(QPointF(2, 1.5)));
    EXPECT_FALSE(small.contains(QPointF(1, 1)));
    const QPainterPath big = PixelBorderPainter::chamferedPath(QRectF(0, 0, 40, 40));
    EXPECT_FALSE(big.contains(QPointF(2, 1.5)));
    EXPECT_TRUE(big.contains(QPointF(2.5, 2.5)));

    auto render = [](qreal width) {
        QImage img(40, 40, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        PixelBorderPainter::paintFrame(&p, QSizeF(40, 40), QColor(0, 0, 255), QColor(255, 0, 0), width);
        return img;
    };
    const QImage stroked = render(2);
    EXPECT_EQ(QColor(stroked.pixel(20, 1)), QColor(255, 0, 0));   // border on the top edge
    EXPECT_EQ(QColor(stroked.pixel(18, 18)), QColor(0, 0, 255));  // fill inside
    EXPECT_EQ(qAlpha(stroked.pixel(37, 20)), 0xB3);               // hard shadow to the right
    const QImage bare = render(0);
    EXPECT_EQ(QColor(bare.pixel(20, 0)), QColor(0, 0, 255));      // no stroke at width 0
}

class GlassQualityMonitorTest : public ::testing::Test {
protected:
    orvane::testing::VirtualClock clock;

    // Presents frames every `frameMs` for `totalMs`.
    void frames(GlassQualityMonitor& monitor, int frameMs, int totalMs)
    {
        for (int t = 0; t < totalMs; t += frameMs) {
            clock.advance(std::chrono::milliseconds(frameMs));
            monitor.frameRendered();
        }
    }
};

TEST_F(GlassQualityMonitorTest, StepsDownWhileSlowAndUpWhileFast)
{
    GlassQualityMonitor monitor(clock, GlassQuality::premium);
    QSignalSpy quality(&monitor, &GlassQualityMonitor::qualityChanged);

    frames(monitor, 40, 4000); // 25 fps for two windows
    EXPECT_EQ(monitor.quality(), GlassQuality::standard);
    frames(monitor, 40, 4000);
    EXPECT_EQ(monitor.quality(), GlassQuality::minimal);
    EXPECT_FALSE(monitor.overloaded());
    frames(monitor, 40, 4000);
    EXPECT_TRUE(monitor.overloaded());
    EXPECT_EQ(monitor.effectiveTier(GlassTier::liquid), GlassTier::sheen);
    EXPECT_EQ(monitor.effectiveTier(GlassTier::solid), GlassTier::solid);

    frames(monitor, 16, 10000); // 60 fps for five windows: first leave the overload
    EXPECT_FALSE(monitor.overloaded());
    EXPECT_EQ(monitor.effectiveTier(GlassTier::frost), GlassTier::frost);
    frames(monitor, 16, 10000);
    EXPECT_EQ(monitor.quality(), GlassQuality::standard);
    EXPECT_EQ(quality.count(), 3);
}

TEST_F(GlassQualityMonitorTest, IdleOrMiddlingWindowsChangeNothing)
{
    GlassQualityMonitor monitor(clock, GlassQuality::standard);
    clock.advance(std::chrono::seconds(30)); // no frames at all
    frames(monitor, 20, 20000);              // 50 fps: neither slow nor fast
    // Slow windows separated by idle ones never add up.
    for (int i = 0; i < 5; ++i) {
        frames(monitor, 40, 2000);
        clock.advance(std::chrono::seconds(2));
    }
    EXPECT_EQ(monitor.quality(), GlassQuality::standard);
}

TEST_F(GlassQualityMonitorTest, BackendWithoutShadersDrawsTheLowestTier)
{
    EXPECT_FALSE(GlassQualityMonitor::backendSupportsShaders(QSGRendererInterface::Software));
    EXPECT_TRUE(GlassQualityMonitor::backendSupportsShaders(QSGRendererInterface::OpenGL));
    EXPECT_TRUE(GlassQualityMonitor::backendSupportsShaders(QSGRendererInterface::Vulkan));

    GlassQualityMonitor monitor(clock);
    QSignalSpy cap(&monitor, &GlassQualityMonitor::tierCapChanged);
    monitor.setShadersAvailable(false);
    EXPECT_EQ(cap.count(), 1);
    EXPECT_EQ(monitor.effectiveTier(GlassTier::liquid), GlassTier::solid);
    EXPECT_EQ(monitor.effectiveTier(GlassTier::frost), GlassTier::solid);
    EXPECT_EQ(monitor.effectiveTier(GlassTier::sheen), GlassTier::sheen);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

using design::PageTransitionSpeed;

TEST(FadeScaleTransitionTest, TimingAndCurvesBySpeed)
{
    struct Case {
        PageTransitionSpeed speed;
        int duration;
        double scale;
    };
    for (const Case& c : {Case{PageTransitionSpeed::slow, 450, 0.9}, Case{PageTransitionSpeed::medium, 300, 0.94},
                          Case{PageTransitionSpeed::fast, 150, 0.97}}) {
        const auto t = FadeScaleTransition::forSpeed(c.speed);
        EXPECT_TRUE(t.enabled);
        EXPECT_EQ(t.durationMs, c.duration);
        EXPECT_EQ(t.scaleFrom, c.scale);
        EXPECT_NEAR(t.forwardValue(0), 0, 1e-12);
        EXPECT_NEAR(t.forwardValue(1), 1, 1e-12);
        EXPECT_NEAR(t.reverseValue(0), 1, 1e-12);
        EXPECT_NEAR(t.reverseValue(1), 0, 1e-12);
    }
    const auto off = FadeScaleTransition::forSpeed(PageTransitionSpeed::off);
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.durationMs, 0);
    EXPECT_EQ(off.forwardValue(0), 1); // shown at once

    const auto medium = FadeScaleTransition::forSpeed(PageTransitionSpeed::medium);
    EXPECT_NEAR(medium.forwardValue(0.5), 1 - 0.125, 1e-9); // ease-out cubic
    EXPECT_NEAR(medium.reverseValue(0.5), 0.125, 1e-9);     // ease-in cubic on the way back

    const auto fast = FadeScaleTransition::forSpeed(PageTransitionSpeed::fast);
    EXPECT_NEAR(fast.forwardValue(0.35), 0.75, 1e-9); // ease-out quad over the first 70 %
    EXPECT_DOUBLE_EQ(fast.forwardValue(0.7), 1);
    EXPECT_NEAR(fast.reverseValue(0.7), 0, 1e-12);    // gone once the value falls below 0.3
    EXPECT_NEAR(fast.reverseValue(0.35), 0.25, 1e-9);  // ease-in quad of (0.65 - 0.3) / 0.7

    // The QML easing of a 1 -> 0 animation mirrors the reverse curve.
    const QVariantMap map = medium.toVariantMap();
    const QEasingCurve qmlEasing(static_cast<QEasingCurve::Type>(map.value("reverseEasing").toInt()));
    for (double u : {0.1, 0.5, 0.8})
        EXPECT_NEAR(1 - qmlEasing.valueForProgress(u), medium.reverseValue(u), 1e-9);
    EXPECT_EQ(design::pageTransitionSpeedFromName("fast"), PageTransitionSpeed::fast);
    EXPECT_FALSE(design::pageTransitionSpeedFromName("warp").has_value());
}

} // namespace
} // namespace orvane
