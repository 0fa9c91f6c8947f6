#pragma once
// WindowManager: the window operations the shell needs (state, frame, showing, closing) and the
// window's events, behind an interface so that the geometry and Back logic run against a fake in
// tests. QuickWindowManager is the real one over the application's QWindow.
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <vector>

class QWindow;

namespace orvane {

class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual bool isMaximized() const = 0;
    virtual void maximize() = 0;
    virtual QRectF frame() const = 0;
    virtual void setSize(const QSizeF& size) = 0;
    virtual void setPosition(const QPointF& topLeft) = 0;
    virtual void center() = 0;
    virtual void setMinimumSize(const QSizeF& size) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    // Asks the window to close: with close interception on, this arrives as closeRequested.
    virtual void close() = 0;
    virtual void destroy() = 0;
    virtual void setPreventClose(bool prevent) = 0;
    // The visible rectangle of each display, in the order the system lists them.
    virtual std::vector<QRectF> workAreas() const = 0;

signals:
    // "move", "resize", "maximize", "unmaximize", "enter-full-screen", "leave-full-screen",
    // "focus", "blur".
    void windowEvent(const QString& name);
    void closeRequested();
};

class QuickWindowManager : public WindowManager {
    Q_OBJECT
public:
    explicit QuickWindowManager(QWindow* window, QObject* parent = nullptr);

    bool isFullScreen() const override;
    void setFullScreen(bool fullScreen) override;
    bool isMaximized() const override;
    void maximize() override;
    QRectF frame() const override;
    void setSize(const QSizeF& size) override;
    void setPosition(const QPointF& topLeft) override;
    void center() override;
    void setMinimumSize(const QSizeF& size) override;
    void show() override;
    void focus() override;
    void hide() override;
    void close() override;
    void destroy() override;
    void setPreventClose(bool prevent) override { preventClose_ = prevent; }
    std::vector<QRectF> workAreas() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> window_;
    bool preventClose_ = false;
    bool closing_ = false;
    Qt::WindowStates lastState_;
};

} // namespace orvane
