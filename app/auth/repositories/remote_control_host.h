#pragma once
// What remote control acts on: the playback manager with its queue and player state, the router
// and navigator, the focus, the window and the notifications. The wiring provides the real one;
// every operation has a neutral default, so a host built before one of those services exists
// (or a test) overrides only what it has.
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

class RemoteSearchSession;

enum class RemoteRepeatMode { none, all, one };
enum class RemoteKey { up, down, left, right, select, back };

// One item a play command fetched: its id, the server's id and the server's item map.
struct RemotePlayItem {
    QString id;
    QString serverId;
    std::shared_ptr<const Json> item;
};

struct RemotePlayOptions {
    int startIndex = 0;
    std::int64_t startPositionMs = 0;
    std::optional<int> audioStreamIndex;
    std::optional<int> subtitleStreamIndex;
    std::optional<QString> mediaSourceId;
    bool enableDirectPlay = true;
    bool enableDirectStream = true;
    bool enableTranscoding = true;
};

class RemoteControlHost {
public:
    virtual ~RemoteControlHost() = default;

    // Playback manager and its backend.
    virtual bool hasPlayerBackend() const { return false; }
    virtual double volume() const { return 100; }
    virtual QCoro::Task<void> setBackendVolume(double) { co_return; }
    virtual void reportVolumeState(bool /*muted*/, double /*volume*/, bool /*reportImmediately*/) {}
    virtual QCoro::Task<void> stopPlayback() { co_return; } // not user-initiated
    virtual QCoro::Task<void> pause() { co_return; }
    virtual QCoro::Task<void> resume() { co_return; }
    virtual QCoro::Task<void> next() { co_return; }
    virtual QCoro::Task<void> previous() { co_return; }
    virtual QCoro::Task<void> seekTo(std::int64_t /*positionMs*/) { co_return; }
    virtual QCoro::Task<void> changeAudioTrack(int) { co_return; }
    virtual QCoro::Task<void> changeSubtitleTrack(int) { co_return; }
    virtual QCoro::Task<void> disableSubtitles() { co_return; }
    virtual QCoro::Task<void> toggleShuffle() { co_return; }
    virtual QCoro::Task<void> playItems(std::vector<RemotePlayItem>, RemotePlayOptions) { co_return; }
    // The backend's last reported playing flag, else the player state's.
    virtual bool isPlaying() const { return false; }
    // Player state.
    virtual std::int64_t positionMs() const { return 0; }
    virtual std::int64_t durationMs() const { return 0; }
    virtual bool shuffled() const { return false; }
    virtual RemoteRepeatMode repeatMode() const { return RemoteRepeatMode::none; }
    // Queue: advance the repeat mode one step, copy it into the player state and the backend.
    virtual void advanceRepeatMode() {}
    virtual void insertNext(RemotePlayItem) {}
    virtual void addItems(std::vector<RemotePlayItem>) {}

    // Settings read by the commands.
    virtual bool liveDirectAllowed() const { return false; }       // "pref_live_direct"
    virtual std::int64_t skipBackMs() const { return 10000; }      // "skipBackLength"
    virtual std::int64_t skipForwardMs() const { return 30000; }   // "skipForwardLength"

    // Navigation, focus and the window.
    virtual bool tapKey(RemoteKey) { return false; }
    virtual void activateFocused() {}
    virtual QCoro::Task<void> popRoute() { co_return; }
    virtual QString currentLocation() const { return {}; }
    virtual void go(const QString&) {}
    virtual void push(const QString&, std::shared_ptr<RemoteSearchSession>) {}
    virtual void pushReplacement(const QString&, std::shared_ptr<RemoteSearchSession>) {}
    virtual void popToPageRoute() {}
    virtual bool hasOpenSheet() const { return false; }
    virtual QCoro::Task<void> closeAllSheets() { co_return; }
    virtual void closeTopKeyboard() {}
    virtual void toggleFullscreen() {}
    virtual void wakeScreen() {}
    virtual void showMessage(const QString& /*header*/, const QString& /*text*/) {}
};

// The remote keyboard's search session: the text another client types into this one's search.
class RemoteSearchSession {
public:
    explicit RemoteSearchSession(std::optional<QString> inputId = std::nullopt) : inputId_(std::move(inputId)) {}

    const std::optional<QString>& inputId() const { return inputId_; }
    const QString& text() const { return text_; }
    bool isOpen() const { return open_; }
    bool waitingForScreen() const { return waiting_; }
    void attach() { waiting_ = false; }
    void close()
    {
        open_ = false;
        waiting_ = false;
    }
    // Applies "String" (subject to "OrvaneInputId" and "OrvaneRevision"); true when taken.
    template <typename Args>
    bool receive(const Args& arguments)
    {
        if (!arguments.contains(QStringLiteral("String")))
            return false;
        if (arguments.contains(QStringLiteral("OrvaneInputId"))) {
            if (arguments.value(QStringLiteral("OrvaneInputId")) != inputId_.value_or(QString()))
                return false;
            bool ok = false;
            const qint64 revision = arguments.value(QStringLiteral("OrvaneRevision")).toLongLong(&ok);
            if (!ok || revision < 0 || revision <= lastRevision_)
                return false;
            lastRevision_ = revision;
        }
        text_ = arguments.value(QStringLiteral("String"));
        return true;
    }

private:
    std::optional<QString> inputId_;
    QString text_;
    bool open_ = true;
    bool waiting_ = true;
    qint64 lastRevision_ = -1;
};

} // namespace orvane
