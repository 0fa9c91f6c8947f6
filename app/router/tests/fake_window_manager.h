#pragma once
// A window manager that records the calls made to it and answers from its fields.
#include "app/router/window_manager.h"

#include <QStringList>

namespace orvane::testing {

class FakeWindowManager : public WindowManager {
public:
    bool fullScreen = false;
    bool maximized = false;
    QRectF rect{0, 0, 1280, 720};
    std::vector<QRectF> areas{QRectF(0, 25, 1440, 875)};
    bool preventClose = false;
    QStringList calls;

    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool value) override { calls << QStringLiteral("setFullScreen %1").arg(value); fullScreen = value; }
    bool isMaximized() const override { return maximized; }
    void maximize() override { calls << QStringLiteral("maximize"); maximized = true; }
    QRectF frame() const override { return rect; }
    void setSize(const QSizeF& size) override
    {
        calls << QStringLiteral("setSize %1x%2").arg(size.width()).arg(size.height());
        rect.setSize(size);
    }
    void setPosition(const QPointF& p) override
    {
        calls << QStringLiteral("setPosition %1,%2").arg(p.x()).arg(p.y());
        rect.moveTopLeft(p);
    }
    void center() override { calls << QStringLiteral("center"); }
    void setMinimumSize(const QSizeF& size) override
    {
        calls << QStringLiteral("setMinimumSize %1x%2").arg(size.width()).arg(size.height());
    }
    void show() override { calls << QStringLiteral("show"); }
    void focus() override { calls << QStringLiteral("focus"); }
    void hide() override { calls << QStringLiteral("hide"); }
    void close() override
    {
        calls << QStringLiteral("close");
        if (preventClose)
            emit closeRequested();
    }
    void destroy() override { calls << QStringLiteral("destroy"); }
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    std::vector<QRectF> workAreas() const override { return areas; }
};

} // namespace orvane::testing
