#pragma once
// PixelBorderPainter: the chamfered pixel-art frame with a hard drop shadow, drawn behind the
// content of a GlassSurface on pixel themes. A QML item (Orvane.Design) that paints itself.
#include <QColor>
#include <QMarginsF>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace orvane {

class PixelBorderPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
    Q_PROPERTY(qreal insetLeft READ insetLeft NOTIFY borderWidthChanged)
    Q_PROPERTY(qreal insetTop READ insetLeft NOTIFY borderWidthChanged)
    Q_PROPERTY(qreal insetRight READ insetRight NOTIFY borderWidthChanged)
    Q_PROPERTY(qreal insetBottom READ insetRight NOTIFY borderWidthChanged)
public:
    static constexpr QRgb kShadowArgb = 0xB3000000;
    static constexpr qreal kShadowOffset = 4;
    static constexpr qreal kChamfer = 4;

    explicit PixelBorderPainter(QQuickItem* parent = nullptr);

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& c);
    QColor borderColor() const { return border_; }
    void setBorderColor(const QColor& c);
    qreal borderWidth() const { return width_; }
    void setBorderWidth(qreal w);

    // Left/top w + 4, right/bottom w + 8: inside the frame and clear of its shadow.
    static QMarginsF contentInsets(qreal borderWidth);
    qreal insetLeft() const { return contentInsets(width_).left(); }
    qreal insetRight() const { return contentInsets(width_).right(); }

    // The closed octagon of `rect` with chamfer 4 clamped to [0, shortest side / 2].
    static QPainterPath chamferedPath(const QRectF& rect);
    // Draws the frame into a painter (the item's paint() and tests use it).
    static void paintFrame(QPainter* painter, const QSizeF& size, const QColor& fill,
                           const QColor& border, qreal borderWidth);

    void paint(QPainter* painter) override;

signals:
    void fillColorChanged();
    void borderColorChanged();
    void borderWidthChanged();

private:
    QColor fill_{Qt::transparent};
    QColor border_{Qt::transparent};
    qreal width_ = 0;
};

// GlassHairlinePainter: the 1-pixel edge of an unblurred glass pane, a vertical gradient from
// #59FFFFFF at the top to #0FFFFFFF at the bottom.
class GlassHairlinePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit GlassHairlinePainter(QQuickItem* parent = nullptr);
    qreal radius() const { return radius_; }
    void setRadius(qreal r);
    void paint(QPainter* painter) override;

signals:
    void radiusChanged();

private:
    qreal radius_ = 0;
};

// A soft outer shadow of a rounded rectangle (offset and blur), painted on the CPU so it draws
// the same on every scene-graph backend. The item covers the shadow's whole extent: place it
// with `shadowMargin` around the shape it belongs to.
class SoftShadowPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY changed)
    Q_PROPERTY(qreal shadowMargin READ shadowMargin NOTIFY changed)
public:
    explicit SoftShadowPainter(QQuickItem* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    qreal radius() const { return radius_; }
    void setRadius(qreal r);
    qreal blurRadius() const { return blur_; }
    void setBlurRadius(qreal b);
    qreal shadowMargin() const { return blur_ * 2; }
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor color_{0, 0, 0, 0x59};
    qreal radius_ = 0;
    qreal blur_ = 18;
};

} // namespace orvane
