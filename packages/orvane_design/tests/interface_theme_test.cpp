// The interface theme: colour roles, radii, the theme builder, the QML-facing singleton, fonts.
#include <orvane_design/app_color_scheme.h>
#include <orvane_design/app_shapes.h>
#include <orvane_design/app_theme.h>
#include <orvane_design/builtin_themes.h>
#include <orvane_design/design_fonts.h>
#include <orvane_design/design_theme.h>
#include <orvane_design/theme_registry.h>

#include <QFontInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

const ThemeSpec& builtin(const char* id)
{
    for (const auto& spec : BuiltinThemes::all())
        if (spec.id == QLatin1String(id))
            return spec;
    throw std::logic_error("no such theme");
}

class InterfaceThemeTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeRegistry::resetForTesting(); }
    void TearDown() override { ThemeRegistry::resetForTesting(); }
};

TEST_F(InterfaceThemeTest, RadiiAreSquareOnlyOnPixelThemes)
{
    for (const auto& spec : BuiltinThemes::all()) {
        ThemeRegistry::setActiveById(spec.id);
        const double expected = spec.id == QLatin1String("8bit_hero") ? 0 : 12;
        EXPECT_EQ(AppRadius::circular(12), ThemeCornerRadii::circular(expected)) << spec.id.toStdString();
    }
}

TEST_F(InterfaceThemeTest, NavColourCycleWrapsBothWays)
{
    ThemeRegistry::setActiveById("neon_pulse");
    EXPECT_EQ(AppColorScheme::navColorForSlot(0)->toHex(), "#FFFF2E92");
    EXPECT_EQ(AppColorScheme::navColorForSlot(1)->toHex(), "#FF00E5FF");
    EXPECT_EQ(AppColorScheme::navColorForSlot(2)->toHex(), "#FFFF2E92");
    EXPECT_EQ(AppColorScheme::navColorForSlot(-1)->toHex(), "#FF00E5FF");
    EXPECT_TRUE(AppColorScheme::isNeonPulse());
    ThemeRegistry::setActiveById("orvane");
    for (int slot : {-3, 0, 5})
        EXPECT_FALSE(AppColorScheme::navColorForSlot(slot).has_value());
}

TEST_F(InterfaceThemeTest, ColourRolesIncludeTheOledTuning)
{
    ThemeRegistry::setOledTuning(OledTuning::forMode(design::OledMode::subtle));
    EXPECT_EQ(AppColorScheme::background().toHex(), "#FF030303");
    EXPECT_EQ(AppColorScheme::statusError().toHex(), "#FFEF4444");
    ThemeRegistry::setActiveById("glass");
    EXPECT_EQ(AppColorScheme::statusAvailable().toHex(), "#FF30D158");
    EXPECT_TRUE(AppColorScheme::isGlass());
}

TEST_F(InterfaceThemeTest, ReadableOnFocusFill)
{
    ThemeRegistry::setActiveById("neon_pulse");
    EXPECT_EQ(readableOnFocusFill(ThemeColor::fromArgb(0xFFFFFFFF)).toHex(), "#FF000000");
    EXPECT_EQ(readableOnFocusFill(ThemeColor::fromArgb(0xFF101010)).toHex(), "#FF00E5FF");
    // Alpha is ignored.
    EXPECT_EQ(readableOnFocusFill(ThemeColor::fromArgb(0x00FFFFFF)).toHex(), "#FF000000");
}

TEST_F(InterfaceThemeTest, BuildThemeComponentColoursAndShapes)
{
    const InterfaceTheme orvane = AppTheme::buildTheme(builtin("orvane"), AppUiIdiom::macDesktop);
    EXPECT_EQ(orvane.error.toHex(), "#FFCF6679");
    EXPECT_EQ(orvane.errorContainer, ThemeColor::fromArgb(0xFFCF6679).withAlpha(0.2));
    EXPECT_EQ(orvane.cardColor.toHex(), "#FF202020");
    EXPECT_EQ(orvane.baseShape.kind, AppShape::Kind::superellipse);
    EXPECT_EQ(orvane.chipShape, AppShapes::extraLargeShape());
    EXPECT_EQ(orvane.dialogShape, AppShapes::largeShape());
    EXPECT_EQ(orvane.platform, TargetPlatform::macOS);
    EXPECT_EQ(orvane.pageTransition, PageTransitionKind::fadeScale);
    EXPECT_EQ(orvane.inputBorderFocused.width, 2);
    EXPECT_EQ(orvane.inputRadius, 8);
    EXPECT_EQ(orvane.fontFallbacks.first(), "NotoSans");

    const InterfaceTheme material = AppTheme::buildTheme(builtin("orvane"), AppUiIdiom::material);
    EXPECT_EQ(material.baseShape, AppShapes::smallShape());
    EXPECT_EQ(material.platform, TargetPlatform::android);
    EXPECT_EQ(AppTheme::buildTheme(builtin("orvane"), AppUiIdiom::iosMobile).pageTransition,
              PageTransitionKind::edgeSwipe);

    EXPECT_EQ(AppTheme::buildTheme(builtin("neon_pulse"), AppUiIdiom::macDesktop).error.toHex(), "#FFFF003C");

    const InterfaceTheme glass = AppTheme::buildTheme(builtin("glass"), AppUiIdiom::macDesktop);
    EXPECT_EQ(glass.dialogBackground.toHex(), "#D90E1117");
    EXPECT_FALSE(glass.dialogSurfaceTint.has_value());
    EXPECT_EQ(glass.dialogShape.radii, ThemeCornerRadii::circular(20));
    ASSERT_TRUE(glass.dialogShape.outline.has_value());
    EXPECT_EQ(glass.dialogShape.outline->color.toHex(), "#33FFFFFF");
    EXPECT_EQ(glass.dialogShape.outline->width, 1);

    ThemeRegistry::setActiveById("8bit_hero");
    const InterfaceTheme pixel = AppTheme::buildTheme(ThemeRegistry::active(), AppUiIdiom::macDesktop);
    EXPECT_EQ(pixel.dialogShape.kind, AppShape::Kind::rectangle);
    ASSERT_TRUE(pixel.dialogShape.outline.has_value());
    EXPECT_EQ(pixel.dialogShape.outline->color.toHex(), "#FF566C86");
    EXPECT_EQ(pixel.dialogShape.outline->width, 2);
    EXPECT_EQ(pixel.chipShape.kind, AppShape::Kind::rectangle);
    EXPECT_EQ(pixel.inputRadius, 0);
}

