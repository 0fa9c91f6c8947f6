#pragma once
// MediaBarSlideshow: the home media bar's slideshow. It holds the slides and the current index,
// advances on a periodic timer of the injected clock, warms the artwork of the neighbouring
// slides (and, once per list, of the slides further on in the background), turns keys into
// slide moves, focus hand-overs and item openings, and chooses the style from the mode value.
//
// The host (the home body) supplies the slides, the settings and `paused`, and answers the
// hand-over signals: moveDownRequested (first row), moveUpRequested / exitLeftRequested
// (navigation bar), openRequested / playRequested (item route).
//
// Trailer previews plug in later: a trailer controller sets `trailerPlaying` (which holds the
// slideshow still) and `trailerPreparing` (which skips ticks); `trailerCancelRequested` and
// `trailerScheduleRequested` tell it when the slide changes.
#include "app/ui/widgets/media_bar/media_bar_slide.h"

#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

class MediaBarSlideshow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList slides READ slideVariants NOTIFY slidesChanged)
    Q_PROPERTY(int count READ count NOTIFY slidesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QVariantMap currentSlide READ currentSlide NOTIFY currentIndexChanged)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString style READ style NOTIFY modeChanged)
    Q_PROPERTY(bool autoAdvance READ autoAdvance WRITE setAutoAdvance NOTIFY settingsChanged)
    Q_PROPERTY(int intervalMs READ intervalMs WRITE setIntervalMs NOTIFY settingsChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool homeRouteActive READ homeRouteActive WRITE setHomeRouteActive NOTIFY homeRouteActiveChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY settingsChanged)
    Q_PROPERTY(bool trailerPlaying READ trailerPlaying WRITE setTrailerPlaying NOTIFY trailerPlayingChanged)
    Q_PROPERTY(bool trailerPreparing READ trailerPreparing WRITE setTrailerPreparing NOTIFY trailerPlayingChanged)
    Q_PROPERTY(bool progressRunning READ progressRunning NOTIFY progressRunningChanged)
    Q_PROPERTY(int backdropDecodeWidth READ backdropDecodeWidth WRITE setBackdropDecodeWidth NOTIFY settingsChanged)
    Q_PROPERTY(int logoDecodeWidth READ logoDecodeWidth WRITE setLogoDecodeWidth NOTIFY settingsChanged)
    Q_PROPERTY(int posterDecodeWidth READ posterDecodeWidth WRITE setPosterDecodeWidth NOTIFY settingsChanged)

