#pragma once
// The chips above the on-screen keyboard's keys: ready-made text chosen by the field's purpose
// (search suggestions, recent entries, address fragments, e-mail endings).
#include "keyboard_types.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

struct KeyboardChip {
    QString label;
    QString value;
    bool submitOnTap = false;  // replace the text, then close with submit
    bool replaceOnTap = false; // replace the text, keyboard stays open
    bool operator==(const KeyboardChip&) const = default;
};

// At most this many suggestion or recent-entry chips.
inline constexpr int kMaxKeyboardChips = 5;

// Recent entries matching the text (trimmed, case-insensitive substring), without the text
// itself and without case-insensitive duplicates, at most five.
QList<KeyboardChip> recentKeyboardChips(const QStringList& recentEntries, const QString& text,
                                        bool replaceOnTap = false, bool submitOnTap = false);

// Search entries: trimmed, not empty, not equal to the query, no case-insensitive duplicates,
// at most five.
QStringList filterSearchEntries(const QStringList& entries, const QString& query);

// The chips of the moment for a purpose.
QList<KeyboardChip> contextKeyboardChips(InputPurpose purpose, const QString& text,
                                         const QStringList& searchSuggestions, const QStringList& recentEntries);

} // namespace orvane
