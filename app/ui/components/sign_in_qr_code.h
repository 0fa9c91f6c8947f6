#pragma once
// A QR code for signing in with a phone: square modules in the foreground colour on the
// background colour, drawn at the item's size.
#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace orvane {

// The modules of `text` as a QR code (true: dark), `size` by `size`; empty when it cannot be
// encoded.
struct QrMatrix {
    int size = 0;
    std::vector<bool> modules;
    bool at(int x, int y) const { return modules[static_cast<std::size_t>(y * size + x)]; }
};
QrMatrix encodeQr(const QString& text);

class SignInQrCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor foreground READ foreground WRITE setForeground NOTIFY coloursChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY coloursChanged)
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)
public:
    explicit SignInQrCode(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor foreground() const { return foreground_; }
    void setForeground(const QColor& c);
    QColor background() const { return background_; }
    void setBackground(const QColor& c);
    int moduleCount() const { return matrix_.size; }

Q_SIGNALS:
    void textChanged();
    void coloursChanged();

private:
    QString text_;
    QColor foreground_ = Qt::black;
    QColor background_ = Qt::white;
    QrMatrix matrix_;
};

} // namespace orvane
