#pragma once
// KeyboardLayouts: the fixed key tables of the on-screen keyboard (letters per arrangement,
// shifted letters, symbols, the docked layouts, the number pad), the alternate characters
// offered when a key is held, and the choice of the layout shown at a given moment.
//
// A layout is a list of rows of key tokens. A token that is not a function token ("SHIFT",
// "BACKSPACE", "SPACE", ...) is text inserted as it stands. A key covering several cells repeats
// its token (the docked space bar, the docked delete and done keys).
#include "keyboard_types.h"

#include <QLocale>
#include <QStringList>

#include <optional>

namespace orvane {

using KeyLayout = QList<QStringList>;

struct LayoutChoice {
    InputPurpose purpose = InputPurpose::text;
    TvKeyboardStyle style = TvKeyboardStyle::classic;
    KeyboardType activeType = KeyboardType::alphabetic;
    bool shift = false;
    KeyboardLayoutVariant variant = KeyboardLayoutVariant::qwerty;
};

class KeyboardLayouts {
public:
    static KeyboardLayoutVariant variantForLocale(const std::optional<QLocale>& locale);
    // The language code alone ("fr", "de", ...): the same rule for callers that hold no QLocale.
    static KeyboardLayoutVariant variantForLanguage(const QString& languageCode);

    static const KeyLayout& lowerFor(KeyboardLayoutVariant variant);
    // Cached: the same list is handed out for the same arguments.
    static const KeyLayout& upperFor(KeyboardLayoutVariant variant);
    static const KeyLayout& dockedFor(KeyboardLayoutVariant variant, bool shift);
    static const KeyLayout& symbols();
    static const KeyLayout& dockedSymbols();
    static const KeyLayout& numberPad();

    // The layout shown now, first match wins: number pad for a numeric purpose; docked layouts
    // for the docked style; symbols for the numeric type; shifted letters; lower-case letters.
    static const KeyLayout& current(const LayoutChoice& choice);

    // Alternate characters of a key, its own character first; empty when it has none.
    static const QStringList& alternatesFor(const QString& token);
    static bool hasAlternates(const QString& token);
    static QString shiftKey(const QString& token);
    static bool isFunctionToken(const QString& token);
    // The function keys drawn with the function-key fill ("DONE" and the docked rail excluded).
    static bool isFunctionKeyLook(const QString& token);

    // Column the selection returns to: 1 past the docked mode rail, else 0.
    static int homeColumn(TvKeyboardStyle style, InputPurpose purpose);
};

} // namespace orvane