public:
    using Precache = std::function<QCoro::Task<bool>(QString url, int decodeWidth)>;
    static constexpr Clock::Duration kBackgroundPrefetchDelay{1500};
    static constexpr Clock::Duration kBackgroundPrefetchStep{200};
    static constexpr Clock::Duration kFocusKeyGuard{350};
    static constexpr Clock::Duration kLongSelect{500};

    explicit MediaBarSlideshow(QObject* parent = nullptr);
    ~MediaBarSlideshow() override;

    void setClock(Clock& clock) { clock_ = &clock; }
    // How artwork is warmed; by default the artwork image provider's precache.
    void setPrecache(Precache precache) { precache_ = std::move(precache); }

    // A new list (the repository's ready state). The index is kept: a shorter list leaves it
    // beyond the end until the next advance wraps it.
    void setSlides(std::vector<MediaBarSlide> slides);
    const std::vector<MediaBarSlide>& slideItems() const { return slides_; }
    // The same from QML: maps with the fields of MediaBarSlide::toVariant.
    Q_INVOKABLE void setSlideMaps(const QVariantList& maps);
    // The repository is loading again: the next list gets its initial prefetch anew.
    Q_INVOKABLE void markLoading() { didInitialPrefetch_ = false; }

    QVariantList slideVariants() const { return variants_; }
    int count() const { return int(slides_.size()); }
    int currentIndex() const { return currentIndex_; }
    QVariantMap currentSlide() const;
    QString mode() const { return mode_; }
    QString style() const { return styleFor(mode_); }
    void setMode(const QString& text);
    bool autoAdvance() const { return autoAdvance_; }
    void setAutoAdvance(bool on);
    int intervalMs() const { return intervalMs_; }
    void setIntervalMs(int ms);
    bool paused() const { return paused_; }
    void setPaused(bool paused);
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    bool homeRouteActive() const { return homeRouteActive_; }
    void setHomeRouteActive(bool active);
    bool rightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool rtl);
    bool trailerPlaying() const { return trailerPlaying_; }
    void setTrailerPlaying(bool playing);
    bool trailerPreparing() const { return trailerPreparing_; }
    void setTrailerPreparing(bool preparing);
    bool progressRunning() const;
    int backdropDecodeWidth() const { return backdropWidth_; }
    void setBackdropDecodeWidth(int w);
    int logoDecodeWidth() const { return logoWidth_; }
    void setLogoDecodeWidth(int w);
    int posterDecodeWidth() const { return posterWidth_; }
    void setPosterDecodeWidth(int w);

    bool autoAdvanceRunning() const { return autoAdvanceTimer_.isActive(); }

    // The app went to the background (true) or came back.
    Q_INVOKABLE void setAppInBackground(bool background);
    Q_INVOKABLE void goToPage(int index);
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // Key handling of the slideshow frame; true when handled.
    Q_INVOKABLE bool keyPressed(int key, bool autoRepeat);
    Q_INVOKABLE bool keyReleased(int key);
    Q_INVOKABLE void focusChanged(bool hasFocus);
    Q_INVOKABLE void openCurrent();
    Q_INVOKABLE void playCurrent();
    // The decode width of backdrops for a screen width and pixel ratio (ratio at most 2, 640..1280).
    Q_INVOKABLE static int backdropWidthFor(double screenWidth, double pixelRatio);
    // The poster width of the bookshelf for a bar height (150..400).
    Q_INVOKABLE static int posterWidthFor(double barHeight, double pixelRatio, bool phone);

    // "orvane", "pellow", "bookshelf", "gallery", "zembla" or "banner" ("off" and unknown: "orvane").
    static QString styleFor(const QString& normalisedMode);

signals:
    void slidesChanged();
    void currentIndexChanged();
    void modeChanged();
    void settingsChanged();
    void pausedChanged();
    void hoveredChanged();
    void homeRouteActiveChanged();
    void trailerPlayingChanged();
    void progressRunningChanged();
    void moveDownRequested();
    void moveUpRequested();
    void exitLeftRequested();
    void openRequested(const QString& route);
    void playRequested(const QString& route);
    // The bookshelf and gallery styles start playback themselves on a long select.
    void stylePlayRequested(const QString& route);
    void trailerCancelRequested();
    void trailerScheduleRequested(const QString& slideId);

private:
    void startAutoAdvance();
    // The host's pause or leaving home holds the slideshow (true) or lets it go on.
    void holdChanged(bool holding);
    void onTick();
    void onPageChanged(int index);
    void prefetchAround(int index);
    void prefetchSlide(const MediaBarSlide& slide);
    QCoro::Task<void> prefetchInBackground(int index, std::uint64_t generation);
    QCoro::Task<void> precacheSlide(MediaBarSlide slide, std::uint64_t generation);
    bool isBookshelf() const { return mode_ == QLatin1String("bookshelf"); }
    void emitProgress();

    Clock* clock_;
    Precache precache_;
    std::vector<MediaBarSlide> slides_;
    QVariantList variants_;
    int currentIndex_ = 0;
    QString mode_ = QStringLiteral("orvane");
    bool autoAdvance_ = true;
    int intervalMs_ = 10000;
    bool paused_ = false;
    bool hovered_ = false;
    bool homeRouteActive_ = true;
    bool inBackground_ = false;
    bool rightToLeft_ = false;
    bool trailerPlaying_ = false;
    bool trailerPreparing_ = false;
    bool didInitialPrefetch_ = false;
    bool lastProgress_ = false;
    int backdropWidth_ = 1280;
    int logoWidth_ = 280;
    int posterWidth_ = 300;
    std::optional<Clock::TimePoint> selectDownAt_;
    std::optional<Clock::TimePoint> focusGainedAt_;
    ScopedTimer autoAdvanceTimer_;
    ScopedTimer pageChangeTimer_;
    std::uint64_t listGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane
