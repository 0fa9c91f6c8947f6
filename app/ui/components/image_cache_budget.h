#pragma once
// Keeping the artwork caches on disk within their byte budgets: the image disk cache's folder
// is trimmed to 90 % of its budget, oldest files first, sparing files younger than 30 s; the
// game artwork folders of scopes no screen uses are removed, least recently used first, from
// above 150 MiB down to 135 MiB. Both sweeps run at most once at a time per cache, and at most
// once per 180 s when throttled.
#include <orvane_core/clock.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace orvane {

// The private cache root of the application: $XDG_CACHE_HOME/orvane (0700).
QString orvaneCacheRoot();
// The image disk cache's folder inside a cache root ("libCachedImageData").
QString imageCacheDirectoryIn(const QString& root);
inline const QString kImageCacheKey = QStringLiteral("libCachedImageData");

class CacheSweeps {
public:
    static constexpr std::chrono::seconds kThrottle{180};
    static constexpr std::chrono::seconds kYoungFileAge{30};
    static constexpr std::int64_t kGameArtworkBudget = 157286400;
    static constexpr std::int64_t kGameArtworkTarget = 141557760;
    static constexpr std::chrono::seconds kGameScopeCooling{30};
    static inline const QString kGameArtworkBudgetKey = QStringLiteral("orvane-game-artwork-budget");

    // Sweeps `root`'s image cache folder down to the budget. Never fails.
    static void enforceImageCacheBudget(const QString& root, std::int64_t budgetBytes, bool throttle,
                                        Clock& clock = defaultClock());
    // Removes game artwork folders of unprotected scopes. Never fails.
    static void enforceGameArtworkCacheBudget(const QString& root, bool throttle, Clock& clock = defaultClock());

    static bool isSweeping(const QString& key);
    static void reset(); // for tests: forgets the last sweeps and the scopes
};

// The folder name of a game artwork scope: "orvane-game-artwork-" and the scope's UTF-8 bytes
// in URL-safe Base64 without padding.
QString gameArtworkCacheKeyForScope(const QString& scope);
// A scope is protected while retained and for 30 s after its last release.
void retainGameArtworkCacheScope(const QString& root, const QString& scope, Clock& clock = defaultClock());
void releaseGameArtworkCacheScope(const QString& scope, Clock& clock = defaultClock());

// Empties the live cache of a game artwork key and answers true, or false when none exists.
using ClearLiveGameArtworkCache = std::function<bool(const QString& cacheKey)>;
void setClearLiveGameArtworkCache(ClearLiveGameArtworkCache clear);

// The cache keys whose folders were emptied or removed, in the order of removal.
QStringList evictInactiveGameArtworkCaches(const QString& root, const QSet<QString>& protectedKeys);

} // namespace orvane
