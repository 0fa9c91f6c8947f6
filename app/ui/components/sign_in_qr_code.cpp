#include "app/ui/components/sign_in_qr_code.h"

#include <QPainter>

#include <qrencode.h>

namespace orvane {

QrMatrix encodeQr(const QString& text)
{
    QrMatrix matrix;
    const QByteArray bytes = text.toUtf8();
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.modules.resize(static_cast<std::size_t>(code->width * code->width));
    for (int i = 0; i < code->width * code->width; ++i)
        matrix.modules[static_cast<std::size_t>(i)] = code->data[i] & 1;
    QRcode_free(code);
    return matrix;
}

SignInQrCode::SignInQrCode(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void SignInQrCode::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    matrix_ = encodeQr(text);
    emit textChanged();
    update();
}

void SignInQrCode::setForeground(const QColor& c)
{
    foreground_ = c;
    emit coloursChanged();
    update();
}

void SignInQrCode::setBackground(const QColor& c)
{
    background_ = c;
    emit coloursChanged();
    update();
}

void SignInQrCode::paint(QPainter* painter)
{
    const qreal side = std::min(width(), height());
    painter->fillRect(QRectF(0, 0, side, side), background_);
    if (matrix_.size == 0)
        return;
    const qreal module = side / matrix_.size;
    for (int y = 0; y < matrix_.size; ++y)
        for (int x = 0; x < matrix_.size; ++x)
            if (matrix_.at(x, y))
                painter->fillRect(QRectF(x * module, y * module, module, module), foreground_);
}

} // namespace orvane
