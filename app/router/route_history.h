#pragma once
// The history of router locations behind the mouse's forward button: newest last, at most 200
// entries, with the index of the current one. A pop that returns to the previous entry moves the
// index back, so that a later forward press replays the location that was left.
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class RouteHistory {
public:
    static constexpr int kLimit = 200;

    // Records the router's current location (query included).
    void record(const QString& location);
    // Moves one entry forward and returns the location to go to, or none at the newest entry.
    std::optional<QString> forward();
    bool canGoForward() const { return index_ >= 0 && index_ < entries_.size() - 1; }
    bool hasPending() const { return pending_.has_value(); }

    const QStringList& entries() const { return entries_; }
    int index() const { return index_; }

private:
    QStringList entries_;
    int index_ = -1;
    std::optional<QString> pending_;
};

} // namespace orvane
