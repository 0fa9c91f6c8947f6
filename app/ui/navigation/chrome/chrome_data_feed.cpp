#include "app/data/repositories/user_views_repository.h"
#include "chrome_data_feed.h"

#include "app/auth/repositories/user_repository.h"
#include "app/util/time_format.h"
#include "server_core/api/media_server_client.h"

using namespace std::chrono_literals;

namespace orvane {

ChromeDataFeed::ChromeDataFeed(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), clock_(sources_.clock ? *sources_.clock : defaultClock())
{
    updateClock();
    clockTimer_ = clock_.scheduleRepeating(30s, this, [this] { updateClock(); });
    loadUserImage();
    if (sources_.users)
        connect(sources_.users, &UserRepository::currentUserChanged, this, &ChromeDataFeed::loadUserImage);
    if (sources_.views)
        connect(sources_.views, &UserViewsRepository::viewsInvalidated, this, &ChromeDataFeed::scheduleLibrariesReload);
    loadLibraries();
}

ChromeDataFeed::~ChromeDataFeed() { *alive_ = false; }

QString ChromeDataFeed::userName() const
{
    if (!sources_.users || !sources_.users->currentUser())
        return {};
    return sources_.users->currentUser()->name;
}

QString ChromeDataFeed::avatarLetter() const
{
    const QString name = userName();
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

void ChromeDataFeed::preferencesChanged()
{
    updateClock();
    scheduleLibrariesReload();
}

void ChromeDataFeed::scheduleLibrariesReload()
{
    reloadTimer_ = clock_.schedule(300ms, this, [this] { loadLibraries(); });
}

QCoro::Task<void> ChromeDataFeed::loadLibraries()
{
    auto alive = alive_;
    QPointer<UserViewsRepository> views = sources_.views;
    if (!views)
        co_return;
    ++loads_;
    try {
        std::vector<AggregatedLibrary> loaded = co_await views->getUserViews();
        if (!*alive)
            co_return;
        ++loadsEnded_;
        if (!librariesEqual(loaded, libraries_)) {
            libraries_ = std::move(loaded);
            emit librariesChanged();
        }
    } catch (...) {
        // A failed load keeps the list the chrome already shows.
        if (*alive)
            ++loadsEnded_;
    }
}

void ChromeDataFeed::updateClock()
{
    const QString text = formatClockTime(clock_.wallNow().toLocalTime(), sources_.settings().use24HourClock);
    if (text == currentTime_)
        return;
    currentTime_ = text;
    emit currentTimeChanged();
}

void ChromeDataFeed::loadUserImage()
{
    std::optional<QString> url;
    if (sources_.users && sources_.users->currentUser()) {
        if (auto client = sources_.client ? sources_.client() : nullptr)
            url = client->imageApi().getUserImageUrl(sources_.users->currentUser()->id);
    }
    userImageUrl_ = url;
    emit userChanged();
}

} // namespace orvane
