#include "ready_text_fields.h"

#include "keyboard_strings.h"

#include <algorithm>

namespace orvane {
namespace {

// A plain alphabetic field for a purpose; the credential field turns into a password field later.
CustomTVTextFieldState::Config fieldConfig(InputPurpose purpose)
{
    CustomTVTextFieldState::Config config;
    config.keyboardType = KeyboardType::alphabetic;
    config.fieldType = TextFieldType::other;
    config.purpose = purpose;
    return config;
}

TvKeyboardStyle styleOf(int index)
{
    return static_cast<TvKeyboardStyle>(std::clamp(index, 0, 3));
}

bool isBackKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Back || key == Qt::Key_Backspace;
}

// The wider select set: Select, Enter, numpad Enter, Space.
bool isSelectKey(int key)
{
    return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace

CredentialFieldState::CredentialFieldState(QObject* parent) : QObject(parent), field_(fieldConfig(InputPurpose::username))
{
    field_.setOnSubmitted([this](const QString&) {
        if (enabled_ && submittable_)
            emit submitted();
    });
    field_.setOnKeyboardVisibilityChanged([this](bool visible) { emit keyboardVisibilityChanged(visible); });
}

void CredentialFieldState::setObscureText(bool obscure)
{
    if (obscure == obscure_)
        return;
    obscure_ = obscure;
    field_.setFieldKind(obscure ? TextFieldType::password : TextFieldType::other,
                        obscure ? InputPurpose::password : InputPurpose::username);
    emit changed();
}

void CredentialFieldState::setKeyboardStyle(int style)
{
    style_ = styleOf(style);
    field_.setKeyboardStyle(style_);
    emit changed();
}

int CredentialFieldState::handleKey(int kind, int key, bool hasPrevious, bool hasNext)
{
    if (kind == 2)
        return Ignored;
    if (isBackKey(key)) {
        if (kind != 0 || !field_.isKeyboardVisible())
            return Ignored;
        field_.closeKeyboard(true);
        return Consumed;
    }
    if (key == Qt::Key_Up && hasPrevious)
        return FocusPrevious;
    if (key == Qt::Key_Down && hasNext)
        return FocusNext;
    if (key == Qt::Key_Return || key == Qt::Key_Select) {
        if (enabled_)
            field_.openKeyboard();
        return Consumed;
    }
    return Ignored;
}

LocalSearchFieldState::LocalSearchFieldState(QObject* parent) : QObject(parent), field_(fieldConfig(InputPurpose::search))
{
    lastReported_ = field_.text();
    connect(&field_, &CustomTVTextFieldState::textChanged, this, [this] {
        if (field_.text() == lastReported_)
            return;
        lastReported_ = field_.text();
        emit queryChanged(lastReported_);
    });
}

void LocalSearchFieldState::setKeyboardStyle(int style)
{
    field_.setKeyboardStyle(styleOf(style));
    emit changed();
}

QString LocalSearchFieldState::defaultHint() const
{
    return keyboardStrings().searchThisLibrary;
}

QString LocalSearchFieldState::clearLabel() const
{
    return keyboardStrings().clear;
}

bool LocalSearchFieldState::handleKey(int kind, int key)
{
    if (kind == 2 || !isSelectKey(key))
        return false;
    field_.openKeyboard();
    return true;
}

} // namespace orvane
