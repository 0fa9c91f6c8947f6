// Remote control: what the session repository does with the commands another client sends
// through the server's socket.
#include "app/auth/repositories/session_repository.h"

#include <server_core/api/media_server_client.h>
#include <server_core/client/media_server_client_factory.h>
#include <server_core/network/http_client.h>

#include <QPointer>

#include <cmath>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

bool isVolumeCommand(const QString& name)
{
    static const QStringList names = {QStringLiteral("setvolume"), QStringLiteral("volumeup"), QStringLiteral("volumedown"),
                                      QStringLiteral("mute"),      QStringLiteral("unmute"),   QStringLiteral("togglemute")};
    return names.contains(name);
}

std::optional<int> parseIndex(const QMap<QString, QString>& arguments)
{
    if (!arguments.contains(QStringLiteral("Index")))
        return std::nullopt;
    bool ok = false;
    const int index = arguments.value(QStringLiteral("Index")).trimmed().toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

bool isLiveTv(const Json& item)
{
    const QString type = jsonText(item, "Type").value_or(QString());
    return type == QLatin1String("TvChannel") || type == QLatin1String("LiveTvChannel") || type == QLatin1String("Program")
        || jsonField(item, "ChannelId") || jsonField(item, "TimerId");
}

bool isAudio(const Json& item)
{
    const QString type = jsonText(item, "Type").value_or(QString());
    return type == QLatin1String("Audio") || type == QLatin1String("MusicAlbum") || type == QLatin1String("AudioBook")
        || jsonText(item, "MediaType") == QStringLiteral("Audio");
}

bool isPlayerRoute(const QString& path)
{
    return path.startsWith(QLatin1String("/player/")) || path.startsWith(QLatin1String("/game-player/"))
        || path == QLatin1String("/live-tv/player");
}

struct SlotTurn {
    RequestSlots& chain;
    ~SlotTurn() { chain.release(); }
};

} // namespace

QCoro::Task<void> SessionRepository::handleRemoteMessage(ServerWebSocketMessage message)
{
    switch (message.type) {
    case ServerWebSocketMessage::Type::play:
        co_await handlePlay(std::move(message));
        break;
    case ServerWebSocketMessage::Type::playstate:
        co_await handlePlaystate(std::move(message));
        break;
    case ServerWebSocketMessage::Type::generalCommand:
        if (isVolumeCommand(message.name.toLower()))
            co_await queueVolumeCommand(std::move(message));
        else
            co_await handleGeneralCommand(std::move(message));
        break;
    case ServerWebSocketMessage::Type::serverEvent:
        break;
    }
}

QCoro::Task<void> SessionRepository::queueVolumeCommand(ServerWebSocketMessage message)
{
    const std::uint64_t generation = sessionGeneration_;
    std::shared_ptr<RequestSlots> chain = volumeChain_;
    co_await chain->acquire();
    SlotTurn turn{*chain};
    // A command queued under a session that has since been switched or ended is dropped.
    if (generation != sessionGeneration_)
        co_return;
    co_await handleGeneralCommand(std::move(message));
}

void SessionRepository::wakeScreen()
{
    if (deps_.remote)
        deps_.remote->wakeScreen();
}

QCoro::Task<void> SessionRepository::setVolume(double volume)
{
    RemoteControlHost* host = deps_.remote.get();
    const double v = std::clamp(volume, 0.0, 100.0);
    if (!host || !host->hasPlayerBackend())
        co_return;
    co_await host->setBackendVolume(v);
    host->reportVolumeState(v <= 0, v, true);
    if (host->volume() > 0)
        lastAudibleVolume_ = host->volume();
}

QCoro::Task<void> SessionRepository::setRepeat(RemoteRepeatMode wanted)
{
    RemoteControlHost* host = deps_.remote.get();
    for (int i = 0; i < 3 && host->repeatMode() != wanted; ++i)
        host->advanceRepeatMode();
    co_return;
}

QCoro::Task<void> SessionRepository::navigationKey(RemoteKey key)
{
    RemoteControlHost* host = deps_.remote.get();
    if (host->tapKey(key))
        co_return;
    if (key == RemoteKey::select)
        host->activateFocused();
    else if (key == RemoteKey::back)
        co_await host->popRoute();
}

