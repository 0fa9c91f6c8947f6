#pragma once
// Icons by their Material names: the code point in the Material Icons font, the matching
// system symbol name and Apple-style glyph for the Apple idioms, the colour of a settings
// tile, and the symbol renderings the host draws over "orvane/sf_symbols" (cached for the run,
// failures included).
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class BinaryMessenger;

// The code point of a Material icon, or none when the font has no such icon.
std::optional<char32_t> materialIconCodepoint(const QString& name);
std::optional<QString> sfSymbolNameFor(const QString& materialIcon);
// The Apple-style glyph, or the icon's own name when there is none.
QString cupertinoGlyphFor(const QString& materialIcon);
// The tile colour: the icon's own when it has one, else the palette entry at its code point
// modulo 10.
QColor appleSettingsIconColor(const QString& materialIcon);
QColor appleSettingsIconColorForCodepoint(const QString& materialIcon, char32_t codepoint);

// Renderings of system symbols by the host, one channel call per name, size, scale and colour.
class SfSymbolRenderer {
public:
    using Callback = std::function<void(const std::optional<QByteArray>& png)>;
    explicit SfSymbolRenderer(BinaryMessenger* messenger = nullptr) : messenger_(messenger) {}

    static QString renderKey(const QString& name, double size, double scale, QColor colour);
    // Calls back with the PNG bytes, or none when the host has no such symbol (or no handler).
    void render(const QString& name, QColor colour, double size, double scale, Callback done);
    int callsMade() const { return calls_; }

    static SfSymbolRenderer& instance();

private:
    struct Entry {
        bool finished = false;
        std::optional<QByteArray> png;
        std::vector<Callback> waiting;
    };
    BinaryMessenger* messenger_;
    QHash<QString, std::shared_ptr<Entry>> cache_;
    int calls_ = 0;
};

// The QML face: code points, glyph text and tile colours.
class MaterialIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit MaterialIcons(QObject* parent = nullptr) : QObject(parent) {}
    // The icon as text in the Material Icons font (empty when unknown).
    Q_INVOKABLE QString glyph(const QString& name) const;
    Q_INVOKABLE QColor tileColor(const QString& name) const { return appleSettingsIconColor(name); }
    Q_INVOKABLE QString family() const { return QStringLiteral("Material Icons"); }
};

} // namespace orvane
