#pragma once
// The parental rating scale and the user's parental filter.
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "orvane_net/json_fields.h"

namespace orvane {

constexpr int kSeverityUnrated = 999;
constexpr int kSeverityUnrecognised = 500;

// Severity of a free-text rating: a small integer that grows with strictness; 999 for
// unrated texts, 500 for texts without a known class or an age to read.
int parentalRatingSeverity(const QString& rating);
inline bool isKnownSeverity(int severity)
{
    return severity != kSeverityUnrated && severity != kSeverityUnrecognised;
}

class ParentalFilter {
public:
    static ParentalFilter fromCsv(const QString& csv);
    static ParentalFilter fromRatings(const QStringList& ratings);
    static const ParentalFilter& empty();

    const QSet<QString>& blockedRatings() const { return blocked_; }
    std::optional<int> severityCap() const { return cap_; }

    bool isBlockedRating(const std::optional<QString>& rating) const;
    bool isBlockedRaw(const Json& item) const;

    bool operator==(const ParentalFilter& other) const;
    size_t hash() const;

private:
    QSet<QString> blocked_;
    std::optional<int> cap_;
};

// Whether a recommended item is rated more strictly than the item it is recommended for.
bool exceedsRatingCap(const std::optional<QString>& candidate, const std::optional<QString>& cap);

} // namespace orvane