QCoro::Task<void> SessionRepository::handleGeneralCommand(ServerWebSocketMessage message)
{
    RemoteControlHost* host = deps_.remote.get();
    if (!host)
        co_return;
    const QString name = message.name.toLower();
    const QMap<QString, QString>& args = message.arguments;
    if (name == QLatin1String("displaymessage")) {
        const QString text = args.value(QStringLiteral("Text")).trimmed();
        if (args.contains(QStringLiteral("Text")) && !text.isEmpty()) {
            const QString header = args.value(QStringLiteral("Header")).trimmed();
            host->showMessage(header.isEmpty() ? QStringLiteral("Remote message") : header, text);
        }
    } else if (name == QLatin1String("setvolume")) {
        bool ok = false;
        double v = args.value(QStringLiteral("Volume")).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            co_return;
        if (v > 0 && v < 1)
            v *= 100;
        co_await setVolume(v);
    } else if (name == QLatin1String("mute") || (name == QLatin1String("togglemute") && host->volume() > 0)) {
        if (host->volume() > 0) {
            lastAudibleVolume_ = host->volume();
            co_await setVolume(0);
        }
    } else if (name == QLatin1String("unmute") || name == QLatin1String("togglemute")) {
        if (host->volume() <= 0)
            co_await setVolume(lastAudibleVolume_);
    } else if (name == QLatin1String("volumeup")) {
        co_await setVolume(host->volume() + 10);
    } else if (name == QLatin1String("volumedown")) {
        co_await setVolume(host->volume() - 10);
    } else if (name == QLatin1String("togglefullscreen")) {
        host->toggleFullscreen();
    } else if (name == QLatin1String("moveup")) {
        co_await navigationKey(RemoteKey::up);
    } else if (name == QLatin1String("movedown")) {
        co_await navigationKey(RemoteKey::down);
    } else if (name == QLatin1String("moveleft")) {
        co_await navigationKey(RemoteKey::left);
    } else if (name == QLatin1String("moveright")) {
        co_await navigationKey(RemoteKey::right);
    } else if (name == QLatin1String("select")) {
        co_await navigationKey(RemoteKey::select);
    } else if (name == QLatin1String("back")) {
        ++navigationGeneration_;
        if (searchSession_ && searchSession_->waitingForScreen()) {
            searchSession_->close();
            searchSession_.reset();
        }
        co_await navigationKey(RemoteKey::back);
    } else if (name == QLatin1String("setaudiostreamindex")) {
        if (const auto index = parseIndex(args))
            co_await host->changeAudioTrack(*index);
    } else if (name == QLatin1String("setsubtitlestreamindex")) {
        if (const auto index = parseIndex(args)) {
            if (*index < 0)
                co_await host->disableSubtitles();
            else
                co_await host->changeSubtitleTrack(*index);
        }
    } else if (name == QLatin1String("setrepeatmode")) {
        if (!args.contains(QStringLiteral("RepeatMode")))
            co_return;
        const QString mode = args.value(QStringLiteral("RepeatMode")).toLower();
        co_await setRepeat(mode == QLatin1String("repeatall")   ? RemoteRepeatMode::all
                           : mode == QLatin1String("repeatone") ? RemoteRepeatMode::one
                                                                : RemoteRepeatMode::none);
    } else if (name == QLatin1String("setshufflequeue")) {
        if (!args.contains(QStringLiteral("ShuffleMode")))
            co_return;
        const bool wanted = args.value(QStringLiteral("ShuffleMode")).toLower() == QLatin1String("shuffle");
        if (wanted != host->shuffled())
            co_await host->toggleShuffle();
    } else if (name == QLatin1String("gohome")) {
        co_await goHome();
    } else if (name == QLatin1String("gotosearch")) {
        std::optional<QString> inputId;
        if (args.contains(QStringLiteral("OrvaneInputId")))
            inputId = args.value(QStringLiteral("OrvaneInputId"));
        co_await openRemoteSearch(std::make_shared<RemoteSearchSession>(inputId));
    } else if (name == QLatin1String("sendstring")) {
        co_await typeIntoSearch(args);
    }
}

QCoro::Task<void> SessionRepository::goHome()
{
    RemoteControlHost* host = deps_.remote.get();
    QPointer<SessionRepository> alive(this);
    wakeScreen();
    const std::uint64_t generation = ++navigationGeneration_;
    closeSearchSession();
    host->closeTopKeyboard();
    host->popToPageRoute();
    if (host->hasOpenSheet())
        co_await host->closeAllSheets();
    if (!alive || generation != navigationGeneration_)
        co_return;
    co_await host->stopPlayback();
    if (!alive || generation != navigationGeneration_)
        co_return;
    host->go(QStringLiteral("/home"));
}

QCoro::Task<void> SessionRepository::openRemoteSearch(std::shared_ptr<RemoteSearchSession> session)
{
    RemoteControlHost* host = deps_.remote.get();
    try {
        ++navigationGeneration_;
        closeSearchSession();
        searchSession_ = session;
        wakeScreen();
        host->closeTopKeyboard();
        host->popToPageRoute();
        if (host->hasOpenSheet())
            co_await host->closeAllSheets();
        if (!session->isOpen())
            co_return;
        co_await host->stopPlayback();
        if (!session->isOpen())
            co_return;
        const QString location = host->currentLocation();
        if (location == QLatin1String("/search") || isPlayerRoute(location))
            host->pushReplacement(QStringLiteral("/search"), session);
        else
            host->push(QStringLiteral("/search"), session);
    } catch (...) {
        session->close();
        throw;
    }
}

