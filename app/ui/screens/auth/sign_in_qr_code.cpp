#include "sign_in_qr_code.h"

#include <QPainter>

#include <qrencode.h>

namespace orvane {

QrMatrix encodeQr(const QString& text)
{
    QrMatrix matrix;
    if (text.isEmpty())
        return matrix;
    const QByteArray utf8 = text.toUtf8();
    QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.modules.resize(std::size_t(code->width * code->width));
    for (int i = 0; i < code->width * code->width; ++i)
        matrix.modules[std::size_t(i)] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return matrix;
}

SignInQrCode::SignInQrCode(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void SignInQrCode::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    matrix_ = encodeQr(text);
    emit textChanged();
    update();
}

void SignInQrCode::paint(QPainter* painter)
{
    const qreal side = std::min(width(), height());
    painter->fillRect(QRectF(0, 0, side, side), Qt::white);
    if (matrix_.size == 0)
        return;
    const int quiet = 2;
    const qreal cell = side / (matrix_.size + 2 * quiet);
    for (int y = 0; y < matrix_.size; ++y) {
        for (int x = 0; x < matrix_.size; ++x) {
            if (matrix_.at(x, y))
                painter->fillRect(QRectF((x + quiet) * cell, (y + quiet) * cell, cell + 0.5, cell + 0.5), Qt::black);
        }
    }
}

} // namespace orvane
