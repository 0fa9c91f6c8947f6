// The ambient background's palette from synthetic artwork, and the artwork loader.
#include <orvane_design/ambient_background.h>
#include <orvane_design/theme_registry.h>

#include <orvane/testing/run_task.h>

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

// RGBA bytes: `count` pixels of each colour, in order.
std::vector<std::uint8_t> pixels(std::initializer_list<std::pair<QColor, int>> runs)
{
    std::vector<std::uint8_t> out;
    for (const auto& [color, count] : runs) {
        for (int i = 0; i < count; ++i) {
            out.push_back(static_cast<std::uint8_t>(color.red()));
            out.push_back(static_cast<std::uint8_t>(color.green()));
            out.push_back(static_cast<std::uint8_t>(color.blue()));
            out.push_back(static_cast<std::uint8_t>(color.alpha()));
        }
    }
    return out;
}

std::optional<std::vector<ThemeColor>> paletteOf(const std::vector<std::uint8_t>& bytes)
{
    return AmbientPalette::fromPixels(bytes.data(), bytes.size());
}

// The adjusted form of an opaque colour: saturation x 1.1, lightness x 0.55 + 0.22 (max 0.7).
QColor adjusted(const QColor& c)
{
    const double s = std::clamp(c.hslSaturationF() * 1.1, 0.0, 1.0);
    const double l = std::clamp(c.lightnessF() * 0.55 + 0.22, 0.0, 0.7);
    return QColor::fromHslF(std::max(0.0f, c.hslHueF()), static_cast<float>(s), static_cast<float>(l));
}

void expectNear(const ThemeColor& got, const QColor& want)
{
    EXPECT_NEAR(got.r, want.redF(), 0.002);
    EXPECT_NEAR(got.g, want.greenF(), 0.002);
    EXPECT_NEAR(got.b, want.blueF(), 0.002);
    EXPECT_DOUBLE_EQ(got.a, 1.0);
}

TEST(AmbientPaletteTest, NoQualifyingPixelGivesNoPalette)
{
    EXPECT_FALSE(paletteOf(pixels({{QColor(255, 0, 0, 100), 64}})).has_value()); // alpha < 128
    EXPECT_FALSE(paletteOf(pixels({{QColor(10, 10, 10), 64}, {QColor(0, 0, 40), 8}})).has_value()); // luma < 18
    EXPECT_FALSE(paletteOf({}).has_value());
    // Trailing bytes that do not make a whole pixel are ignored.
    EXPECT_FALSE(paletteOf({255, 0, 0}).has_value());
}

TEST(AmbientPaletteTest, FlatColourGivesThreeAdjustedCopies)
{
    const auto palette = paletteOf(pixels({{QColor(255, 0, 0), 1024}}));
    ASSERT_TRUE(palette.has_value());
    ASSERT_EQ(palette->size(), 3u);
    for (const auto& c : *palette)
        expectNear(c, QColor::fromRgbF(0.99f, 0, 0));
}

TEST(AmbientPaletteTest, HueSpacingDecidesWhatJoins)
{
    const QColor red(255, 0, 0);
    const QColor orange30(255, 127, 0); // hue about 29.9
    const QColor orange20(255, 85, 0);  // hue 20

    const auto apart = paletteOf(pixels({{orange30, 400}, {red, 600}}));
    ASSERT_TRUE(apart.has_value());
    expectNear((*apart)[0], adjusted(red));
    expectNear((*apart)[1], adjusted(orange30));
    expectNear((*apart)[2], adjusted(orange30));

    const auto close = paletteOf(pixels({{orange20, 400}, {red, 600}}));
    ASSERT_TRUE(close.has_value());
    for (const auto& c : *close)
        expectNear(c, adjusted(red));

    // Three well-separated hues are taken by score; a fourth close to one of them is skipped.
    const QColor green(0, 200, 0), blue(0, 0, 220), nearBlue(20, 0, 230);
    const auto three = paletteOf(pixels({{nearBlue, 300}, {green, 200}, {blue, 350}, {red, 500}}));
    ASSERT_TRUE(three.has_value());
    expectNear((*three)[0], adjusted(red));
    expectNear((*three)[1], adjusted(blue));
    expectNear((*three)[2], adjusted(green));
}

