#include "theme_registry.h"

#include "builtin_themes.h"
#include "oled_derivation.h"

#include <algorithm>
#include <stdexcept>

namespace orvane {

namespace {

struct RegistryState {
    ThemeSpec base = BuiltinThemes::orvane();
    ThemeSpec active = BuiltinThemes::orvane();
    ThemeRegistry::ThemeList store;
    ThemeRegistry::ThemeList custom;
    OledTuning oled = OledTuning::neutral();
    int recomputes = 0;
};

RegistryState& state()
{
    static RegistryState s;
    return s;
}

// Puts `spec` under its id: replaces an existing entry in place, else appends.
void upsert(ThemeRegistry::ThemeList& list, const ThemeSpec& spec)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == spec.id; });
    if (it != list.end())
        it->second = spec;
    else
        list.emplace_back(spec.id, spec);
}

bool eraseId(ThemeRegistry::ThemeList& list, const QString& id)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == id; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void recompute()
{
    auto& s = state();
    s.active = applyOled(s.base, s.oled);
    ++s.recomputes;
    emit ThemeRegistry::notifier()->activeThemeChanged();
}

} // namespace

ThemeRegistry::ThemeList ThemeRegistry::availableThemes()
{
    ThemeList out;
    for (const auto& spec : BuiltinThemes::all())
        out.emplace_back(spec.id, spec);
    for (const auto& [id, spec] : state().store)
        upsert(out, spec);
    for (const auto& [id, spec] : state().custom)
        upsert(out, spec);
    return out;
}

bool ThemeRegistry::hasTheme(const QString& id)
{
    const auto all = availableThemes();
    return std::any_of(all.begin(), all.end(), [&](const auto& e) { return e.first == id; });
}

ThemeSpec ThemeRegistry::resolveById(const QString& id)
{
    for (auto& [key, spec] : availableThemes()) {
        if (key == id)
            return spec;
    }
    return BuiltinThemes::orvane();
}

void ThemeRegistry::setActiveById(const QString& id)
{
    state().base = resolveById(id);
    recompute();
}

void ThemeRegistry::setOledTuning(const OledTuning& tuning)
{
    if (tuning == state().oled)
        return;
    state().oled = tuning;
    recompute();
}

void ThemeRegistry::registerStoreTheme(const ThemeSpec& spec)
{
    if (BuiltinThemes::isReservedId(spec.id)) {
        throw std::invalid_argument(
            QStringLiteral("Cannot register store theme with reserved id \"%1\".").arg(spec.id).toStdString());
    }
    upsert(state().store, spec);
    emit notifier()->themesChanged();
}

void ThemeRegistry::removeStoreTheme(const QString& id)
{
    if (eraseId(state().store, id))
        emit notifier()->themesChanged();
}

std::vector<ThemeSpec> ThemeRegistry::storeThemes()
{
    std::vector<ThemeSpec> out;
    for (const auto& [id, spec] : state().store)
        out.push_back(spec);
    return out;
}

void ThemeRegistry::replaceCustomThemes(const std::vector<ThemeSpec>& themes)
{
    ThemeList custom;
    for (const auto& spec : themes) {
        if (!BuiltinThemes::isReservedId(spec.id))
            upsert(custom, spec);
    }
    state().custom = std::move(custom);
    emit notifier()->themesChanged();
}

void ThemeRegistry::removeCustom(const QString& id)
{
    if (eraseId(state().custom, id))
        emit notifier()->themesChanged();
}

const ThemeSpec& ThemeRegistry::base()
{
    return state().base;
}

const ThemeSpec& ThemeRegistry::active()
{
    return state().active;
}

const OledTuning& ThemeRegistry::oledTuning()
{
    return state().oled;
}

int ThemeRegistry::recomputeCount()
{
    return state().recomputes;
}

ThemeRegistryNotifier* ThemeRegistry::notifier()
{
    static ThemeRegistryNotifier* instance = new ThemeRegistryNotifier;
    return instance;
}

void ThemeRegistry::resetForTesting()
{
    state() = RegistryState{};
    emit notifier()->themesChanged();
    emit notifier()->activeThemeChanged();
}

} // namespace orvane
