#pragma once
// NowPlayingState: what the top music bar and the sidebar music card show while an audio item is
// the play queue's current item: the title, the artists, the artwork address and the playing
// flag, with the transport actions. The playback side is reached through hooks; refresh() runs
// on each of its playing-flag and queue events.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

class AggregatedItem;

// The queue's item at `index` when the index lies inside the queue and the entry is a library
// item (not every queue entry is).
const AggregatedItem* currentQueueItem(const std::vector<const AggregatedItem*>& queue, int index);
// The "Artists" names joined with ", ", else the album artist, else "".
QString musicArtistText(const AggregatedItem& item);
// "Name - Artists", or the name alone without artists.
QString musicBarTitle(const AggregatedItem& item);

class NowPlayingState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString artists READ artists NOTIFY changed)
    Q_PROPERTY(QString barTitle READ barTitle NOTIFY changed)
    Q_PROPERTY(QString artUrl READ artUrl NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
public:
    struct Hooks {
        std::function<std::vector<const AggregatedItem*>()> queue;
        std::function<int()> currentIndex = [] { return -1; };
        std::function<bool()> playing = [] { return false; };
        std::function<std::optional<QString>(const AggregatedItem&)> artUrl;
        std::function<void()> previous, resume, pause, next;
        std::function<void(bool userInitiated)> stop;
        std::function<void()> openAudioPlayer; // pushes "/player/audio"
    };
    explicit NowPlayingState(Hooks hooks, QObject* parent = nullptr);

    bool shown() const { return shown_; }
    QString name() const { return name_; }
    QString artists() const { return artists_; }
    QString barTitle() const { return barTitle_; }
    QString artUrl() const { return artUrl_; }
    bool playing() const { return playing_; }

    // Reads the queue and the playing flag afresh.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void next();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void openPlayer();

signals:
    void changed();

private:
    Hooks hooks_;
    bool shown_ = false;
    QString name_;
    QString artists_;
    QString barTitle_;
    QString artUrl_;
    bool playing_ = false;
};

} // namespace orvane
