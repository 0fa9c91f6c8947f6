#pragma once
// SignInQrCode: a QR code of a text (a sign-in approval address), drawn dark on a light quiet
// zone so that a phone camera reads it. Encoded with libqrencode.
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace orvane {

// The modules of the code (true: dark), row by row, and its side; empty for an empty text.
struct QrMatrix {
    int size = 0;
    std::vector<bool> modules;
    bool at(int x, int y) const { return modules[std::size_t(y * size + x)]; }
};
QrMatrix encodeQr(const QString& text);

class SignInQrCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit SignInQrCode(QQuickItem* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    void paint(QPainter* painter) override;

signals:
    void textChanged();

private:
    QString text_;
    QrMatrix matrix_;
};

} // namespace orvane
