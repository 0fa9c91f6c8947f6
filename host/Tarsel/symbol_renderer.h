#pragma once
// Draws a named symbol from the icon font at a point size in a colour and encodes it as PNG.
#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>

namespace zerivu {

class SymbolRenderer {
public:
    // The PNG of the symbol, or none when the name has no glyph, the icon font is missing or
    // the size cannot be drawn. The glyph is drawn in black (the symbol's own colour) and then
    // covered with `color` using source-atop: an opaque colour replaces the glyph's colour, a
    // transparent one leaves it, and the surroundings stay transparent. One point is one pixel.
    static std::optional<QByteArray> render(const QString& name, double pointSize, const QColor& color);

    // The font family the glyphs come from, loaded once; empty when the font is missing.
    static QString iconFontFamily();

    // Sizes outside (0, kMaximumPointSize] are not drawn.
    static constexpr double kMaximumPointSize = 1024.0;
};

} // namespace zerivu
