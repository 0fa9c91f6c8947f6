#include "system_ui.h"

#include "window_manager.h"

#include <QPointer>

namespace orvane {
namespace {

struct SystemUiState {
    std::set<const void*> claims;
    std::function<void(SystemUi::Mode)> apply;
};

SystemUiState& systemUi()
{
    static SystemUiState state;
    return state;
}

struct IdiomState {
    InterfaceStyle style = InterfaceStyle::automatic;
    AppUiIdiom current = AppUiIdiom::macDesktop;
    std::function<bool()> isTv = [] { return false; };
};

IdiomState& idiom()
{
    static IdiomState state;
    return state;
}

std::function<GlassTier(GlassTier)>& rendererCap()
{
    static std::function<GlassTier(GlassTier)> cap;
    return cap;
}

QPointer<WindowManager>& fullscreenWindow()
{
    static QPointer<WindowManager> window;
    return window;
}

} // namespace

void SystemUi::setApply(std::function<void(Mode)> apply) { systemUi().apply = std::move(apply); }

void SystemUi::sync()
{
    if (systemUi().apply)
        systemUi().apply(immersive() ? Mode::immersiveSticky : Mode::edgeToEdge);
}

void SystemUi::hold(const void* holder)
{
    systemUi().claims.insert(holder);
    sync();
}

void SystemUi::release(const void* holder)
{
    if (systemUi().claims.erase(holder) > 0)
        sync();
}

bool SystemUi::immersive() { return !systemUi().claims.empty(); }

void SystemUi::resetForTesting() { systemUi() = SystemUiState{}; }

QString appUiIdiomText(AppUiIdiom value)
{
    switch (value) {
    case AppUiIdiom::material:
        return QStringLiteral("AppUiIdiom.material");
    case AppUiIdiom::iosMobile:
        return QStringLiteral("AppUiIdiom.iosMobile");
    case AppUiIdiom::macDesktop:
        return QStringLiteral("AppUiIdiom.macDesktop");
    case AppUiIdiom::tvosLeanback:
        return QStringLiteral("AppUiIdiom.tvosLeanback");
    }
    return {};
}

void AppUiIdiomResolver::setTvLayout(std::function<bool()> isTv) { idiom().isTv = std::move(isTv); }

AppUiIdiom AppUiIdiomResolver::resolve(InterfaceStyle style)
{
    switch (style) {
    case InterfaceStyle::material:
        return AppUiIdiom::material;
    case InterfaceStyle::apple:
        return idiom().isTv() ? AppUiIdiom::tvosLeanback : AppUiIdiom::macDesktop;
    case InterfaceStyle::automatic:
        break;
    }
    return AppUiIdiom::macDesktop;
}

void AppUiIdiomResolver::setOverride(InterfaceStyle style)
{
    idiom().style = style;
    idiom().current = resolve(style);
}

AppUiIdiom AppUiIdiomResolver::current() { return idiom().current; }
InterfaceStyle AppUiIdiomResolver::style() { return idiom().style; }

bool AppUiIdiomResolver::isApple()
{
    return idiom().current == AppUiIdiom::iosMobile || idiom().current == AppUiIdiom::macDesktop;
}

bool AppUiIdiomResolver::appleTvStyle()
{
    return idiom().current == AppUiIdiom::tvosLeanback && idiom().style == InterfaceStyle::apple;
}

void AppUiIdiomResolver::resetForTesting() { idiom() = IdiomState{}; }

GlassTier GlassCapability::resolve(GlassQualityMode mode, bool tvLayout, int osMajor)
{
    if (mode == GlassQualityMode::reduced)
        return GlassTier::sheen;
    if (tvLayout)
        return mode == GlassQualityMode::full ? GlassTier::frost : GlassTier::sheen;
    return osMajor < 26 ? GlassTier::frost : GlassTier::liquid;
}

void GlassCapability::apply(GlassQualityMode mode, bool tvLayout, int osMajor)
{
    const GlassTier wanted = resolve(mode, tvLayout, osMajor);
    GlassSettings::setTier(rendererCap() ? rendererCap()(wanted) : wanted);
}

void GlassCapability::setRendererCap(std::function<GlassTier(GlassTier)> cap) { rendererCap() = std::move(cap); }

bool GlassCapability::adaptiveQuality()
{
    const GlassTier tier = GlassSettings::tier();
    return tier == GlassTier::liquid || tier == GlassTier::frost;
}

bool GlassCapability::glassLookActive(bool glassTheme)
{
    return glassTheme || AppUiIdiomResolver::current() != AppUiIdiom::material;
}

void FullscreenHelper::setWindow(WindowManager* window) { fullscreenWindow() = window; }

bool FullscreenHelper::isFullscreen() { return fullscreenWindow() && fullscreenWindow()->isFullScreen(); }

void FullscreenHelper::setFullscreen(bool value)
{
    WindowManager* window = fullscreenWindow();
    if (!window || window->isFullScreen() == value)
        return;
    window->setFullScreen(value);
}

void FullscreenHelper::toggle() { setFullscreen(!isFullscreen()); }

} // namespace orvane