QCoro::Task<void> SessionRepository::typeIntoSearch(QMap<QString, QString> arguments)
{
    RemoteControlHost* host = deps_.remote.get();
    std::shared_ptr<RemoteSearchSession> current = searchSession_;
    if (current && !current->waitingForScreen() && host->currentLocation() != QLatin1String("/search"))
        current->close();
    if (current && current->isOpen()) {
        wakeScreen();
        current->receive(arguments);
        co_return;
    }
    if (arguments.contains(QStringLiteral("OrvaneInputId")))
        co_return; // its remote keyboard's session is gone
    auto session = std::make_shared<RemoteSearchSession>();
    session->receive(arguments);
    co_await openRemoteSearch(session);
}

QCoro::Task<void> SessionRepository::skipBy(std::int64_t deltaMs)
{
    RemoteControlHost* host = deps_.remote.get();
    std::int64_t target = std::max<std::int64_t>(0, host->positionMs() + deltaMs);
    if (host->durationMs() > 0 && target > host->durationMs())
        target = host->durationMs();
    co_await host->seekTo(target);
}

QCoro::Task<void> SessionRepository::handlePlaystate(ServerWebSocketMessage message)
{
    RemoteControlHost* host = deps_.remote.get();
    if (!host)
        co_return;
    const QString command = message.command.toLower();
    if (command == QLatin1String("pause"))
        co_await host->pause();
    else if (command == QLatin1String("unpause") || command == QLatin1String("play"))
        co_await host->resume();
    else if (command == QLatin1String("stop"))
        co_await host->stopPlayback();
    else if (command == QLatin1String("seek")) {
        if (const auto ms = ticksToMilliseconds(message.seekPositionTicks))
            co_await host->seekTo(*ms);
    } else if (command == QLatin1String("nexttrack"))
        co_await host->next();
    else if (command == QLatin1String("previoustrack"))
        co_await host->previous();
    else if (command == QLatin1String("playpause")) {
        if (host->isPlaying())
            co_await host->pause();
        else
            co_await host->resume();
    } else if (command == QLatin1String("rewind"))
        co_await skipBy(-host->skipBackMs());
    else if (command == QLatin1String("fastforward"))
        co_await skipBy(host->skipForwardMs());
}

QCoro::Task<void> SessionRepository::handlePlay(ServerWebSocketMessage message)
{
    RemoteControlHost* host = deps_.remote.get();
    if (!host || !currentServerId_)
        co_return;
    const QString serverId = *currentServerId_;
    std::shared_ptr<MediaServerClient> client = deps_.clients->getClientIfExists(serverId);
    if (!client)
        co_return;
    QPointer<SessionRepository> alive(this);
    // Every item is fetched at once; one that fails is left out.
    std::vector<QCoro::Task<Json>> fetches;
    for (const QString& id : message.itemIds)
        fetches.push_back(client->itemsApi().getItem(id));
    std::vector<RemotePlayItem> items;
    for (int i = 0; i < message.itemIds.size(); ++i) {
        try {
            Json item = co_await std::move(fetches[static_cast<std::size_t>(i)]);
            items.push_back(RemotePlayItem{message.itemIds[i], serverId, std::make_shared<const Json>(std::move(item))});
        } catch (...) {
        }
    }
    if (!alive || items.empty())
        co_return;
    const int startIndex = std::clamp(message.startIndex, 0, static_cast<int>(items.size()) - 1);
    const QString command = message.playCommand.toLower();
    if (command == QLatin1String("playnext")) {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            host->insertNext(*it);
        co_return;
    }
    if (command == QLatin1String("playlast") || command == QLatin1String("enqueue")) {
        host->addItems(items);
        co_return;
    }
    ++navigationGeneration_;
    closeSearchSession();
    const Json& first = *items[static_cast<std::size_t>(startIndex)].item;
    RemotePlayOptions options;
    options.startIndex = startIndex;
    options.startPositionMs = ticksToMilliseconds(message.startPositionTicks).value_or(0);
    options.audioStreamIndex = message.audioStreamIndex;
    options.subtitleStreamIndex = message.subtitleStreamIndex;
    options.mediaSourceId = message.mediaSourceId;
    if (isLiveTv(first)) {
        const bool direct = host->liveDirectAllowed();
        options.enableDirectPlay = direct;
        options.enableDirectStream = direct;
        options.enableTranscoding = !direct;
    }
    const QString location = host->currentLocation();
    if (location != QLatin1String("/player/video") && location != QLatin1String("/player/audio"))
        host->push(isAudio(first) ? QStringLiteral("/player/audio") : QStringLiteral("/player/video"), nullptr);
    co_await host->playItems(std::move(items), options);
}

} // namespace orvane
