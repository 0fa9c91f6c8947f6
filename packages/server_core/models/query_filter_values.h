#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

struct NamedFilterValue {
    QString name;
    QString value;
    bool operator==(const NamedFilterValue&) const = default;
};

// The filter values of a library.
struct QueryFilterValues {
    QStringList genres;
    QStringList officialRatings;
    QStringList tags;
    std::vector<int> years;
    std::vector<NamedFilterValue> audioLanguages;
    std::vector<NamedFilterValue> subtitleLanguages;

    static QueryFilterValues empty() { return {}; }
    // The /Items/Filters answer. Throws ResponseTypeError on a list of the wrong kind.
    static QueryFilterValues fromLegacyJson(const Json& json);
    // The /Items/Filters2 answer.
    static QueryFilterValues fromJson(const Json& json);
    // Each field: this record's list when not empty, else the other's.
    QueryFilterValues mergedWith(const QueryFilterValues& other) const;
    bool operator==(const QueryFilterValues&) const = default;
};

} // namespace orvane
