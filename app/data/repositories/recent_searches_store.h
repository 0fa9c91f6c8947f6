#pragma once
// RecentSearchesStore: the texts the user searched for, most recent first, at most 12, each
// trimmed and non-empty, no two equal without regard to case; kept in the preference store.
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvane {

class PreferenceStore;

class RecentSearchesStore {
public:
    static constexpr int kMaxEntries = 12;
    static const QString kKey; // "recent_searches_v1"

    explicit RecentSearchesStore(std::shared_ptr<PreferenceStore> store);

    QStringList recent() const;
    // Puts the trimmed text first (a blank text changes nothing) and stores the list.
    QCoro::Task<void> add(QString text);

private:
    std::shared_ptr<PreferenceStore> store_;
};

} // namespace orvane
