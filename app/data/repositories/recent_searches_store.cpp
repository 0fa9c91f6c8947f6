#include "app/data/repositories/recent_searches_store.h"

#include "jellyfin_preference/store/preference_store.h"

#include <QSet>

namespace orvane {

const QString RecentSearchesStore::kKey = QStringLiteral("recent_searches_v1");

RecentSearchesStore::RecentSearchesStore(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

QStringList RecentSearchesStore::recent() const
{
    QStringList out;
    QSet<QString> seen;
    std::optional<QStringList> stored;
    try {
        stored = store_->getStringList(kKey);
    } catch (...) {
        return out; // a value of another kind counts as no list
    }
    if (!stored)
        return out;
    for (const QString& entry : *stored) {
        const QString text = entry.trimmed();
        if (text.isEmpty() || seen.contains(text.toLower()))
            continue;
        seen.insert(text.toLower());
        out.push_back(text);
        if (out.size() >= kMaxEntries)
            break;
    }
    return out;
}

QCoro::Task<void> RecentSearchesStore::add(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        co_return;
    QStringList list{text};
    QSet<QString> seen{text.toLower()};
    for (const QString& entry : recent()) {
        if (list.size() >= kMaxEntries)
            break;
        if (seen.contains(entry.toLower()))
            continue;
        seen.insert(entry.toLower());
        list.push_back(entry);
    }
    store_->setStringList(kKey, list);
    co_await store_->flushPendingWrites();
}

} // namespace orvane
