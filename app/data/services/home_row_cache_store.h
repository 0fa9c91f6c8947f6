#pragma once
// HomeRowCacheStore: keeps the last built home rows in one JSON file ("home_rows_cache.json")
// so the next start of the home screen can paint them before fresh data arrives.
//
// Writes and clears run one after another in call order on the store's own worker, where the
// envelope is encoded and written atomically (temporary file, flush to storage, rename); the
// folder is private (0700) and the file 0600. Reads decode on a worker. Neither ever reports a
// failure: a read gives none, a failed write leaves the previous file.
#include <QFuture>
#include <functional>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

#include "app/data/models/home_row.h"

namespace orvane {

class Clock;

class HomeRowCacheStore {
public:
    static constexpr std::int64_t kMaxAgeMs = 72LL * 60 * 60 * 1000; // 259,200,000

    // `directory` holds the file; by default $XDG_CACHE_HOME/orvane.
    explicit HomeRowCacheStore(QString directory = defaultDirectory(), Clock* clock = nullptr);
    ~HomeRowCacheStore();
    HomeRowCacheStore(const HomeRowCacheStore&) = delete;
    HomeRowCacheStore& operator=(const HomeRowCacheStore&) = delete;

    static QString defaultDirectory();
    QString filePath() const;

    // Queues the write of the cacheable rows (or the clearing of a fresh file of this key when
    // none is cacheable) behind earlier writes; the future finishes when it has run.
    QFuture<void> write(const QString& key, const std::vector<HomeRow>& rows);
    // The cached rows of `key`, or none.
    QCoro::Task<std::optional<std::vector<HomeRow>>> read(const QString& key);

    // The decoding step of read(), run on a worker: the rows of `key` in `bytes`, judged at
    // `nowMs` (milliseconds since the epoch).
    static std::optional<std::vector<HomeRow>> decode(const QByteArray& bytes, const QString& key,
                                                      std::int64_t nowMs);

private:
    std::int64_t nowMs() const;
    QFuture<void> enqueue(std::function<void()> operation);

    QString directory_;
    Clock* clock_;
    std::unique_ptr<QThreadPool> chain_; // one thread: file operations run in call order
    std::unique_ptr<QObject> receiver_; // lives on the store's thread; read results return to it
};

// Whether a row goes into the cache: not loading, not empty, not "on now".
bool isCacheableRow(const HomeRow& row);

} // namespace orvane
