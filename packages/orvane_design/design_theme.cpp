#include "design_theme.h"

#include "app_color_scheme.h"
#include "design_fonts.h"
#include "glass_settings.h"
#include "theme_registry.h"
#include "vibrance.h"

#include <QJSEngine>
#include <QQmlEngine>

// The registration function qt_add_qml_module generates for the module.
void qml_register_types_Orvane_Design();

namespace orvane {

namespace {

QColor qc(const ThemeColor& c)
{
    return c.toQColor();
}

QVariantMap sideMap(const ThemeBorderSide& side)
{
    return {{QStringLiteral("color"), qc(side.color)},
            {QStringLiteral("width"), side.style == ThemeBorderStyle::none ? 0.0 : side.width}};
}

QVariantMap styleMap(const TextStyle& s)
{
    QVariantMap m{{QStringLiteral("family"), DesignFonts::resolveFamily(s.fontFamily)},
                  {QStringLiteral("size"), s.size},
                  {QStringLiteral("weight"), s.weight},
                  {QStringLiteral("letterSpacing"), s.letterSpacing},
                  {QStringLiteral("color"), qc(s.color)}};
    // The first glow drives the text outline/glow of QML Text (one shadow is drawable there).
    if (!s.shadows.empty()) {
        m.insert(QStringLiteral("glowColor"), qc(s.shadows.front().color));
        m.insert(QStringLiteral("glowRadius"), s.shadows.front().blurRadius);
    } else {
        m.insert(QStringLiteral("glowColor"), QColor(Qt::transparent));
        m.insert(QStringLiteral("glowRadius"), 0.0);
    }
    return m;
}

// Puts `values` into `target`, nested maps as nested property maps (kept across rebuilds, so
// bindings that hold one see its values change).
void fillPropertyMap(QQmlPropertyMap& target, const QVariantMap& values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap) {
            target.insert(it.key(), it.value());
            continue;
        }
        auto* nested = qobject_cast<QQmlPropertyMap*>(target.value(it.key()).value<QObject*>());
        if (!nested) {
            nested = new QQmlPropertyMap(&target);
            QJSEngine::setObjectOwnership(nested, QJSEngine::CppOwnership);
            target.insert(it.key(), QVariant::fromValue<QObject*>(nested));
        }
        fillPropertyMap(*nested, it.value().toMap());
    }
}

QQmlPropertyMap* newPropertyMap(QObject* parent)
{
    auto* map = new QQmlPropertyMap(parent);
    QJSEngine::setObjectOwnership(map, QJSEngine::CppOwnership);
    return map;
}

} // namespace

DesignTheme::DesignTheme()
    : colorsObject_(newPropertyMap(this)), bordersObject_(newPropertyMap(this)), textObject_(newPropertyMap(this))
{
    DesignFonts::registerThemeFonts();
    connect(ThemeRegistry::notifier(), &ThemeRegistryNotifier::activeThemeChanged, this, &DesignTheme::rebuild);
    connect(GlassSettings::notifier(), &GlassSettingsNotifier::changed, this, &DesignTheme::glassChanged);
    connect(Vibrance::notifier(), &VibranceNotifier::filterChanged, this, &DesignTheme::vibranceChanged);
    rebuild();
}

DesignTheme* DesignTheme::instance()
{
    static DesignTheme* theme = new DesignTheme;
    return theme;
}

