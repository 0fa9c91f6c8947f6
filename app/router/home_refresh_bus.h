#pragma once
// HomeRefreshBus: asks the home screen to reload its rows, now when it is listening or the next
// time it is shown. One bus for the whole process; its flags survive sign-out and server
// switches. refreshHomeRows reloads the home view model directly, with an optional follow-up
// reload for changes the server applies late.
#include <orvane_core/clock.h>

#include <QObject>

#include <algorithm>
#include <functional>
#include <utility>

namespace orvane {

class HomeRefreshBus : public QObject {
    Q_OBJECT
    Q_PROPERTY(int requests READ requests NOTIFY requested)
public:
    explicit HomeRefreshBus(QObject* parent = nullptr) : QObject(parent) {}

    static HomeRefreshBus& instance();

    int requests() const { return counter_; }
    void request(bool newMediaBar = false, bool newSectionsOnly = false);
    void requestAfterNavigation() { pending_ = true; }
    void requestNowOrAfterNavigation(bool newSectionsOnly = false);

    bool consumePending() { return std::exchange(pending_, false); }
    bool consumeNewMediaBar() { return std::exchange(newMediaBar_, false); }
    bool consumeNewSectionsOnly() { return std::exchange(newSectionsOnly_, false); }

    // Whether a home screen listens (the home screen registers while it is mounted).
    void addListener() { ++listeners_; }
    void removeListener() { listeners_ = std::max(0, listeners_ - 1); }
    bool hasListeners() const { return listeners_ > 0; }

signals:
    void requested(int counter);

private:
    int counter_ = 0;
    int listeners_ = 0;
    bool pending_ = false;
    bool newMediaBar_ = false;
    bool newSectionsOnly_ = false;
};

// Reloads the home rows now (when a home view model exists: `reloadHome` answers false without
// one) and, with `followUp`, once more 2.5 s after the last follow-up request.
class HomeRowsRefresher {
public:
    explicit HomeRowsRefresher(std::function<bool()> reloadHome, Clock& clock = defaultClock())
        : reloadHome_(std::move(reloadHome)), clock_(clock)
    {
    }
    void refreshHomeRows(bool followUp = false);

private:
    std::function<bool()> reloadHome_;
    Clock& clock_;
    ScopedTimer followUp_;
};

} // namespace orvane
