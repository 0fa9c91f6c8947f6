#include "pixel_border_painter.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {

PixelBorderPainter::PixelBorderPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void PixelBorderPainter::setFillColor(const QColor& c)
{
    if (c == fill_)
        return;
    fill_ = c;
    emit fillColorChanged();
    update();
}

void PixelBorderPainter::setBorderColor(const QColor& c)
{
    if (c == border_)
        return;
    border_ = c;
    emit borderColorChanged();
    update();
}

void PixelBorderPainter::setBorderWidth(qreal w)
{
    if (w == width_)
        return;
    width_ = w;
    emit borderWidthChanged();
    update();
}

QMarginsF PixelBorderPainter::contentInsets(qreal w)
{
    return {w + 4, w + 4, w + 8, w + 8};
}

QPainterPath PixelBorderPainter::chamferedPath(const QRectF& r)
{
    const qreal c = std::clamp(kChamfer, 0.0, std::min(r.width(), r.height()) / 2);
    QPainterPath path;
    path.moveTo(r.left() + c, r.top());
    path.lineTo(r.right() - c, r.top());
    path.lineTo(r.right(), r.top() + c);
    path.lineTo(r.right(), r.bottom() - c);
    path.lineTo(r.right() - c, r.bottom());
    path.lineTo(r.left() + c, r.bottom());
    path.lineTo(r.left(), r.bottom() - c);
    path.lineTo(r.left(), r.top() + c);
    path.closeSubpath();
    return path;
}

void PixelBorderPainter::paintFrame(QPainter* p, const QSizeF& size, const QColor& fill, const QColor& border,
                                    qreal w)
{
    const QRectF frame(QPointF(w / 2, w / 2),
                       QPointF(size.width() - kShadowOffset - w / 2, size.height() - kShadowOffset - w / 2));
    const QPainterPath outline = chamferedPath(frame);
    p->fillPath(outline.translated(kShadowOffset, kShadowOffset), QColor::fromRgba(kShadowArgb));
    p->fillPath(outline, fill);
    if (w > 0) {
        QPen pen(border, w);
        pen.setJoinStyle(Qt::MiterJoin);
        p->strokePath(outline, pen);
    }
}

void PixelBorderPainter::paint(QPainter* painter)
{
    paintFrame(painter, size(), fill_, border_, width_);
}

GlassHairlinePainter::GlassHairlinePainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GlassHairlinePainter::setRadius(qreal r)
{
    if (r == radius_)
        return;
    radius_ = r;
    emit radiusChanged();
    update();
}

void GlassHairlinePainter::paint(QPainter* p)
{
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF full(0, 0, width(), height());
    QLinearGradient g(full.topLeft(), full.bottomLeft());
    g.setColorAt(0, QColor(255, 255, 255, 0x59));
    g.setColorAt(1, QColor(255, 255, 255, 0x0F));
    QPen pen(QBrush(g), 1.0);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(full.adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

SoftShadowPainter::SoftShadowPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void SoftShadowPainter::setColor(const QColor& c)
{
    if (c == color_)
        return;
    color_ = c;
    emit changed();
    update();
}

void SoftShadowPainter::setRadius(qreal r)
{
    if (r == radius_)
        return;
    radius_ = r;
    emit changed();
    update();
}

void SoftShadowPainter::setBlurRadius(qreal b)
{
    if (b == blur_)
        return;
    blur_ = std::max<qreal>(0, b);
    emit changed();
    update();
}

namespace {

// One horizontal then one vertical box-blur pass over the alpha channel.
void boxBlurAlpha(QImage& img, int r)
{
    if (r <= 0)
        return;
    const int w = img.width(), h = img.height();
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto px = [&](int i) -> uchar& {
                return horizontal ? img.scanLine(o)[i] : img.scanLine(i)[o];
            };
            for (int i = 0; i < inner; ++i)
                line[static_cast<std::size_t>(i)] = px(i);
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += (i >= 0 && i < inner) ? line[static_cast<std::size_t>(i)] : 0;
            for (int i = 0; i < inner; ++i) {
                px(i) = static_cast<uchar>(sum / (2 * r + 1));
                const int add = i + r + 1, drop = i - r;
                sum += (add < inner ? line[static_cast<std::size_t>(add)] : 0)
                       - (drop >= 0 ? line[static_cast<std::size_t>(drop)] : 0);
            }
        }
    };
    pass(true);
    pass(false);
}

} // namespace

void SoftShadowPainter::paint(QPainter* p)
{
    const int w = static_cast<int>(std::ceil(width()));
    const int h = static_cast<int>(std::ceil(height()));
    if (w <= 0 || h <= 0)
        return;
    // Blur radius to a Gaussian sigma, approximated by three box passes.
    const double sigma = blur_ * 0.57735 + 0.5;
    const int box = static_cast<int>(std::round(sigma * 0.9));
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::black);
        const qreal m = shadowMargin();
        mp.drawRoundedRect(QRectF(m, m, width() - 2 * m, height() - 2 * m), radius_, radius_);
    }
    for (int i = 0; i < 3; ++i)
        boxBlurAlpha(mask, box);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(color_);
    QPainter op(&out);
    op.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    op.drawImage(0, 0, mask);
    op.end();
    p->drawImage(0, 0, out);
}

} // namespace orvane
