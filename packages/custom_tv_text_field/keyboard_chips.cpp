#include "keyboard_chips.h"

#include <QSet>

namespace orvane {
namespace {

KeyboardChip plainChip(const char* text)
{
    const QString value = QString::fromUtf8(text);
    return KeyboardChip{value, value, false, false};
}

} // namespace

QList<KeyboardChip> recentKeyboardChips(const QStringList& recentEntries, const QString& text, bool replaceOnTap,
                                        bool submitOnTap)
{
    const QString query = text.trimmed().toLower();
    QList<KeyboardChip> chips;
    QSet<QString> taken;
    for (const QString& raw : recentEntries) {
        if (chips.size() >= kMaxKeyboardChips)
            break;
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        const QString lower = entry.toLower();
        if (lower == query)
            continue;
        if (!query.isEmpty() && !lower.contains(query))
            continue;
        if (taken.contains(lower))
            continue;
        taken.insert(lower);
        chips << KeyboardChip{entry, entry, submitOnTap, replaceOnTap};
    }
    return chips;
}

QStringList filterSearchEntries(const QStringList& entries, const QString& query)
{
    const QString q = query.trimmed();
    QStringList out;
    QSet<QString> taken;
    for (const QString& raw : entries) {
        if (out.size() >= kMaxKeyboardChips)
            break;
        const QString entry = raw.trimmed();
        if (entry.isEmpty() || entry.compare(q, Qt::CaseInsensitive) == 0)
            continue;
        const QString lower = entry.toLower();
        if (taken.contains(lower))
            continue;
        taken.insert(lower);
        out << entry;
    }
    return out;
}

QList<KeyboardChip> contextKeyboardChips(InputPurpose purpose, const QString& text,
                                         const QStringList& searchSuggestions, const QStringList& recentEntries)
{
    switch (purpose) {
    case InputPurpose::search: {
        const QString q = text.trimmed();
        QList<KeyboardChip> chips;
        for (const QString& entry : filterSearchEntries(q.isEmpty() ? recentEntries : searchSuggestions, q))
            chips << KeyboardChip{entry, entry, true, false};
        return chips;
    }
    case InputPurpose::url: {
        QList<KeyboardChip> chips = recentKeyboardChips(recentEntries, text, true, false);
        for (const char* fixed : {"https://", "http://", "www.", "jellyfin", ".com", ".org", ".net", ":8096", "/"})
            chips << plainChip(fixed);
        return chips;
    }
    case InputPurpose::email: {
        QList<KeyboardChip> chips;
        for (const char* fixed : {"@gmail.com", "@outlook.com", "@yahoo.com", "@icloud.com", ".com", "."})
            chips << plainChip(fixed);
        return chips;
    }
    case InputPurpose::username:
        return recentKeyboardChips(recentEntries, text, false, true);
    case InputPurpose::text:
    case InputPurpose::password:
    case InputPurpose::numeric:
        break;
    }
    return {};
}

} // namespace orvane
