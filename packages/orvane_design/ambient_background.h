#pragma once
// The ambient background's palette: three colours from a piece of artwork decoded at 32 x 32,
// or, without usable artwork, three colours derived from the active theme's accent.
//
// AmbientArtwork is the QML-side state of AmbientBackground.qml: give it an artwork `source`
// and it loads the image at 32 x 32, extracts the palette and exposes the three colours to
// paint with (`color1` to `color3`).
#include "theme_document.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <vector>

class QQuickImageResponse;
class QNetworkReply;

namespace orvane {

struct AmbientPalette {
    // Exactly three colours, or nothing when no pixel qualifies (alpha >= 128, luma >= 18).
    // `rgba` holds red, green, blue and alpha bytes per pixel.
    static std::optional<std::vector<ThemeColor>> fromPixels(const std::uint8_t* rgba, std::size_t length);
    static std::optional<std::vector<ThemeColor>> fromImage(const QImage& image);
    // The extracted palette when it has at least 3 colours, else [accent, accent hue +40, +320].
    static std::vector<ThemeColor> effective(const std::optional<std::vector<ThemeColor>>& extracted,
                                             const ThemeColor& accent);
    // Decodes to at most 32 x 32: larger images exactly 32 x 32, smaller ones unchanged.
    static QSize decodeSize(const QSize& original);
};

class AmbientArtwork : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool hasPalette READ hasPalette NOTIFY paletteChanged)
    Q_PROPERTY(QColor color1 READ color1 NOTIFY paletteChanged)
    Q_PROPERTY(QColor color2 READ color2 NOTIFY paletteChanged)
    Q_PROPERTY(QColor color3 READ color3 NOTIFY paletteChanged)
public:
    explicit AmbientArtwork(QObject* parent = nullptr);
    ~AmbientArtwork() override;

    QUrl source() const { return source_; }
    void setSource(const QUrl& source);
    bool hasPalette() const { return palette_.has_value(); }
    QColor color1() const { return colorAt(0); }
    QColor color2() const { return colorAt(1); }
    QColor color3() const { return colorAt(2); }

    // Takes an already decoded image (tests, and images handed over by the image cache).
    void setDecodedImage(const QImage& image);

signals:
    void sourceChanged();
    void paletteChanged();

private:
    void resolveImage();
    void detach();
    void finishLoad(quint64 generation, const QImage& image);
    void failLoad(quint64 generation);
    QColor colorAt(int index) const;

    QUrl source_;
    std::optional<std::vector<ThemeColor>> palette_;
    quint64 generation_ = 0;
    QPointer<QNetworkReply> reply_;
    QPointer<QQuickImageResponse> response_;
};

} // namespace orvane
