#include "design_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QResource>

namespace orvane {

namespace {

struct FontAsset {
    const char* themeFamily;
    const char* resource;
};

constexpr FontAsset kAssets[] = {
    {"NeonPulseDisplay", ":/orvane_design/fonts/FerriteCoreDX-Regular.otf"},
    {"NeonPulseBody", ":/orvane_design/fonts/Jura-Medium.otf"},
    {"EightBitHero", ":/orvane_design/fonts/DotGothic16-Regular.ttf"},
};

// The interface's own default family, used by themes that name none, so text never depends on
// whatever fonts the machine happens to have.
constexpr const char* kDefaultFonts[] = {
    ":/orvane_design/fonts/Inter-Regular.otf",
    ":/orvane_design/fonts/Inter-Medium.otf",
    ":/orvane_design/fonts/Inter-Bold.otf",
};

// The fonts' resource file sits in share/orvane/ of the build tree or the installation: looked
// for from the executable's folder upwards, so tests deep in the build tree find it too.
bool registerFontResource()
{
    const QString relative = QStringLiteral("share/orvane/orvane_design_fonts.rcc");
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        const QString candidate = dir.filePath(relative);
        if (QFile::exists(candidate))
            return QResource::registerResource(candidate);
    } while (dir.cdUp());
    qWarning("design fonts: %s not found above %s", qPrintable(relative),
             qPrintable(QCoreApplication::applicationDirPath()));
    return false;
}

QString& defaultFamilyName()
{
    static QString name;
    return name;
}

QHash<QString, QString>& families()
{
    static QHash<QString, QString> map;
    return map;
}

} // namespace

bool DesignFonts::registerThemeFonts()
{
    static const bool ok = [] {
        if (!registerFontResource())
            return false;
        bool all = true;
        for (const auto& asset : kAssets) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(asset.resource));
            const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            if (names.isEmpty()) {
                all = false;
                continue;
            }
            const QString themeFamily = QString::fromLatin1(asset.themeFamily);
            families().insert(themeFamily, names.first());
            QFont::insertSubstitution(themeFamily, names.first());
        }
        for (const char* resource : kDefaultFonts) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(resource));
            const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            if (names.isEmpty())
                all = false;
            else
                defaultFamilyName() = names.first();
        }
        return all;
    }();
    return ok;
}

QString DesignFonts::resolveFamily(const QString& themeFamily)
{
    registerThemeFonts();
    if (themeFamily.isEmpty())
        return defaultFamily();
    return families().value(themeFamily, themeFamily);
}

QString DesignFonts::defaultFamily()
{
    registerThemeFonts();
    return defaultFamilyName();
}

} // namespace orvane
