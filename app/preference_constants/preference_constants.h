#pragma once
// The enumerations of the settings catalogue, in declaration order; a value is stored as its
// name. Values that carry a property (a duration, a count, a colour) have a function for it.
#include <jellyfin_preference/preference_enum.h>
#include <orvane_design/design_enums.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

namespace orvane {

// Enumerations the design system defines; the catalogue stores them by these names.
namespace design {
ORVANE_ENUM_NAMES(OledMode, off, subtle, vivid)
ORVANE_ENUM_NAMES(PageTransitionSpeed, slow, medium, fast, off)
ORVANE_ENUM_NAMES(VisualThemeId, orvane, neonPulse, glass, eightbitHero)
} // namespace design
using design::OledMode;
using design::PageTransitionSpeed;
using design::VisualThemeId;

ORVANE_ENUM(AppTheme, white, black, gray, darkBlue, purple, teal, navy, charcoal, brown, darkRed, darkGreen, slate, indigo, orvaneCyan, neonPulseMagenta, eightBitGold)
ORVANE_ENUM(ApplePlayerUi, inApp, native)
ORVANE_ENUM(AudioFallbackCodec, auto_, aac, ac3, eac3, mp3, opus, flac)
ORVANE_ENUM(AudioPassthroughMode, disabled, auto_, manual)
ORVANE_ENUM(AudioPassthroughOutput, platform, iecPacker)
ORVANE_ENUM(BookLibraryStyle, classic, readingRoom, bookstore)
ORVANE_ENUM(BottomNavbarStyle, dock, split, strip)
ORVANE_ENUM(ChannelSortBy, number, name, favoritesFirst)
ORVANE_ENUM(ClockBehavior, always, inMenus, never)
ORVANE_ENUM(ContinueWatchingDefaultAction, details, play)
ORVANE_ENUM(DesktopScrollWheelAction, off, seek, volume)
ORVANE_ENUM(DesktopUiScale, small, medium, large, extraLarge, grandparents, greatGrandparents)
ORVANE_ENUM(DetailScreenStyle, classic, modern, spotlight, nouveau, minimalist)
ORVANE_ENUM(DevicePerformanceMode, auto_, standard, reduced)
ORVANE_ENUM(DolbyVisionProfile7DirectPlayBehavior, auto_, enabled, disabled)
ORVANE_ENUM(EpgMobileView, list, grid)
ORVANE_ENUM(ExternalRowSortBy, none, name, releaseDate, rating, popularity, shuffle)
ORVANE_ENUM(FavoritesViewStyle, home, library)
ORVANE_ENUM(GamePlaybackOrientation, landscape, portrait, auto_)
ORVANE_ENUM(GenresRowItemFilter, movies, series, both)
ORVANE_ENUM(GestureIndicatorPlacement, same, inverted)
ORVANE_ENUM(GlassQualityMode, auto_, full, reduced)
ORVANE_ENUM(GlassSettledQuality, unset, minimal, standard, premium)
ORVANE_ENUM(HomeRowsStyle, v1, v2)
ORVANE_ENUM(ImageType, poster, thumb, banner)
ORVANE_ENUM(InterfaceLayout, automatic, tv, desktop, phone)
ORVANE_ENUM(InterfaceStyle, automatic, apple, material)
ORVANE_ENUM(KeyboardStyle, native, classic, glass, docked)
ORVANE_ENUM(LibrarySortBy, playlistOrder, name, dateAdded, dateEpisodeAdded, premiereDate, rating, runtime, random, criticRating, communityRating, myRating, datePlayed, playCount, albumArtist, album, artist, trackNumber, genre, foldersFirst)
ORVANE_ENUM(LibraryStyle, classic, modern, docked)
ORVANE_ENUM(LoadingAnimationImage, none, orvaneLogo, spinner, runner, moonPhases, orvanePhases, lumvanePhases)
ORVANE_ENUM(LoadingAnimationPosition, topLeft, topCenter, topRight, middleLeft, middle, middleRight, bottomLeft, bottomCenter, bottomRight, bouncing)
ORVANE_ENUM(LoadingAnimationSize, thumbnail, small, medium, large)
ORVANE_ENUM(LoadingAnimationSpeed, slow, moderate, fast, ultra)
ORVANE_ENUM(MaxVideoResolution, auto_, res480p, res720p, res1080p, res2160p)
ORVANE_ENUM(MediaSegmentAutoHide, s5, s10, off)
ORVANE_ENUM(MediaSegmentCountdown, progressBar, timer, both, none)
ORVANE_ENUM(MediaTypeBadgeBehavior, always, mixedRowsOnly, never)
ORVANE_ENUM(ModernCardTransitionSpeed, extraSlow, slow, medium, fast, off)
ORVANE_ENUM(MusicLibraryStyle, classic, quickAccess, immersive)
ORVANE_ENUM(NavbarPosition, top, left, bottom)
ORVANE_ENUM(NavigationAnimationSpeed, extraSlow, slow, medium, fast)
ORVANE_ENUM(NextUpBehavior, extended, minimal, disabled)
ORVANE_ENUM(PersonalRatingStyle, thumbs, stars, numeric)
ORVANE_ENUM(PlaybackEnginePreference, media3, mpv)
ORVANE_ENUM(PlaybackTimeDisplay, totalDuration, timeRemaining, endsAt)
ORVANE_ENUM(PlaybackTimeSlot, none, elapsed, totalDuration, timeRemaining, endsAt, time)
ORVANE_ENUM(PlayerTransportPosition, onScreen, docked)
ORVANE_ENUM(PosterSize, small, medium, large, extraLarge, grandparents)
ORVANE_ENUM(RecentlyReleasedSeriesType, series, season, episode)
ORVANE_ENUM(RecommendationSystemSource, local, server, online)
ORVANE_ENUM(RewatchSortBy, recentlyWatched, random)
ORVANE_ENUM(ScreensaverBackdrop, library, black, orvane, calm, neonPulse, aurora)
ORVANE_ENUM(ScreensaverClockMode, off, staticCorner, bouncing)
ORVANE_ENUM(ScreensaverComponent, none, orvaneLogo, clock, runner)
ORVANE_ENUM(ScreensaverMode, library, logo)
ORVANE_ENUM(ScreensaverMovement, staticCorner, slow, moderate, fast, ultra)
ORVANE_ENUM(ScreensaverPosition, topLeft, topCenter, topRight, middleLeft, middle, middleRight, bottomLeft, bottomCenter, bottomRight)
ORVANE_ENUM(ScreensaverSize, thumbnail, small, medium, large)
ORVANE_ENUM(ScreensaverTimeout, m1, m2, m3, m5, m10, m15, m30)
ORVANE_ENUM(SinceYouWatchedNumRows, one, two, three, four, five)
ORVANE_ENUM(SinceYouWatchedSource, local, server, online)
ORVANE_ENUM(SinceYouWatchedSourceItem, recentlyWatched, favorites, random)
ORVANE_ENUM(SinceYouWatchedSourceType, movies, shows, both)
ORVANE_ENUM(SiriRemoteSwipeSensitivity, low, medium, high)
ORVANE_ENUM(SortDirection, ascending, descending)
ORVANE_ENUM(StillWatchingBehavior, short_, medium, long_, veryLong, disabled)
ORVANE_ENUM(SubtitleMode, flagged, always, foreign, forced, none)
ORVANE_ENUM(TrickplayMode, disabled, single, strip, full)
ORVANE_ENUM(UserSelectBehavior, disabled, lastUser, currentUser)
ORVANE_ENUM(WatchedIndicatorBehavior, always, hideUnwatched, episodesOnly, never)
ORVANE_ENUM(ZoomMode, fit, autoCrop, stretch)

// Further enumerations of the settings.
ORVANE_ENUM(UserSortBy, lastUsed, alphabetical)
ORVANE_ENUM(SeerrFetchLimit, small, medium, large)
ORVANE_ENUM(PassthroughCodec, ac3, eac3, dtsCore, dtsHd, trueHd)
ORVANE_ENUM(SeriesStatusFilter, all, continuing, ended, unreleased)
ORVANE_ENUM(LikedStatusFilter, all, liked, disliked)
ORVANE_ENUM(PlayedStatusFilter, all, watched, unwatched, inProgress)
ORVANE_ENUM(LibraryScrollDirection, vertical, horizontal)
ORVANE_ENUM(LibraryGroupBy, none, genres, parentalRatings, decade, studio)
ORVANE_ENUM(DevicePerformanceTier, standard, reduced)

// Value properties.
// Consecutive episodes after which the still-watching prompt appears; nothing for `disabled`.
std::optional<int> stillWatchingEpisodeCount(StillWatchingBehavior value);
// Seconds after which the skip-segment button hides; 0 keeps it.
int mediaSegmentAutoHideSeconds(MediaSegmentAutoHide value);
int screensaverTimeoutMinutes(ScreensaverTimeout value);
int sinceYouWatchedRowCount(SinceYouWatchedNumRows value);
// The row count as decimal text ("1" to "5").
QString sinceYouWatchedDisplayName(SinceYouWatchedNumRows value);
int seerrFetchLimitItemCount(SeerrFetchLimit value);
// Width and height of the resolution cap; 0 by 0 means no cap.
std::pair<int, int> maxVideoResolutionSize(MaxVideoResolution value);
// Card image height for portrait and for wide images, in logical pixels.
std::pair<int, int> posterSizeHeights(PosterSize value);
double desktopUiScaleFactor(DesktopUiScale value);
int pageTransitionMs(PageTransitionSpeed value);
int navigationAnimationMs(NavigationAnimationSpeed value);
int modernCardTransitionMs(ModernCardTransitionSpeed value);
std::pair<double, double> siriRemoteSwipeThresholds(SiriRemoteSwipeSensitivity value);
// The focus colour, 0xAARRGGBB.
std::uint32_t appThemeFocusColor(AppTheme value);
// The server's sort-order word ("Ascending", "Descending").
QString sortDirectionServerValue(SortDirection value);
QString externalRowSortByLabel(ExternalRowSortBy value);
QString channelSortByLabel(ChannelSortBy value);
// Server item types of a genre row, and the option's label.
QStringList genresRowItemTypes(GenresRowItemFilter value);
QString genresRowItemFilterLabel(GenresRowItemFilter value);
// Wire word of the passthrough output ("platform", "iec").
QString audioPassthroughOutputWireValue(AudioPassthroughOutput value);
// Codec word of a passthrough codec ("ac3", "eac3", "dts", "dtshd", "truehd").
QString passthroughCodecWord(PassthroughCodec value);

} // namespace orvane
