#include "app/data/repositories/user_views_repository.h"
#include "chrome_host_state.h"

namespace orvane {

ChromeHostState::ChromeHostState(ChromeHost host, ChromeIdiom idiom, ChromeDataFeed::Sources sources, ChromeHooks hooks,
                                 QObject* parent)
    : QObject(parent), host_(host), idiom_(idiom), hooks_(std::move(hooks)), settings_(sources.settings())
{
    feed_ = std::make_unique<ChromeDataFeed>(std::move(sources));
    connect(feed_.get(), &ChromeDataFeed::librariesChanged, this, &ChromeHostState::rebuild);
    connect(feed_.get(), &ChromeDataFeed::currentTimeChanged, this, &ChromeHostState::currentTimeChanged);
    connect(feed_.get(), &ChromeDataFeed::userChanged, this, &ChromeHostState::userChanged);
    rebuild();
}

void ChromeHostState::rebuild()
{
    entries_ = chromeEntries(host_, idiom_, settings_, feed_->libraries(), hooks_.navSlots());
    emit entriesChanged();
}

void ChromeHostState::refresh()
{
    settings_ = feed_->settings();
    feed_->preferencesChanged();
    rebuild();
}

QVariantList ChromeHostState::entriesVariant() const
{
    QVariantList out;
    for (const ChromeEntry& e : entries_)
        out.push_back(e.toVariant());
    return out;
}

QVariantList ChromeHostState::navLibrariesVariant() const
{
    QVariantList out;
    for (const AggregatedLibrary& l : navLibraries(settings_, feed_->libraries())) {
        out.push_back(QVariantMap{{QStringLiteral("id"), l.id},
                                  {QStringLiteral("name"), l.name},
                                  {QStringLiteral("icon"), libraryIconName(l)}});
    }
    return out;
}

void ChromeHostState::setCurrentPath(const QString& path)
{
    if (path == currentPath_)
        return;
    currentPath_ = path;
    emit currentPathChanged();
}

bool ChromeHostState::showClock() const
{
    return idiom_ != ChromeIdiom::phone &&
           (settings_.clockBehavior == ClockBehavior::always || settings_.clockBehavior == ClockBehavior::inMenus);
}

bool ChromeHostState::isActive(const QString& path) const
{
    if (host_ == ChromeHost::sidebar)
        return normalizedChromePath(currentPath_) == normalizedChromePath(path);
    return currentPath_ == path;
}

QString ChromeHostState::activate(const QString& key)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const ChromeEntry& e) { return e.key == key; });
    if (it == entries_.end())
        return {};
    const ChromeEntry entry = *it;
    switch (entry.action) {
    case ChromeAction::home:
        if (isActive(entry.path)) {
            if (hooks_.refreshHome)
                hooks_.refreshHome(true);
            return QStringLiteral("content");
        }
        if (hooks_.refreshHomeAfterNavigation)
            hooks_.refreshHomeAfterNavigation();
        emit navigatedAway();
        if (hooks_.go)
            hooks_.go(entry.path);
        return {};
    case ChromeAction::navigate:
        if (isActive(entry.path))
            return host_ == ChromeHost::sidebar ? QStringLiteral("content") : QString();
        emit navigatedAway();
        if (hooks_.navigateTopLevel)
            hooks_.navigateTopLevel(entry.path);
        return {};
    case ChromeAction::library:
        openLibrary(entry.libraryId);
        return {};
    case ChromeAction::libraries:
        return {}; // the dropdown or the group opens in QML
    case ChromeAction::shuffle: emit actionRequested(QStringLiteral("shuffle")); break;
    case ChromeAction::syncPlay: emit navigatedAway(); emit actionRequested(QStringLiteral("syncPlay")); break;
    case ChromeAction::downloads: emit actionRequested(QStringLiteral("downloads")); break;
    case ChromeAction::friends: emit actionRequested(QStringLiteral("friends")); break;
    case ChromeAction::serverMessages: emit actionRequested(QStringLiteral("serverMessages")); break;
    case ChromeAction::settings: emit actionRequested(QStringLiteral("settings")); break;
    }
    return {};
}

void ChromeHostState::openLibrary(const QString& libraryId)
{
    for (const AggregatedLibrary& l : feed_->libraries()) {
        if (l.id == libraryId) {
            emit navigatedAway();
            if (hooks_.navigateTopLevel)
                hooks_.navigateTopLevel(libraryLocation(l));
            return;
        }
    }
}

} // namespace orvane