DesignTheme* DesignTheme::create(QQmlEngine*, QJSEngine*)
{
    auto* theme = instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void DesignTheme::setIdiom(AppUiIdiom idiom)
{
    if (idiom == idiom_)
        return;
    idiom_ = idiom;
    rebuild();
}

void DesignTheme::rebuild()
{
    const ThemeSpec& spec = ThemeRegistry::active();
    theme_ = AppTheme::buildTheme(spec, idiom_);
    const ThemeColorTokens& c = spec.colors;

    QVariantMap m;
    auto put = [&m](const char* key, const ThemeColor& color) { m.insert(QString::fromLatin1(key), qc(color)); };
    // Colour tokens of the active theme (OLED tuning included).
    put("background", c.background);
    put("onBackground", c.onBackground);
    put("surface", c.surface);
    put("onSurface", c.onSurface);
    put("surfaceVariant", c.surfaceVariant);
    put("scrim", c.scrim);
    put("accent", c.accent);
    put("onAccent", c.onAccent);
    put("buttonNormal", c.buttonNormal);
    put("buttonFocused", c.buttonFocused);
    put("buttonDisabled", c.buttonDisabled);
    put("buttonActive", c.buttonActive);
    put("onButtonNormal", c.onButtonNormal);
    put("onButtonFocused", c.onButtonFocused);
    put("onButtonDisabled", c.onButtonDisabled);
    put("inputBackground", c.inputBackground);
    put("inputFocused", c.inputFocused);
    put("inputBorder", c.inputBorder);
    put("inputBorderFocused", c.inputBorderFocused);
    put("rangeTrack", c.rangeTrack);
    put("rangeProgress", c.rangeProgress);
    put("rangeThumb", c.rangeThumb);
    put("seekbarBuffered", c.seekbarBuffered);
    put("badgeBackground", c.badgeBackground);
    put("onBadge", c.onBadge);
    put("badgeUnplayed", c.badgeUnplayed);
    put("badgeWatched", c.badgeWatched);
    put("recordingActive", c.recordingActive);
    put("recordingScheduled", c.recordingScheduled);
    put("card", theme_.cardColor);
    put("error", theme_.error);
    // Semantic tokens.
    put("statusAvailable", spec.semantic.statusAvailable);
    put("statusRequested", spec.semantic.statusRequested);
    put("statusPending", spec.semantic.statusPending);
    put("statusDownloading", spec.semantic.statusDownloading);
    put("statusError", spec.semantic.statusError);
    put("mediaTypeBadgeMovie", spec.semantic.mediaTypeBadgeMovie);
    put("mediaTypeBadgeShow", spec.semantic.mediaTypeBadgeShow);
    // Interface theme roles.
    put("primary", theme_.primary);
    put("onPrimary", theme_.onPrimary);
    put("secondary", theme_.secondary);
    put("onSecondary", theme_.onSecondary);
    put("onError", theme_.onError);
    put("errorContainer", theme_.errorContainer);
    put("onErrorContainer", theme_.onErrorContainer);
    put("surfaceContainerHighest", theme_.surfaceContainerHighest);
    put("schemeBackground", theme_.background);
    put("schemeOnBackground", theme_.onBackground);
    put("pageBackground", theme_.pageBackground);
    put("cursor", theme_.cursorColor);
    put("selection", theme_.selectionColor);
    put("topBarBackground", theme_.topBarBackground);
    put("bottomNavBackground", theme_.bottomNavBackground);
    put("bottomNavSelected", theme_.bottomNavSelected);
    put("bottomNavUnselected", theme_.bottomNavUnselected);
    put("filledButtonBackground", theme_.filledButtonBackground);
    put("filledButtonContent", theme_.filledButtonContent);
    put("filledButtonDisabledBackground", theme_.filledButtonDisabledBackground);
    put("filledButtonDisabledContent", theme_.filledButtonDisabledContent);
    put("outlinedButtonContent", theme_.outlinedButtonContent);
    put("inputFill", theme_.inputFill);
    put("sliderActiveTrack", theme_.sliderActiveTrack);
    put("sliderInactiveTrack", theme_.sliderInactiveTrack);
    put("sliderThumb", theme_.sliderThumb);
    put("progress", theme_.progressColor);
    put("progressTrack", theme_.progressTrack);
    put("chipBackground", theme_.chipBackground);
    put("dialogBackground", theme_.dialogBackground);
    put("switchThumbSelected", theme_.switchThumbSelected.value_or(c.onAccent));
    colors_ = m;

    const ThemeBorderTokens& b = spec.borders;
    borders_ = {
        {QStringLiteral("cardBorder"), sideMap(b.cardBorder)},
        {QStringLiteral("chipBorder"), sideMap(b.chipBorder)},
        {QStringLiteral("focusBorder"), sideMap(b.focusBorder)},
        {QStringLiteral("navBorder"), sideMap(b.navBorder.value_or(ThemeBorderSide::none()))},
        {QStringLiteral("hasNavBorder"), b.navBorder.has_value()},
        {QStringLiteral("cardRadius"), AppRadius::value(b.cardRadius.topLeft)},
        {QStringLiteral("chipRadius"), AppRadius::value(b.chipRadius.topLeft)},
        {QStringLiteral("chipBackgroundColor"), qc(b.chipBackground)},
        {QStringLiteral("inputBorder"), sideMap(theme_.inputBorder)},
        {QStringLiteral("inputBorderFocused"), sideMap(theme_.inputBorderFocused)},
        {QStringLiteral("inputRadius"), theme_.inputRadius},
        {QStringLiteral("outlinedButton"), sideMap(theme_.outlinedButtonOutline)},
        {QStringLiteral("dialogOutline"), sideMap(theme_.dialogShape.outline.value_or(ThemeBorderSide::none()))},
    };

    const TextTheme& t = theme_.text;
    text_ = {
        {QStringLiteral("displayLarge"), styleMap(t.displayLarge)},
        {QStringLiteral("displayMedium"), styleMap(t.displayMedium)},
        {QStringLiteral("displaySmall"), styleMap(t.displaySmall)},
        {QStringLiteral("headlineLarge"), styleMap(t.headlineLarge)},
        {QStringLiteral("headlineMedium"), styleMap(t.headlineMedium)},
        {QStringLiteral("headlineSmall"), styleMap(t.headlineSmall)},
        {QStringLiteral("titleLarge"), styleMap(t.titleLarge)},
        {QStringLiteral("titleMedium"), styleMap(t.titleMedium)},
        {QStringLiteral("titleSmall"), styleMap(t.titleSmall)},
        {QStringLiteral("bodyLarge"), styleMap(t.bodyLarge)},
        {QStringLiteral("bodyMedium"), styleMap(t.bodyMedium)},
        {QStringLiteral("bodySmall"), styleMap(t.bodySmall)},
        {QStringLiteral("labelLarge"), styleMap(t.labelLarge)},
        {QStringLiteral("labelMedium"), styleMap(t.labelMedium)},
        {QStringLiteral("labelSmall"), styleMap(t.labelSmall)},
    };
    fillPropertyMap(*colorsObject_, colors_);
    fillPropertyMap(*bordersObject_, borders_);
    fillPropertyMap(*textObject_, text_);
    emit themeChanged();
}

QString DesignTheme::themeId() const { return ThemeRegistry::active().id; }
QString DesignTheme::displayName() const { return ThemeRegistry::active().displayName; }
bool DesignTheme::isPixel() const { return AppColorScheme::isPixel(); }
bool DesignTheme::isGlass() const { return AppColorScheme::isGlass(); }
bool DesignTheme::isNeonPulse() const { return AppColorScheme::isNeonPulse(); }
bool DesignTheme::transparentNavbarSurface() const { return ThemeRegistry::active().transparentNavbarSurface; }
QString DesignTheme::fontFamily() const { return DesignFonts::resolveFamily(theme_.fontFamily); }

QVariantList DesignTheme::navColorCycle() const
{
    QVariantList out;
    for (const auto& c : AppColorScheme::navColorCycle())
        out.append(qc(c));
    return out;
}

QVariantList DesignTheme::focusGlow() const
{
    QVariantList out;
    for (const auto& s : ThemeRegistry::active().borders.focusGlow) {
        out.append(QVariantMap{{QStringLiteral("color"), qc(s.color)},
                               {QStringLiteral("blurRadius"), s.blurRadius},
                               {QStringLiteral("spreadRadius"), s.spreadRadius},
                               {QStringLiteral("offsetX"), s.offsetX},
                               {QStringLiteral("offsetY"), s.offsetY}});
    }
    return out;
}

qreal DesignTheme::smallRadius() const { return AppRadius::value(AppShapes::smallRadiusValue); }
qreal DesignTheme::mediumRadius() const { return AppRadius::value(AppShapes::mediumRadiusValue); }
qreal DesignTheme::largeRadius() const { return AppRadius::value(AppShapes::largeRadiusValue); }
qreal DesignTheme::extraLargeRadius() const { return AppRadius::value(AppShapes::extraLargeRadiusValue); }
qreal DesignTheme::dialogRadius() const { return theme_.dialogShape.radii.topLeft; }

QString DesignTheme::glassTier() const { return glassTierName(GlassSettings::tier()); }
bool DesignTheme::blursBackdrop() const { return GlassSettings::blursBackdrop(); }
bool DesignTheme::cheapBackdrop() const { return GlassSettings::cheapBackdrop(); }
qreal DesignTheme::paneSigma() const { return GlassSettings::capSigma(14); }

bool DesignTheme::hasVibrance() const { return Vibrance::filter().has_value(); }

QVariantList DesignTheme::vibranceMatrix() const
{
    QVariantList out;
    if (const auto& m = Vibrance::filter()) {
        for (double v : *m)
            out.append(v);
    }
    return out;
}

QVariantMap DesignTheme::pageTransition() const
{
    return FadeScaleTransition::forSpeed(transitionSpeed_).toVariantMap();
}

void DesignTheme::setPageTransitionSpeed(design::PageTransitionSpeed speed)
{
    if (speed == transitionSpeed_)
        return;
    transitionSpeed_ = speed;
    emit pageTransitionChanged();
}

void DesignTheme::setBackdropSource(QQuickItem* item)
{
    if (item == backdrop_)
        return;
    backdrop_ = item;
    emit backdropSourceChanged();
}

qreal DesignTheme::radius(qreal value) const { return AppRadius::value(value); }

QVariant DesignTheme::navColorForSlot(int slot) const
{
    const auto c = AppColorScheme::navColorForSlot(slot);
    return c ? QVariant(qc(*c)) : QVariant();
}

QColor DesignTheme::readableOnFocusFill(const QColor& fill) const
{
    return qc(orvane::readableOnFocusFill(ThemeColor::fromQColor(fill)));
}

qreal DesignTheme::capSigma(qreal sigma) const { return GlassSettings::capSigma(sigma); }
qreal DesignTheme::decorativeSigma(qreal sigma) const { return GlassSettings::decorativeSigma(sigma); }

qreal DesignTheme::capSigmaFor(const QString& tier, qreal sigma) const
{
    for (auto t : {GlassTier::liquid, GlassTier::frost, GlassTier::sheen, GlassTier::solid}) {
        if (glassTierName(t) == tier)
            return GlassSettings::capSigmaFor(t, sigma);
    }
    return 0;
}

QColor DesignTheme::sheenBody(const QColor& color) const
{
    return qc(glassSheenBody(ThemeColor::fromQColor(color)));
}

QString DesignTheme::resolveFontFamily(const QString& family) const
{
    return DesignFonts::resolveFamily(family);
}

void registerDesignQmlTypes()
{
    DesignFonts::registerThemeFonts();
    // Referencing the generated registration function pulls its object file (and with it the
    // module's registration with the QML engine) out of the static library into the binary.
    static void (*volatile keep)() = &qml_register_types_Orvane_Design;
    (void)keep;
}

} // namespace orvane
