#pragma once
// MessageTable: the texts of one catalogue locale as loaded from its data file. A plain key holds
// its text; a message holds its argument kinds and a sequence of literal pieces, argument
// references and plural choices.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace orvane {

struct MessageSegment {
    enum class Kind { Literal, Argument, Plural };
    Kind kind = Kind::Literal;
    QString text;     // Literal
    int argument = 0; // Argument and Plural: 1-based argument number
    // Plural: the forms by CLDR category name ("zero", "one", "other", ...).
    std::vector<std::pair<QString, std::vector<MessageSegment>>> forms;
};

struct MessageEntry {
    bool isMessage = false;
    QString text;                          // plain keys
    QString argumentKinds;                 // messages: one letter per argument, i(nteger), t(ext), v(alue)
    std::vector<MessageSegment> segments;  // messages
    bool hasPlural() const;
};

class MessageTable {
public:
    // Parses a data file: one JSON object mapping each key to a text or to
    // {"a": argument kinds, "t": [segments]}, a segment being a string, an argument number or
    // {"plural": argument number, "<category>": [segments], ...}. Names starting with "@" are
    // notes about the data, not keys. Throws std::runtime_error on malformed data.
    static MessageTable fromJson(const QByteArray& json, QString localeName = {});

    // The locale the texts are written in; their plural forms follow its rules.
    const QString& localeName() const { return localeName_; }

    const MessageEntry* find(QStringView key) const;
    const QHash<QString, MessageEntry>& entries() const { return entries_; }
    // Keys whose text was worded from the key's name and the screen that shows it rather than
    // taken from an agreed English text (the file's "@derived" list), for review.
    const QStringList& derivedKeys() const { return derivedKeys_; }

private:
    QString localeName_;
    QHash<QString, MessageEntry> entries_;
    QStringList derivedKeys_;
};

// The tables bundled with the application, by locale name ("en", "en_GB"); loaded once on first
// use. Null when no data exists for that name.
const MessageTable* bundledMessageTable(const QString& localeName);

} // namespace orvane
