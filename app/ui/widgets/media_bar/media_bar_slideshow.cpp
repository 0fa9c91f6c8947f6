#include "app/ui/widgets/media_bar/media_bar_slideshow.h"

#include "app/preference/user_preferences.h"
#include "app/ui/components/artwork_image_provider.h"
#include "app/util/focus/dpad_keys.h"

#include <QCoroCore>

#include <algorithm>
#include <cmath>

namespace orvane {

MediaBarSlideshow::MediaBarSlideshow(QObject* parent)
    : QObject(parent)
    , clock_(&defaultClock())
    , precache_([](QString url, int width) { return precacheArtwork(std::move(url), width); })
{
}

MediaBarSlideshow::~MediaBarSlideshow()
{
    *alive_ = false;
}

QString MediaBarSlideshow::styleFor(const QString& normalisedMode)
{
    static const QStringList styles{QStringLiteral("pellow"), QStringLiteral("bookshelf"), QStringLiteral("gallery"),
                                    QStringLiteral("zembla"), QStringLiteral("banner")};
    return styles.contains(normalisedMode) ? normalisedMode : QStringLiteral("orvane");
}

void MediaBarSlideshow::setMode(const QString& text)
{
    const QString mode = UserPreferences::normalizeMediaBarMode(text);
    if (mode == mode_)
        return;
    mode_ = mode;
    emit modeChanged();
}

QVariantMap MediaBarSlideshow::currentSlide() const
{
    if (currentIndex_ < 0 || currentIndex_ >= variants_.size())
        return {};
    return variants_.at(currentIndex_).toMap();
}

void MediaBarSlideshow::setSlides(std::vector<MediaBarSlide> slides)
{
    slides_ = std::move(slides);
    ++listGeneration_;
    const QDateTime now = clock_->wallNow();
    variants_.clear();
    for (const MediaBarSlide& slide : slides_)
        variants_.append(slide.toVariant(now));
    emit slidesChanged();
    emit currentIndexChanged(); // the slide at the index may differ
    if (!didInitialPrefetch_) {
        didInitialPrefetch_ = true;
        prefetchAround(currentIndex_);
        prefetchInBackground(currentIndex_, listGeneration_);
    }
    if (homeRouteActive_ && !slides_.empty()) {
        startAutoAdvance();
        if (currentIndex_ >= 0 && currentIndex_ < count())
            emit trailerScheduleRequested(slides_[std::size_t(currentIndex_)].id);
    }
    emitProgress();
}

void MediaBarSlideshow::setSlideMaps(const QVariantList& maps)
{
    std::vector<MediaBarSlide> slides;
    slides.reserve(std::size_t(maps.size()));
    for (const QVariant& map : maps)
        slides.push_back(MediaBarSlide::fromVariant(map.toMap()));
    setSlides(std::move(slides));
}

void MediaBarSlideshow::setAutoAdvance(bool on)
{
    if (on == autoAdvance_)
        return;
    autoAdvance_ = on;
    emit settingsChanged();
    startAutoAdvance();
    emitProgress();
}

void MediaBarSlideshow::setIntervalMs(int ms)
{
    ms = std::max(ms, 1);
    if (ms == intervalMs_)
        return;
    intervalMs_ = ms;
    emit settingsChanged();
    if (autoAdvanceTimer_.isActive())
        startAutoAdvance();
}

void MediaBarSlideshow::setPaused(bool paused)
{
    if (paused == paused_)
        return;
    paused_ = paused;
    emit pausedChanged();
    holdChanged(paused);
    emitProgress();
}

void MediaBarSlideshow::setHovered(bool hovered)
{
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    emit hoveredChanged();
    if (hovered)
        autoAdvanceTimer_.cancel();
    else
        startAutoAdvance();
    emitProgress();
}

void MediaBarSlideshow::setHomeRouteActive(bool active)
{
    if (active == homeRouteActive_)
        return;
    homeRouteActive_ = active;
    emit homeRouteActiveChanged();
    holdChanged(!active);
}

void MediaBarSlideshow::holdChanged(bool holding)
{
    if (holding) {
        autoAdvanceTimer_.cancel();
        emit trailerCancelRequested();
        return;
    }
    startAutoAdvance();
    if (homeRouteActive_ && currentIndex_ >= 0 && currentIndex_ < count())
        emit trailerScheduleRequested(slides_[std::size_t(currentIndex_)].id);
}

void MediaBarSlideshow::setAppInBackground(bool background)
{
    inBackground_ = background;
    if (background) {
        emit trailerCancelRequested();
        autoAdvanceTimer_.cancel();
    } else {
        startAutoAdvance();
    }
}

void MediaBarSlideshow::setRightToLeft(bool rtl)
{
    if (rtl == rightToLeft_)
        return;
    rightToLeft_ = rtl;
    emit settingsChanged();
}

void MediaBarSlideshow::setTrailerPlaying(bool playing)
{
    if (playing == trailerPlaying_)
        return;
    trailerPlaying_ = playing;
    emit trailerPlayingChanged();
    if (playing)
        autoAdvanceTimer_.cancel();
    else
        startAutoAdvance();
    emitProgress();
}

void MediaBarSlideshow::setTrailerPreparing(bool preparing)
{
    if (preparing == trailerPreparing_)
        return;
    trailerPreparing_ = preparing;
    emit trailerPlayingChanged();
}

bool MediaBarSlideshow::progressRunning() const
{
    return count() >= 2 && autoAdvance_ && !trailerPlaying_ && !hovered_ && !paused_;
}

void MediaBarSlideshow::emitProgress()
{
    const bool running = progressRunning();
    if (running != lastProgress_) {
        lastProgress_ = running;
        emit progressRunningChanged();
    }
}

void MediaBarSlideshow::setBackdropDecodeWidth(int w)
{
    if (w != backdropWidth_) {
        backdropWidth_ = w;
        emit settingsChanged();
    }
}

void MediaBarSlideshow::setLogoDecodeWidth(int w)
{
    if (w != logoWidth_) {
        logoWidth_ = w;
        emit settingsChanged();
    }
}

void MediaBarSlideshow::setPosterDecodeWidth(int w)
{
    if (w != posterWidth_) {
        posterWidth_ = w;
        emit settingsChanged();
    }
}

int MediaBarSlideshow::backdropWidthFor(double screenWidth, double pixelRatio)
{
    return std::clamp(int(std::lround(screenWidth * std::min(pixelRatio, 2.0))), 640, 1280);
}

int MediaBarSlideshow::posterWidthFor(double barHeight, double pixelRatio, bool phone)
{
    const double h = barHeight - (phone ? 108.0 : 0.0);
    return std::clamp(int(std::lround(h * 0.84 * 0.72 * 0.88 * pixelRatio)), 150, 400);
}

void MediaBarSlideshow::startAutoAdvance()
{
    autoAdvanceTimer_.cancel();
    if (!autoAdvance_ || paused_ || trailerPlaying_ || !homeRouteActive_ || hovered_ || inBackground_)
        return;
    autoAdvanceTimer_ = clock_->scheduleRepeating(Clock::Duration(intervalMs_), this, [this] { onTick(); });
}

void MediaBarSlideshow::onTick()
{
    if (hovered_ || trailerPlaying_ || paused_ || !homeRouteActive_)
        return;
    if (slides_.empty() || trailerPreparing_)
        return;
    if (isBookshelf() && currentIndex_ >= count() - 1) {
        autoAdvanceTimer_.cancel();
        return;
    }
    goToPage((currentIndex_ + 1) % count());
}

void MediaBarSlideshow::goToPage(int index)
{
    if (index != currentIndex_)
        onPageChanged(index);
}

void MediaBarSlideshow::next()
{
    if (!slides_.empty())
        goToPage((currentIndex_ + 1) % count());
}

void MediaBarSlideshow::previous()
{
    if (currentIndex_ >= 1)
        goToPage(currentIndex_ - 1);
}

void MediaBarSlideshow::onPageChanged(int index)
{
    currentIndex_ = index;
    emit currentIndexChanged();
    startAutoAdvance();
    emit trailerCancelRequested();
    // After the frame that shows the new slide.
    pageChangeTimer_ = clock_->schedule(Clock::Duration::zero(), this, [this, index] {
        prefetchAround(index);
        if (index >= 0 && index < count())
            emit trailerScheduleRequested(slides_[std::size_t(index)].id);
    });
}

void MediaBarSlideshow::prefetchSlide(const MediaBarSlide& slide)
{
    // Fire and forget: failures only leave the artwork to load when shown.
    precacheSlide(slide, listGeneration_);
}

QCoro::Task<void> MediaBarSlideshow::precacheSlide(MediaBarSlide slide, std::uint64_t generation)
{
    const std::shared_ptr<bool> alive = alive_;
    if (isBookshelf()) {
        if (slide.posterUrl) {
            const QString url = *slide.posterUrl;
            const int width = posterWidth_;
            co_await precache_(url, width);
        }
        co_return;
    }
    if (slide.backdropUrl) {
        const QString url = *slide.backdropUrl;
        const int width = backdropWidth_;
        co_await precache_(url, width);
        if (!*alive || generation != listGeneration_)
            co_return;
    }
    if (slide.logoUrl) {
        const QString url = *slide.logoUrl;
        const int width = logoWidth_;
        co_await precache_(url, width);
    }
}

void MediaBarSlideshow::prefetchAround(int index)
{
    if (slides_.empty())
        return;
    for (const int offset : {1, 2, -1, -2}) {
        const int i = index + offset;
        if (i >= 0 && i < count())
            prefetchSlide(slides_[std::size_t(i)]);
    }
}

QCoro::Task<void> MediaBarSlideshow::prefetchInBackground(int index, std::uint64_t generation)
{
    const std::shared_ptr<bool> alive = alive_;
    if (slides_.empty())
        co_return;
    const int n = count();
    std::vector<int> near;
    for (const int i : {index, index + 1, index + 2, index + 3})
        if (i >= 0 && i < n)
            near.push_back(i);
    for (const int i : {index - 1, index - 2})
        if (i >= 0)
            near.push_back(i);
    const int from = std::clamp(index - 2, 0, n);
    const int to = std::clamp(index + 11, 0, n);
    Clock& clock = *clock_;
    co_await sleep(clock, kBackgroundPrefetchDelay, this);
    for (int i = from; i < to; ++i) {
        if (std::find(near.begin(), near.end(), i) != near.end())
            continue;
        if (!*alive || generation != listGeneration_)
            co_return;
        co_await sleep(clock, kBackgroundPrefetchStep, this);
        if (!*alive || generation != listGeneration_)
            co_return;
        MediaBarSlide slide = slides_[std::size_t(i)];
        co_await precacheSlide(std::move(slide), generation);
    }
}

bool MediaBarSlideshow::keyPressed(int key, bool autoRepeat)
{
    if (dpad::isSelectKey(key)) {
        if (!selectDownAt_)
            selectDownAt_ = clock_->now();
        return true;
    }
    if (autoRepeat)
        return false;
    if (dpad::isDownKey(key)) {
        emit moveDownRequested();
        return true;
    }
    if (dpad::isUpKey(key)) {
        emit moveUpRequested();
        return true;
    }
    if (dpad::isLeftKey(key) || dpad::isRightKey(key)) {
        if (slides_.empty())
            return true;
        const int before = currentIndex_;
        const bool forward = dpad::isRightKey(key) != rightToLeft_;
        if (forward) {
            if (!isBookshelf())
                goToPage((currentIndex_ + 1) % count());
            else if (currentIndex_ < count() - 1)
                goToPage(currentIndex_ + 1);
        } else if (currentIndex_ > 0) {
            goToPage(currentIndex_ - 1);
        }
        if (dpad::isLeftKey(key) && currentIndex_ == before)
            emit exitLeftRequested();
        return true;
    }
    return false;
}

bool MediaBarSlideshow::keyReleased(int key)
{
    if (!dpad::isSelectKey(key))
        return false;
    const std::optional<Clock::TimePoint> downAt = std::exchange(selectDownAt_, std::nullopt);
    const Clock::TimePoint now = clock_->now();
    if (!downAt) {
        if (focusGainedAt_ && now - *focusGainedAt_ < kFocusKeyGuard)
            return true; // the release of the key that moved focus here
        openCurrent();
        return true;
    }
    if (now - *downAt < kLongSelect)
        openCurrent();
    else if (isBookshelf() || mode_ == QLatin1String("gallery")) {
        if (currentIndex_ >= 0 && currentIndex_ < count()) {
            emit trailerCancelRequested();
            emit stylePlayRequested(slides_[std::size_t(currentIndex_)].destination(true));
        }
    } else
        playCurrent();
    return true;
}

void MediaBarSlideshow::focusChanged(bool hasFocus)
{
    if (hasFocus)
        focusGainedAt_ = clock_->now();
    else
        selectDownAt_.reset();
}

void MediaBarSlideshow::openCurrent()
{
    if (currentIndex_ < 0 || currentIndex_ >= count())
        return;
    emit trailerCancelRequested();
    emit openRequested(slides_[std::size_t(currentIndex_)].destination(false));
}

void MediaBarSlideshow::playCurrent()
{
    if (currentIndex_ < 0 || currentIndex_ >= count())
        return;
    emit trailerCancelRequested();
    emit playRequested(slides_[std::size_t(currentIndex_)].destination(true));
}

} // namespace orvane