TEST_F(InterfaceThemeTest, TextGlowRestylesTitlesAndBody)
{
    const InterfaceTheme neon = AppTheme::buildTheme(builtin("neon_pulse"), AppUiIdiom::macDesktop);
    const TextTheme defaults = AppTheme::defaultTextTheme("NeonPulseDisplay", ThemeColor{});
    EXPECT_EQ(neon.text.titleLarge.color.toHex(), "#FFFF2E92");
    EXPECT_EQ(neon.text.titleLarge.weight, 700);
    ASSERT_EQ(neon.text.titleLarge.shadows.size(), 1u);
    EXPECT_EQ(neon.text.titleLarge.shadows[0].color.toHex(), "#6600E5FF");
    EXPECT_DOUBLE_EQ(neon.text.displayLarge.letterSpacing, defaults.displayLarge.letterSpacing + 0.4);
    EXPECT_EQ(neon.text.bodyMedium.fontFamily, "NeonPulseBody");
    EXPECT_EQ(neon.text.bodyMedium.color.toHex(), "#FF00E5FF");
    EXPECT_EQ(neon.text.bodyMedium.letterSpacing, 0.6);
    EXPECT_EQ(neon.text.labelLarge.color.toHex(), "#FFFF2E92");
    EXPECT_EQ(neon.text.labelLarge.fontFamily, "NeonPulseBody");

    const InterfaceTheme plain = AppTheme::buildTheme(builtin("glass"), AppUiIdiom::macDesktop);
    const TextTheme glassDefaults = AppTheme::defaultTextTheme(QString(), builtin("glass").colors.onSurface);
    EXPECT_EQ(plain.text.titleLarge, glassDefaults.titleLarge);
    EXPECT_EQ(plain.text.bodyMedium, glassDefaults.bodyMedium);
}

TEST_F(InterfaceThemeTest, ThemeFontsAreBundledUnderTheirNames)
{
    ASSERT_TRUE(DesignFonts::registerThemeFonts());
    for (const char* name : {"NeonPulseDisplay", "NeonPulseBody", "EightBitHero"}) {
        const QString family = DesignFonts::resolveFamily(QString::fromLatin1(name));
        EXPECT_NE(family, QString::fromLatin1(name));
        // Both the installed family and the theme name reach the bundled font.
        EXPECT_EQ(QFontInfo(QFont(family)).family(), family) << name;
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(name))).family(), family) << name;
    }
    EXPECT_EQ(DesignFonts::resolveFamily("Sans"), "Sans");
    // Themes without a font of their own get the bundled default family.
    EXPECT_EQ(DesignFonts::resolveFamily(QString()), DesignFonts::defaultFamily());
    EXPECT_EQ(QFontInfo(QFont(DesignFonts::defaultFamily())).family(), DesignFonts::defaultFamily());
}

TEST_F(InterfaceThemeTest, SingletonFollowsTheActiveTheme)
{
    DesignTheme* theme = DesignTheme::instance();
    QSignalSpy spy(theme, &DesignTheme::themeChanged);
    ThemeRegistry::setActiveById("8bit_hero");
    EXPECT_GE(spy.count(), 1);
    EXPECT_TRUE(theme->isPixel());
    EXPECT_EQ(theme->radius(12), 0);
    EXPECT_EQ(theme->colors().value("background").value<QColor>(), QColor(0x1A, 0x1C, 0x2C));
    EXPECT_EQ(theme->borders().value("cardBorder").toMap().value("width").toDouble(), 2);
    EXPECT_EQ(theme->fontFamily(), DesignFonts::resolveFamily("EightBitHero"));
    EXPECT_EQ(theme->navColorForSlot(-1).value<QColor>(), QColor(0x41, 0xA6, 0xF6));

    ThemeRegistry::setActiveById("neon_pulse");
    EXPECT_FALSE(theme->isPixel());
    EXPECT_EQ(theme->radius(12), 12);
    const QVariantMap title = theme->text().value("titleLarge").toMap();
    EXPECT_EQ(title.value("color").value<QColor>(), QColor(0xFF, 0x2E, 0x92));
    EXPECT_EQ(title.value("glowRadius").toDouble(), 8);
    EXPECT_FALSE(theme->navColorForSlot(0).isNull());
    ThemeRegistry::setActiveById("orvane");
    EXPECT_TRUE(theme->navColorForSlot(0).isNull());
}

} // namespace
} // namespace orvane
