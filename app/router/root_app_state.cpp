#include "root_app_state.h"

#include "app/l10n/current_app_locale.h"
#include "app/preference/user_preferences.h"

#include <custom_tv_text_field/custom_keyboard_state.h>
#include <custom_tv_text_field/keyboard_strings.h>

#include <orvane_design/app_theme_controller.h>

#include <cmath>

namespace orvane {

static_assert(static_cast<int>(KeyboardStyle::native) == static_cast<int>(TvKeyboardStyle::native) &&
                  static_cast<int>(KeyboardStyle::docked) == static_cast<int>(TvKeyboardStyle::docked),
              "the keyboard's style enumeration mirrors the preference member for member");

const QStringList& supportedLocaleTags()
{
    static const QStringList tags = QStringLiteral(
        "af ar be bg bn ca cs cy da de el en en_GB eo es es_419 es_AR es_DO es_MX et fa fi fr gl he hi hr hu id it ja kk "
        "kn ko lt lv mk ml mn nb nl pa pl pt pt_BR pt_PT ro ru si sk sl sq sr sv sw ta te th tl tr ug uk vi yue yue_CN "
        "yue_HK zh zh_Hant").split(QLatin1Char(' '));
    return tags;
}

std::optional<QString> resolveLanguageOverride(const QString& value)
{
    if (value == QLatin1String("system"))
        return std::nullopt;
    for (const QString& tag : supportedLocaleTags()) {
        QString hyphen = tag;
        hyphen.replace(QLatin1Char('_'), QLatin1Char('-'));
        if (value == hyphen || value == tag)
            return tag;
    }
    return std::nullopt;
}

QString resolveSystemLocale(const QLocale& device)
{
    const QStringList parts = device.name().split(QLatin1Char('_'));
    const QString language = parts.value(0);
    const QString full = device.name();
    for (const QString& tag : supportedLocaleTags()) {
        if (tag == full)
            return tag;
    }
    // Language codes compare in their canonical form ("iw" is "he").
    const QString canonical = QLocale(language).name().split(QLatin1Char('_')).value(0);
    for (const QString& tag : supportedLocaleTags()) {
        if (tag.split(QLatin1Char('_')).value(0) == canonical)
            return tag;
    }
    return QStringLiteral("en");
}

double tvUiScale(double width) { return width > 0 || std::isnan(width) ? width / kTvDesignWidth : 1.0; }

QSizeF tvUiLogicalSize(const QSizeF& size)
{
    const double scale = tvUiScale(size.width());
    return QSizeF(size.width() / scale, size.height() / scale);
}

bool tvUiScaleIsNegligible(double width) { return std::abs(tvUiScale(width) - 1.0) < 0.005; }

OrvaneAppState::OrvaneAppState(UserPreferences& prefs, Platform platform, ThemePreferences* themePrefs, QObject* parent)
    : QObject(parent), prefs_(prefs), platform_(std::move(platform)), themePrefs_(themePrefs)
{
    AppUiIdiomResolver::setTvLayout(platform_.tvLayout);
    if (themePrefs_) {
        theme_ = AppThemeController::fromPreferences(*themePrefs_);
        AppThemeScope::install(theme_.get());
        connect(theme_.get(), &AppThemeController::changed, this, &OrvaneAppState::rebuildRequested);
    }
    locale_ = resolveLanguageOverride(prefs_.get(UserPreferences::languageOverride()));
    AppUiIdiomResolver::setOverride(prefs_.get(UserPreferences::interfaceStyle()));
    GlassCapability::apply(prefs_.get(UserPreferences::glassQuality()), platform_.tvLayout(), platform_.osMajor);
    // The on-screen keyboard's texts follow the locale at every rebuild; a style picked in the
    // keyboard is stored in the keyboard-style preference.
    applyKeyboardStrings();
    connect(this, &OrvaneAppState::rebuildRequested, this, &OrvaneAppState::applyKeyboardStrings);
    CustomKeyboardState::setStylePickedHook([this](TvKeyboardStyle style) {
        keyboardStylePicked(static_cast<KeyboardStyle>(static_cast<int>(style)));
    });
    listener_ = prefs_.addListener([this] {
        if (theme_ && themePrefs_)
            theme_->refreshFromPreferences(*themePrefs_);
        syncLocale();
        syncIdiom();
        syncGlass();
        emit textScaleChanged();
    });
}

OrvaneAppState::~OrvaneAppState()
{
    prefs_.removeListener(listener_);
    CustomKeyboardState::setStylePickedHook(nullptr);
    if (theme_ && AppThemeScope::current() == theme_.get())
        AppThemeScope::install(nullptr);
}

QString OrvaneAppState::glassTierText() const { return glassTierName(GlassSettings::tier()); }

double OrvaneAppState::textScale() const
{
    return desktopUiScaleFactor(prefs_.get(UserPreferences::desktopUiScale())) * platform_.systemTextScale *
           (platform_.pixelTheme() ? 0.6 : 1.0);
}

void OrvaneAppState::syncLocale()
{
    const auto next = resolveLanguageOverride(prefs_.get(UserPreferences::languageOverride()));
    if (next == locale_)
        return;
    locale_ = next;
    ++rebuilds_;
    emit rebuildRequested();
}

void OrvaneAppState::syncIdiom()
{
    const AppUiIdiom before = AppUiIdiomResolver::current();
    AppUiIdiomResolver::setOverride(prefs_.get(UserPreferences::interfaceStyle()));
    if (AppUiIdiomResolver::current() != before) {
        ++rebuilds_;
        emit rebuildRequested();
    }
}

void OrvaneAppState::syncGlass()
{
    const GlassTier tier = GlassSettings::tier();
    const bool adaptive = GlassCapability::adaptiveQuality();
    GlassCapability::apply(prefs_.get(UserPreferences::glassQuality()), platform_.tvLayout(), platform_.osMajor);
    if (GlassSettings::tier() != tier || GlassCapability::adaptiveQuality() != adaptive) {
        ++rebuilds_;
        emit rebuildRequested();
    }
}

void OrvaneAppState::applyKeyboardStrings()
{
    AppLocalizations catalogue = currentAppLocalizations();
    if (locale_) {
        try {
            catalogue = lookupAppLocalizations(AppLocale::fromName(*locale_));
        } catch (const UnsupportedLocaleError&) {
        }
    }
    setKeyboardStrings(KeyboardStrings::fromLookup([&catalogue](const QString& key) { return catalogue.tr(key); }));
}

void OrvaneAppState::keyboardStylePicked(KeyboardStyle style)
{
    [](UserPreferences& prefs, KeyboardStyle value) -> QCoro::Task<void> {
        co_await prefs.set(UserPreferences::keyboardStyle(), value);
    }(prefs_, style);
}

std::optional<GlassQuality> OrvaneAppState::settledGlassInitialQuality() const
{
    switch (prefs_.get(UserPreferences::glassSettledQuality())) {
    case GlassSettledQuality::minimal:
        return GlassQuality::minimal;
    case GlassSettledQuality::standard:
        return GlassQuality::standard;
    case GlassSettledQuality::premium:
        return GlassQuality::premium;
    case GlassSettledQuality::unset:
        break;
    }
    return std::nullopt;
}

void OrvaneAppState::glassQualityChanged(GlassQuality, GlassQuality next)
{
    GlassSettings::setPackageQuality(next);
    const GlassSettledQuality settled = next == GlassQuality::minimal    ? GlassSettledQuality::minimal
                                        : next == GlassQuality::standard ? GlassSettledQuality::standard
                                                                         : GlassSettledQuality::premium;
    [](UserPreferences& prefs, GlassSettledQuality value) -> QCoro::Task<void> {
        co_await prefs.set(UserPreferences::glassSettledQuality(), value);
    }(prefs_, settled);
    ++rebuilds_;
    emit rebuildRequested();
}

} // namespace orvane
