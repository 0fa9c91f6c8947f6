#include "focus_restorer.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace orvane {
namespace {
int gConsumedBackPresses = 0;

bool isEditableText(const QQuickItem* item)
{
    if (!item)
        return false;
    const bool textInput = item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
    return textInput && !item->property("readOnly").toBool();
}
} // namespace

int DialogBackPresses::consumed() { return gConsumedBackPresses; }
void DialogBackPresses::add() { ++gConsumedBackPresses; }
void DialogBackPresses::reset() { gConsumedBackPresses = 0; }

bool DialogBackPresses::takeOne()
{
    if (gConsumedBackPresses < 1)
        return false;
    --gConsumedBackPresses;
    return true;
}

QQuickItem* FocusRestorer::savedItem() const { return saved_; }

void FocusRestorer::capture(QQuickItem* context)
{
    QQuickItem* focused = context && context->window() ? context->window()->activeFocusItem() : nullptr;
    if (focused == saved_)
        return;
    saved_ = focused;
    emit savedItemChanged();
}

bool FocusRestorer::safeRestoreFocus(QQuickItem* item)
{
    if (!item || !item->window() || !item->isVisible() || !item->isEnabled())
        return false;
    item->forceActiveFocus(Qt::PopupFocusReason);
    return item->hasActiveFocus();
}

bool FocusRestorer::restore() { return safeRestoreFocus(saved_); }

int FocusRestorer::backAction(int key, bool autoRepeat, bool pressed, QQuickItem* context)
{
    const auto kind = keyKindOf(pressed, autoRepeat);
    if (!kind || !dpad::isBackKey(key))
        return PassOn;
    switch (*kind) {
    case KeyKind::up:
        return Swallow;
    case KeyKind::repeat:
        return PassOn;
    case KeyKind::down:
        break;
    }
    const QQuickItem* focused = context && context->window() ? context->window()->activeFocusItem() : nullptr;
    if (isEditableText(focused))
        return PassOn;
    DialogBackPresses::add();
    return Close;
}

} // namespace orvane
