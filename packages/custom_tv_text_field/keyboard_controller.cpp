#include "keyboard_controller.h"

namespace orvane {

KeyboardController::KeyboardController(QObject* parent) : QObject(parent) {}

int KeyboardController::stepBefore() const
{
    if (cursor_ <= 1)
        return 1;
    if (text_.at(cursor_ - 1).isLowSurrogate() && text_.at(cursor_ - 2).isHighSurrogate())
        return 2;
    return 1;
}

int KeyboardController::stepAfter() const
{
    if (text_.size() - cursor_ < 2)
        return 1;
    if (text_.at(cursor_).isHighSurrogate() && text_.at(cursor_ + 1).isLowSurrogate())
        return 2;
    return 1;
}

void KeyboardController::commit()
{
    emit changed();
    if (onChanged)
        onChanged(text_);
}

void KeyboardController::insertText(const QString& inserted)
{
    if (inserted.isEmpty())
        return;
    text_.insert(cursor_, inserted);
    cursor_ += static_cast<int>(inserted.size());
    commit();
}

void KeyboardController::backspace()
{
    if (cursor_ <= 0)
        return;
    const int step = stepBefore();
    text_.remove(cursor_ - step, step);
    cursor_ -= step;
    commit();
}

void KeyboardController::moveCursor(int direction)
{
    const int before = cursor_;
    if (direction < 0) {
        if (cursor_ > 0)
            cursor_ -= stepBefore();
    } else if (cursor_ < text_.size()) {
        cursor_ += stepAfter();
    }
    if (cursor_ != before)
        emit changed();
}

void KeyboardController::setText(const QString& text)
{
    text_ = text;
    cursor_ = static_cast<int>(text_.size());
    commit();
}

void KeyboardController::clear()
{
    if (text_.isEmpty() && cursor_ == 0)
        return;
    text_.clear();
    cursor_ = 0;
    commit();
}

void KeyboardController::show()
{
    visible_ = true;
    emit changed();
}

void KeyboardController::hide(bool submit)
{
    visible_ = false;
    emit changed();
    if (onHide)
        onHide(submit);
}

void KeyboardController::setStyle(TvKeyboardStyle style)
{
    if (style == style_)
        return;
    style_ = style;
    emit changed();
}

void KeyboardController::requestSystemKeyboard()
{
    if (onRequestSystemKeyboard)
        onRequestSystemKeyboard();
}

} // namespace orvane