TEST(AmbientPaletteTest, GreysShareHueZeroAndLightnessIsClamped)
{
    // White (lightness 1 -> 0.7) outscores the dark grey (lightness 0.2 -> 0.33), which then
    // cannot join: it shares hue 0.
    const auto greys = paletteOf(pixels({{QColor(255, 255, 255), 600}, {QColor(51, 51, 51), 400}}));
    ASSERT_TRUE(greys.has_value());
    for (const auto& c : *greys)
        expectNear(c, QColor::fromRgbF(0.7f, 0.7f, 0.7f));

    const auto dark = paletteOf(pixels({{QColor(51, 51, 51), 10}}));
    ASSERT_TRUE(dark.has_value());
    expectNear((*dark)[0], QColor::fromRgbF(0.33f, 0.33f, 0.33f));

    // A colour at least 24 degrees from hue 0 joins the grey.
    const auto mixed = paletteOf(pixels({{QColor(128, 128, 128), 900}, {QColor(0, 0, 255), 100}}));
    ASSERT_TRUE(mixed.has_value());
    expectNear((*mixed)[0], adjusted(QColor(128, 128, 128)));
    expectNear((*mixed)[1], adjusted(QColor(0, 0, 255)));
}

TEST(AmbientPaletteTest, BucketsAverageTheirPixels)
{
    // Both colours fall into one 4-bit bucket; the mean (integer division) is the candidate.
    const auto palette = paletteOf(pixels({{QColor(200, 16, 16), 1}, {QColor(207, 31, 16), 2}}));
    ASSERT_TRUE(palette.has_value());
    expectNear((*palette)[0], adjusted(QColor(204, 26, 16)));
}

TEST(AmbientPaletteTest, EffectivePaletteFallsBackToTheAccent)
{
    const ThemeColor accent = ThemeColor::fromArgb(0xFFE71414);
    const auto colors = AmbientPalette::effective(std::nullopt, accent);
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0], accent);
    const QColor a = accent.toQColor();
    EXPECT_NEAR(colors[1].toQColor().hslHueF() * 360, std::fmod(a.hslHueF() * 360 + 40, 360), 0.6);
    EXPECT_NEAR(colors[2].toQColor().hslHueF() * 360, std::fmod(a.hslHueF() * 360 + 320, 360), 0.6);
    EXPECT_NEAR(colors[1].toQColor().lightnessF(), a.lightnessF(), 0.003);
    const std::vector<ThemeColor> two{accent, accent};
    EXPECT_EQ(AmbientPalette::effective(two, accent).size(), 3u); // fewer than 3: derived
    EXPECT_EQ(AmbientPalette::decodeSize(QSize(400, 300)), QSize(32, 32));
    EXPECT_EQ(AmbientPalette::decodeSize(QSize(16, 8)), QSize(16, 8));
}

TEST(AmbientArtworkTest, LoadsArtworkAndFallsBackWhenItGoes)
{
    ThemeRegistry::resetForTesting();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage art(300, 200, QImage::Format_RGB32);
    art.fill(QColor(0, 0, 255));
    const QString path = dir.filePath("cover.png");
    ASSERT_TRUE(art.save(path));
    QFile broken(dir.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();

    AmbientArtwork artwork;
    const QColor accentColor = ThemeRegistry::active().colors.accent.toQColor();
    EXPECT_FALSE(artwork.hasPalette());
    EXPECT_EQ(artwork.color1(), accentColor);

    artwork.setSource(QUrl::fromLocalFile(path));
    ASSERT_TRUE(testing::waitUntil([&] { return artwork.hasPalette(); }));
    const QColor expected = adjusted(QColor(0, 0, 255));
    EXPECT_NEAR(artwork.color1().blueF(), expected.blueF(), 0.01);
    EXPECT_EQ(artwork.color2(), artwork.color1());

    QSignalSpy spy(&artwork, &AmbientArtwork::paletteChanged);
    artwork.setSource(QUrl::fromLocalFile(dir.filePath("broken.jpg")));
    ASSERT_TRUE(testing::waitUntil([&] { return !artwork.hasPalette(); }));
    EXPECT_EQ(artwork.color1(), accentColor);

    artwork.setSource(QUrl::fromLocalFile(path));
    ASSERT_TRUE(testing::waitUntil([&] { return artwork.hasPalette(); }));
    artwork.setSource(QUrl());
    EXPECT_FALSE(artwork.hasPalette());
    EXPECT_EQ(artwork.color1(), accentColor);
}

} // namespace
} // namespace orvane
