#pragma once
// BackgroundService: which full-screen backdrop is shown behind the screens. Screens hand it the
// item in focus (or an image address); it works out the item's backdrop addresses, publishes the
// current one and rotates through several every 30 seconds on the injected clock, and tells the
// drawing side which blur context applies.
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <orvane_core/clock.h>

#include "app/data/models/aggregated_item.h"

namespace orvane {

class MediaServerClient;

enum class BlurContext { browsing, details };

class BackgroundService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1920;
    static constexpr std::chrono::seconds kRotation{30};

    struct Hooks {
        // The client of the item's server, else the active client.
        std::function<std::shared_ptr<MediaServerClient>(const QString& serverId)> clientFor;
        // True when the network or the server cannot be reached.
        std::function<bool()> isOffline;
        // Drops the decoded images of an address from the image cache.
        std::function<void(const QString&)> evict;
        // The TMDB image service address (before "/t/p/w1280").
        QString tmdbImageBaseUrl = QStringLiteral("https://image.tmdb.org");
    };

    BackgroundService(Clock& clock, Hooks hooks, QObject* parent = nullptr);
    ~BackgroundService() override;

    void setBackground(const std::optional<AggregatedItem>& item, BlurContext context = BlurContext::details);
    void setBackgroundUrl(const QString& address, BlurContext context = BlurContext::browsing);
    void clearBackgrounds();

    const std::optional<QString>& current() const { return current_; }
    const QStringList& addresses() const { return addresses_; }
    // The backdrop addresses of an item, by the first rule that yields any.
    QStringList addressesFor(const AggregatedItem& item) const;

signals:
    // none: no backdrop is shown.
    void backgroundChanged(std::optional<QString> address);
    void blurContextChanged(orvane::BlurContext context);

private:
    void load(QStringList addresses);
    void update();

    Clock& clock_;
    Hooks hooks_;
    QStringList addresses_;
    int index_ = 0;
    TimerHandle rotation_;
    std::optional<QString> current_;
};

} // namespace orvane
