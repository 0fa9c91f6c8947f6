#pragma once
// ChromeDataFeed: the live data the toolbar and the sidebar share: the library views of the
// active server (reloaded 300 ms after the last preference or view change, replaced only when
// the ids differ), the clock text (every 30 s and on each preference change), and the signed-in
// user's name and image address. Each chrome state owns one.
#include "chrome_model.h"

#include <orvane_core/clock.h>

#include <QObject>
#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class MediaServerClient;
class UserRepository;
class UserViewsRepository;

class ChromeDataFeed : public QObject {
    Q_OBJECT
public:
    struct Sources {
        UserViewsRepository* views = nullptr;
        UserRepository* users = nullptr;
        std::function<std::shared_ptr<MediaServerClient>()> client; // the active client, or null
        std::function<ChromeSettings()> settings = [] { return ChromeSettings{}; };
        Clock* clock = nullptr;
    };
    explicit ChromeDataFeed(Sources sources, QObject* parent = nullptr);
    ~ChromeDataFeed() override;

    const std::vector<AggregatedLibrary>& libraries() const { return libraries_; }
    QString currentTime() const { return currentTime_; }
    std::optional<QString> userImageUrl() const { return userImageUrl_; }
    QString userName() const;
    // "?" without a user or name, else the first character in upper case.
    QString avatarLetter() const;
    ChromeSettings settings() const { return sources_.settings(); }
    int loads() const { return loads_; }
    // Loads that have ended (replaced the list, kept it, or failed).
    int loadsEnded() const { return loadsEnded_; }

    // A preference changed: the clock at once, the libraries 300 ms after the last change.
    void preferencesChanged();
    void scheduleLibrariesReload();
    QCoro::Task<void> loadLibraries();
    void updateClock();
    void loadUserImage();

signals:
    void librariesChanged();
    void currentTimeChanged();
    void userChanged();

private:
    Sources sources_;
    Clock& clock_;
    std::vector<AggregatedLibrary> libraries_;
    QString currentTime_;
    std::optional<QString> userImageUrl_;
    ScopedTimer clockTimer_;
    ScopedTimer reloadTimer_;
    int loads_ = 0;
    int loadsEnded_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane
