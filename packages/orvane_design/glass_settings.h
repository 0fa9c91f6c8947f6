#pragma once
// GlassSettings: the process-wide glass policy. Which rendering tier is in force, the library's
// current quality level, and the blur (sigma) rules every blurred surface goes through.
#include <QObject>
#include <QString>

namespace orvane {

// liquid and frost blur the backdrop; sheen is an unblurred tinted pane; solid is no glass.
enum class GlassTier { liquid, frost, sheen, solid };
// "GlassTier." followed by the value name.
QString glassTierText(GlassTier tier);
QString glassTierName(GlassTier tier);

// The quality level of the glass renderer's adaptive control.
enum class GlassQuality { minimal, standard, premium };
QString glassQualityName(GlassQuality quality);

class GlassSettingsNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

class GlassSettings {
public:
    static GlassTier tier();
    // Sets the tier and, with it, the blur flag (true exactly for liquid and frost).
    static void setTier(GlassTier tier);
    static GlassQuality packageQuality();
    static void setPackageQuality(GlassQuality quality);

    static bool blursBackdrop();
    static bool cheapBackdrop();
    static double capSigmaFor(GlassTier tier, double sigma);
    static double capSigma(double sigma);
    static double decorativeSigma(double sigma);

    static GlassSettingsNotifier* notifier();
    static void resetForTesting();
};

// The flat body colour of a sheen pane: `color` with its alpha times 0.62 over #66101620, then
// #24FFFFFF over that (source-over).
struct ThemeColor;
ThemeColor glassSheenBody(const ThemeColor& color);

} // namespace orvane
