#include "window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace orvane {

QuickWindowManager::QuickWindowManager(QWindow* window, QObject* parent)
    : WindowManager(parent), window_(window), lastState_(window ? window->windowStates() : Qt::WindowNoState)
{
    if (window_) {
        window_->installEventFilter(this);
        connect(window_, &QWindow::windowStateChanged, this, [this](Qt::WindowState) {
            const Qt::WindowStates states = window_->windowStates();
            const bool wasMax = lastState_.testFlag(Qt::WindowMaximized);
            const bool wasFull = lastState_.testFlag(Qt::WindowFullScreen);
            lastState_ = states;
            if (!wasMax && states.testFlag(Qt::WindowMaximized))
                emit windowEvent(QStringLiteral("maximize"));
            if (wasMax && !states.testFlag(Qt::WindowMaximized))
                emit windowEvent(QStringLiteral("unmaximize"));
            if (!wasFull && states.testFlag(Qt::WindowFullScreen))
                emit windowEvent(QStringLiteral("enter-full-screen"));
            if (wasFull && !states.testFlag(Qt::WindowFullScreen))
                emit windowEvent(QStringLiteral("leave-full-screen"));
        });
        connect(window_, &QWindow::activeChanged, this, [this] {
            emit windowEvent(window_->isActive() ? QStringLiteral("focus") : QStringLiteral("blur"));
        });
    }
}

bool QuickWindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move:
            emit windowEvent(QStringLiteral("move"));
            break;
        case QEvent::Resize:
            emit windowEvent(QStringLiteral("resize"));
            break;
        case QEvent::Close:
            if (preventClose_ && !closing_) {
                event->ignore();
                emit closeRequested();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return WindowManager::eventFilter(watched, event);
}

bool QuickWindowManager::isFullScreen() const { return window_ && window_->windowStates().testFlag(Qt::WindowFullScreen); }

void QuickWindowManager::setFullScreen(bool fullScreen)
{
    if (!window_)
        return;
    if (fullScreen)
        window_->showFullScreen();
    else
        window_->showNormal();
}

bool QuickWindowManager::isMaximized() const { return window_ && window_->windowStates().testFlag(Qt::WindowMaximized); }
void QuickWindowManager::maximize()
{
    if (window_)
        window_->showMaximized();
}

QRectF QuickWindowManager::frame() const
{
    // The position is the window's outer top-left corner (decorations included); the size is the
    // content's.
    return window_ ? QRectF(QPointF(window_->framePosition()), QSizeF(window_->size())) : QRectF();
}

void QuickWindowManager::setSize(const QSizeF& size)
{
    if (window_)
        window_->resize(size.toSize());
}

void QuickWindowManager::setPosition(const QPointF& topLeft)
{
    if (window_)
        window_->setFramePosition(topLeft.toPoint());
}

void QuickWindowManager::center()
{
    if (!window_)
        return;
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window_->setFramePosition(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
}

void QuickWindowManager::setMinimumSize(const QSizeF& size)
{
    if (window_)
        window_->setMinimumSize(size.toSize());
}

void QuickWindowManager::show()
{
    if (window_)
        window_->show();
}

void QuickWindowManager::focus()
{
    if (window_)
        window_->requestActivate();
}

void QuickWindowManager::hide()
{
    if (window_)
        window_->hide();
}

void QuickWindowManager::close()
{
    if (window_)
        window_->close();
}

void QuickWindowManager::destroy()
{
    if (!window_)
        return;
    closing_ = true;
    window_->close();
}

std::vector<QRectF> QuickWindowManager::workAreas() const
{
    std::vector<QRectF> areas;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect visible = screen->availableGeometry();
        areas.push_back(visible.isValid() ? QRectF(visible) : QRectF(QPointF(0, 0), screen->size()));
    }
    return areas;
}

} // namespace orvane
