#include "now_playing_state.h"

#include "app/data/models/aggregated_item.h"

namespace orvane {

const AggregatedItem* currentQueueItem(const std::vector<const AggregatedItem*>& queue, int index)
{
    if (index < 0 || index >= static_cast<int>(queue.size()))
        return nullptr;
    return queue[static_cast<std::size_t>(index)];
}

QString musicArtistText(const AggregatedItem& item)
{
    const QStringList names = item.artists();
    if (!names.isEmpty())
        return names.join(QStringLiteral(", "));
    return item.albumArtist().value_or(QString());
}

QString musicBarTitle(const AggregatedItem& item)
{
    const QString artists = musicArtistText(item);
    return artists.isEmpty() ? item.name() : item.name() + QStringLiteral(" - ") + artists;
}

NowPlayingState::NowPlayingState(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) { refresh(); }

void NowPlayingState::refresh()
{
    const std::vector<const AggregatedItem*> queue = hooks_.queue ? hooks_.queue() : std::vector<const AggregatedItem*>{};
    const AggregatedItem* item = currentQueueItem(queue, hooks_.currentIndex());
    shown_ = item && item->isAudioLike();
    name_ = shown_ ? item->name() : QString();
    artists_ = shown_ ? musicArtistText(*item) : QString();
    barTitle_ = shown_ ? musicBarTitle(*item) : QString();
    artUrl_ = shown_ && hooks_.artUrl ? hooks_.artUrl(*item).value_or(QString()) : QString();
    playing_ = hooks_.playing();
    emit changed();
}

void NowPlayingState::previous()
{
    if (hooks_.previous)
        hooks_.previous();
}

void NowPlayingState::playPause()
{
    const auto& action = hooks_.playing() ? hooks_.pause : hooks_.resume;
    if (action)
        action();
}

void NowPlayingState::next()
{
    if (hooks_.next)
        hooks_.next();
}

void NowPlayingState::stop()
{
    if (hooks_.stop)
        hooks_.stop(true);
}

void NowPlayingState::openPlayer()
{
    if (hooks_.openAudioPlayer)
        hooks_.openAudioPlayer();
}

} // namespace orvane
