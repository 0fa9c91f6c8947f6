#pragma once
// The small enumerations shared by the TV text field and its on-screen keyboard.
#include <QString>

namespace orvane {

// Letter arrangement of the on-screen keyboard, chosen from the locale.
enum class KeyboardLayoutVariant { qwerty, azerty, qwertz };

// Key set a text field asks the keyboard to start with.
enum class KeyboardType { alphabetic, numeric };

// Look of TV text input. Mirrors the application's keyboard-style preference member for member
// and in the same order (the picker's indices 0 to 3); the application converts by position.
enum class TvKeyboardStyle { native, classic, glass, docked };

// What a TV text field is for: chips, number pad, done label, kind of platform keyboard.
enum class InputPurpose { text, search, url, email, username, password, numeric };

// What a TV text field holds: validation and masking.
enum class TextFieldType { email, password, number, phone, other, username, url };

QString textForm(KeyboardLayoutVariant value);
QString textForm(KeyboardType value);
QString textForm(TvKeyboardStyle value);
QString textForm(InputPurpose value);
QString textForm(TextFieldType value);

} // namespace orvane
