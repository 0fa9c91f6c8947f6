#pragma once
// KeyboardStrings: the on-screen keyboard's texts. One process-wide record, English until the
// application replaces it with the texts of its message catalogue (fromLookup, by key).
#include <QString>
#include <QVariantMap>

#include <functional>

namespace orvane {

struct KeyboardStrings {
    QString space = QStringLiteral("space");
    QString deleteLabel = QStringLiteral("Delete");
    QString search = QStringLiteral("Search");
    QString done = QStringLiteral("Done");
    QString holdForAccents = QStringLiteral("hold for accents");
    QString close = QStringLiteral("close");
    QString styleNative = QStringLiteral("Native");
    QString styleClassic = QStringLiteral("Classic");
    QString styleGlass = QStringLiteral("Glass");
    QString styleDocked = QStringLiteral("Docked");
    QString searchThisLibrary = QStringLiteral("Search this library...");
    QString clear = QStringLiteral("Clear");

    // Texts looked up by their catalogue keys ("keyboardSpace", "delete", "search", "done",
    // "keyboardHoldForAccents", "keyboardClose", "keyboardStyleNative", ..., and the search
    // field's "searchThisLibrary" and "clear").
    static KeyboardStrings fromLookup(const std::function<QString(const QString& key)>& tr);
    QVariantMap toMap() const;

    bool operator==(const KeyboardStrings&) const = default;
};

// The process-wide record.
const KeyboardStrings& keyboardStrings();
void setKeyboardStrings(KeyboardStrings strings);

} // namespace orvane
