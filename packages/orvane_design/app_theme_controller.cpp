#include "app_theme_controller.h"

#include "builtin_themes.h"
#include "theme_registry.h"
#include "vibrance.h"

#include <QPointer>

#include <stdexcept>

namespace orvane {

namespace design {

QString visualThemeName(VisualThemeId id)
{
    switch (id) {
    case VisualThemeId::neonPulse: return QStringLiteral("neonPulse");
    case VisualThemeId::glass: return QStringLiteral("glass");
    case VisualThemeId::eightbitHero: return QStringLiteral("eightbitHero");
    case VisualThemeId::orvane: break;
    }
    return QStringLiteral("orvane");
}

std::optional<VisualThemeId> visualThemeFromName(const QString& name)
{
    for (auto v : {VisualThemeId::orvane, VisualThemeId::neonPulse, VisualThemeId::glass,
                   VisualThemeId::eightbitHero}) {
        if (visualThemeName(v) == name)
            return v;
    }
    return std::nullopt;
}

QString builtinThemeIdFor(VisualThemeId id)
{
    return BuiltinThemes::ids().at(static_cast<int>(id));
}

std::optional<VisualThemeId> visualThemeForThemeId(const QString& themeId)
{
    const auto index = BuiltinThemes::ids().indexOf(themeId);
    if (index < 0)
        return std::nullopt;
    return static_cast<VisualThemeId>(index);
}

QString focusColorName(FocusColor color)
{
    switch (color) {
    case FocusColor::neonPulseMagenta: return QStringLiteral("neonPulseMagenta");
    case FocusColor::eightBitGold: return QStringLiteral("eightBitGold");
    case FocusColor::white: break;
    }
    return QStringLiteral("white");
}

FocusColor focusColorFor(VisualThemeId id)
{
    switch (id) {
    case VisualThemeId::neonPulse: return FocusColor::neonPulseMagenta;
    case VisualThemeId::eightbitHero: return FocusColor::eightBitGold;
    default: return FocusColor::white;
    }
}

} // namespace design

using design::OledMode;
using design::VisualThemeId;

bool AppThemeController::isUsableCustomId(const QString& id)
{
    return !id.isEmpty() && !BuiltinThemes::isReservedId(id) && ThemeRegistry::hasTheme(id);
}

namespace {

QString themeIdInForce(VisualThemeId visualTheme, const QString& customId)
{
    return AppThemeController::isUsableCustomId(customId) ? customId : design::builtinThemeIdFor(visualTheme);
}

} // namespace

AppThemeController::AppThemeController(ThemeSpec theme, VisualThemeId visualTheme, QString customThemeId,
                                       OledMode oledMode, QObject* parent)
    : QObject(parent),
      activeTheme_(std::move(theme)),
      visualTheme_(visualTheme),
      customThemeId_(std::move(customThemeId)),
      oledMode_(oledMode)
{
    const OledTuning tuning = OledTuning::forMode(oledMode_);
    ThemeRegistry::setActiveById(activeTheme_.id);
    ThemeRegistry::setOledTuning(tuning);
    Vibrance::apply(tuning);
    activeTheme_ = ThemeRegistry::active();
}

std::unique_ptr<AppThemeController> AppThemeController::fromPreferences(const ThemePreferences& prefs,
                                                                        QObject* parent)
{
    const VisualThemeId visual = prefs.visualTheme();
    const QString custom = prefs.customThemeId();
    const OledMode mode = prefs.oledMode();
    ThemeSpec theme = ThemeRegistry::resolveById(themeIdInForce(visual, custom));
    return std::make_unique<AppThemeController>(std::move(theme), visual,
                                                isUsableCustomId(custom) ? custom : QString(), mode, parent);
}

void AppThemeController::refreshFromPreferences(const ThemePreferences& prefs)
{
    apply(prefs.visualTheme(), prefs.customThemeId(), prefs.oledMode());
}

void AppThemeController::apply(VisualThemeId visualTheme, const QString& customId, OledMode mode)
{
    const QString resolved = ThemeRegistry::resolveById(themeIdInForce(visualTheme, customId)).id;
    if (resolved == activeTheme_.id && visualTheme == visualTheme_ && customId == customThemeId_
        && mode == oledMode_)
        return;
    visualTheme_ = visualTheme;
    customThemeId_ = isUsableCustomId(customId) ? customId : QString();
    oledMode_ = mode;
    const OledTuning tuning = OledTuning::forMode(mode);
    ThemeRegistry::setActiveById(resolved);
    ThemeRegistry::setOledTuning(tuning);
    Vibrance::apply(tuning);
    activeTheme_ = ThemeRegistry::active();
    emit changed();
}

QCoro::Task<void> AppThemeController::applyThemeSelection(ThemePreferences& prefs, VisualThemeId visualTheme)
{
    QPointer<AppThemeController> self(this);
    co_await prefs.setVisualTheme(visualTheme);
    co_await prefs.setCustomThemeId(QString());
    co_await prefs.setFocusColor(design::focusColorFor(visualTheme));
    if (self)
        self->apply(visualTheme, QString(), self->oledMode_);
}

QCoro::Task<void> AppThemeController::applyCustomTheme(ThemePreferences& prefs, QString id)
{
    if (auto builtin = design::visualThemeForThemeId(id)) {
        co_await applyThemeSelection(prefs, *builtin);
        co_return;
    }
    QPointer<AppThemeController> self(this);
    const bool registered = !id.isEmpty() && ThemeRegistry::hasTheme(id);
    const QString custom = registered ? id : QString();
    co_await prefs.setCustomThemeId(custom);
    const VisualThemeId visual = prefs.visualTheme();
    if (self)
        self->apply(visual, custom, self->oledMode_);
}

QCoro::Task<void> AppThemeController::applyThemeById(ThemePreferences& prefs, QString id)
{
    if (auto builtin = design::visualThemeForThemeId(id))
        co_await applyThemeSelection(prefs, *builtin);
    else if (ThemeRegistry::hasTheme(id))
        co_await applyCustomTheme(prefs, id);
    else
        co_await applyThemeSelection(prefs, VisualThemeId::orvane);
}

namespace {

QPointer<AppThemeController>& installed()
{
    static QPointer<AppThemeController> controller;
    return controller;
}

} // namespace

void AppThemeScope::install(AppThemeController* controller)
{
    installed() = controller;
}

AppThemeController& AppThemeScope::of()
{
    if (!installed())
        throw std::logic_error("AppThemeScope::of: no theme controller is installed above this screen");
    return *installed();
}

AppThemeController* AppThemeScope::current()
{
    return installed().data();
}

} // namespace orvane
