#include "glass_settings.h"

#include "theme_document.h"

namespace orvane {

namespace {

struct State {
    GlassTier tier = GlassTier::solid;
    bool blur = false;
    GlassQuality quality = GlassQuality::standard;
};

State& state()
{
    static State s;
    return s;
}

// The smaller of the request and the cap; a NaN or negative request comes back unchanged.
double capped(double sigma, double cap)
{
    return sigma > cap ? cap : sigma;
}

ThemeColor over(const ThemeColor& src, const ThemeColor& dst)
{
    const double a = src.a + dst.a * (1 - src.a);
    if (a <= 0)
        return {0, 0, 0, 0};
    auto ch = [&](double s, double d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
    return {a, ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b)};
}

} // namespace

QString glassTierName(GlassTier tier)
{
    switch (tier) {
    case GlassTier::liquid: return QStringLiteral("liquid");
    case GlassTier::frost: return QStringLiteral("frost");
    case GlassTier::sheen: return QStringLiteral("sheen");
    case GlassTier::solid: break;
    }
    return QStringLiteral("solid");
}

QString glassTierText(GlassTier tier)
{
    return QStringLiteral("GlassTier.") + glassTierName(tier);
}

QString glassQualityName(GlassQuality quality)
{
    switch (quality) {
    case GlassQuality::minimal: return QStringLiteral("minimal");
    case GlassQuality::premium: return QStringLiteral("premium");
    case GlassQuality::standard: break;
    }
    return QStringLiteral("standard");
}

GlassTier GlassSettings::tier() { return state().tier; }

void GlassSettings::setTier(GlassTier tier)
{
    if (tier == state().tier)
        return;
    state().tier = tier;
    state().blur = tier == GlassTier::liquid || tier == GlassTier::frost;
    emit notifier()->changed();
}

GlassQuality GlassSettings::packageQuality() { return state().quality; }

void GlassSettings::setPackageQuality(GlassQuality quality)
{
    if (quality == state().quality)
        return;
    state().quality = quality;
    emit notifier()->changed();
}

bool GlassSettings::blursBackdrop() { return state().blur; }

bool GlassSettings::cheapBackdrop()
{
    return state().tier == GlassTier::sheen || (blursBackdrop() && state().quality == GlassQuality::minimal);
}

double GlassSettings::capSigmaFor(GlassTier tier, double sigma)
{
    if (tier == GlassTier::sheen || tier == GlassTier::solid)
        return 0;
    const double cap = blursBackdrop() && state().quality == GlassQuality::minimal ? 10 : 18;
    return capped(sigma, cap);
}

double GlassSettings::capSigma(double sigma) { return capSigmaFor(state().tier, sigma); }

double GlassSettings::decorativeSigma(double sigma)
{
    return blursBackdrop() ? capSigma(sigma) : capped(sigma, 12);
}

GlassSettingsNotifier* GlassSettings::notifier()
{
    static GlassSettingsNotifier* instance = new GlassSettingsNotifier;
    return instance;
}

void GlassSettings::resetForTesting()
{
    state() = State{};
    emit notifier()->changed();
}

ThemeColor glassSheenBody(const ThemeColor& color)
{
    const ThemeColor base = over(color.withAlpha(color.a * 0.62), ThemeColor::fromArgb(0x66101620));
    return over(ThemeColor::fromArgb(0x24FFFFFF), base);
}

} // namespace orvane
