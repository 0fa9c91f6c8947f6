#pragma once
// HomeRowPrefetch: warms the artwork of cards about to scroll into view. Requests are collected
// and, after a 250 ms pause in scrolling, handed to the fetcher at low priority; an address is
// fetched once (the remembered set is cleared when it grows past 800 entries).
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include <orvane_core/clock.h>

namespace orvane {

class HomeRowPrefetch : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDebounce{250};
    static constexpr int kMaxRemembered = 800;
    using Fetcher = std::function<void(const QString& url, int decodeWidth)>;

    // Without a fetcher the artwork provider's precache is used.
    explicit HomeRowPrefetch(Clock& clock, Fetcher fetcher = {}, QObject* parent = nullptr);

    void request(const QStringList& urls, int decodeWidth);
    int pendingCount() const { return pending_.size(); }

private:
    void flush();

    Clock& clock_;
    Fetcher fetcher_;
    QStringList pending_;
    QList<int> widths_;
    QSet<QString> done_;
    ScopedTimer debounce_;
};

} // namespace orvane
