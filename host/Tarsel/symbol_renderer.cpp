#include "symbol_renderer.h"

#include "symbol_glyph_table.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace zerivu {
namespace {

// The font is built into the host when it was found at build time; otherwise the
// system copy of the Debian package is used.
constexpr const char* kFontLocations[] = {
    ":/zerivu/fonts/MaterialIcons-Regular.ttf",
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
};

QString loadIconFont()
{
    for (const char* location : kFontLocations) {
        if (!QFile::exists(QString::fromUtf8(location)))
            continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(location));
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    return {};
}

} // namespace

QString SymbolRenderer::iconFontFamily()
{
    static const QString family = loadIconFont();
    return family;
}

std::optional<QByteArray> SymbolRenderer::render(const QString& name, double pointSize, const QColor& color)
{
    const std::optional<char32_t> glyph = glyphForSymbol(name.toStdString());
    if (!glyph)
        return std::nullopt;
    if (!std::isfinite(pointSize) || pointSize <= 0.0 || pointSize > kMaximumPointSize)
        return std::nullopt;
    const QString family = iconFontFamily();
    if (family.isEmpty())
        return std::nullopt;

    const int side = static_cast<int>(std::ceil(pointSize));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font(family);
        font.setPixelSize(side);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::NoFontMerging);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const char32_t codepoint = *glyph;
        painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString::fromUcs4(&codepoint, 1));
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(QRectF(0, 0, side, side), color);
    }

    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

} // namespace zerivu
