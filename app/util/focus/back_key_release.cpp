#include "back_key_release.h"

#include "dpad_keys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <memory>

namespace orvane {
namespace {

QSet<int>& pressed()
{
    static QSet<int> keys;
    return keys;
}

// Waits for the first back key-up, runs the action and takes the event.
class BackKeyUpWaiter : public QObject {
public:
    explicit BackKeyUpWaiter(std::function<void()> action) : action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyRelease || !watched->isWindowType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() || !dpad::isBackKey(key->key()))
            return false;
        qApp->removeEventFilter(this);
        auto action = std::move(action_);
        deleteLater();
        if (action)
            action();
        return true;
    }

private:
    std::function<void()> action_;
};

} // namespace

PressedKeys* PressedKeys::install()
{
    static PressedKeys* filter = [] {
        auto* f = new PressedKeys();
        f->setParent(qApp);
        qApp->installEventFilter(f);
        return f;
    }();
    return filter;
}

const QSet<int>& PressedKeys::keys() { return pressed(); }

bool PressedKeys::anyBackKeyDown()
{
    for (int key : pressed()) {
        if (dpad::isBackKey(key))
            return true;
    }
    return false;
}

bool PressedKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWindowType())
        return false;
    if (event->type() == QEvent::KeyPress)
        pressed().insert(static_cast<QKeyEvent*>(event)->key());
    else if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        pressed().remove(static_cast<QKeyEvent*>(event)->key());
    return false;
}

std::function<void()> runAfterBackKeyUp(std::function<void()> action)
{
    if (!PressedKeys::anyBackKeyDown()) {
        if (action)
            action();
        return [] {};
    }
    QPointer<BackKeyUpWaiter> waiter = new BackKeyUpWaiter(std::move(action));
    qApp->installEventFilter(waiter);
    return [waiter] {
        if (waiter) {
            qApp->removeEventFilter(waiter);
            waiter->deleteLater();
        }
    };
}

} // namespace orvane
