#include "app/preference_constants/preference_constants.h"

namespace orvane {

std::optional<int> stillWatchingEpisodeCount(StillWatchingBehavior value)
{
    switch (value) {
    case StillWatchingBehavior::short_: return 2;
    case StillWatchingBehavior::medium: return 3;
    case StillWatchingBehavior::long_: return 5;
    case StillWatchingBehavior::veryLong: return 8;
    case StillWatchingBehavior::disabled: break;
    }
    return std::nullopt;
}

int mediaSegmentAutoHideSeconds(MediaSegmentAutoHide value)
{
    switch (value) {
    case MediaSegmentAutoHide::s5: return 5;
    case MediaSegmentAutoHide::s10: return 10;
    case MediaSegmentAutoHide::off: break;
    }
    return 0;
}

int screensaverTimeoutMinutes(ScreensaverTimeout value)
{
    static const int minutes[] = {1, 2, 3, 5, 10, 15, 30};
    return minutes[static_cast<int>(value)];
}

int sinceYouWatchedRowCount(SinceYouWatchedNumRows value) { return static_cast<int>(value) + 1; }
QString sinceYouWatchedDisplayName(SinceYouWatchedNumRows value) { return QString::number(sinceYouWatchedRowCount(value)); }
int seerrFetchLimitItemCount(SeerrFetchLimit value) { return 25 * (static_cast<int>(value) + 1); }

std::pair<int, int> maxVideoResolutionSize(MaxVideoResolution value)
{
    static const std::pair<int, int> sizes[] = {{0, 0}, {720, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};
    return sizes[static_cast<int>(value)];
}

std::pair<int, int> posterSizeHeights(PosterSize value)
{
    static const std::pair<int, int> sizes[] = {{120, 88}, {150, 110}, {180, 132}, {210, 154}, {300, 220}};
    return sizes[static_cast<int>(value)];
}

double desktopUiScaleFactor(DesktopUiScale value)
{
    static const double factors[] = {0.9, 1.0, 1.15, 1.3, 1.45, 1.6};
    return factors[static_cast<int>(value)];
}

int pageTransitionMs(PageTransitionSpeed value)
{
    static const int ms[] = {450, 300, 150, 0};
    return ms[static_cast<int>(value)];
}

int navigationAnimationMs(NavigationAnimationSpeed value)
{
    static const int ms[] = {400, 250, 150, 80};
    return ms[static_cast<int>(value)];
}

int modernCardTransitionMs(ModernCardTransitionSpeed value)
{
    static const int ms[] = {450, 300, 180, 90, 0};
    return ms[static_cast<int>(value)];
}

std::pair<double, double> siriRemoteSwipeThresholds(SiriRemoteSwipeSensitivity value)
{
    static const std::pair<double, double> t[] = {{0.6, 0.9}, {0.45, 0.6}, {0.28, 0.36}};
    return t[static_cast<int>(value)];
}

std::uint32_t appThemeFocusColor(AppTheme value)
{
    static const std::uint32_t colours[] = {0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF003366, 0xFF6A0DAD, 0xFF008080,
                                            0xFF000080, 0xFF36454F, 0xFF8B4513, 0xFF8B0000, 0xFF006400, 0xFF708090,
                                            0xFF4B0082, 0xFFE71414, 0xFFFF2E92, 0xFFFFCD75};
    return colours[static_cast<int>(value)];
}

QString sortDirectionServerValue(SortDirection value)
{
    return value == SortDirection::ascending ? QStringLiteral("Ascending") : QStringLiteral("Descending");
}

QString externalRowSortByLabel(ExternalRowSortBy value)
{
    static const char* labels[] = {"Default (List Order)", "Name", "Release Date", "Rating", "Popularity", "Shuffle"};
    return QString::fromLatin1(labels[static_cast<int>(value)]);
}

QString channelSortByLabel(ChannelSortBy value)
{
    static const char* labels[] = {"Channel Number", "Name", "Favorites First"};
    return QString::fromLatin1(labels[static_cast<int>(value)]);
}

QStringList genresRowItemTypes(GenresRowItemFilter value)
{
    switch (value) {
    case GenresRowItemFilter::movies: return {QStringLiteral("Movie")};
    case GenresRowItemFilter::series: return {QStringLiteral("Series")};
    case GenresRowItemFilter::both: break;
    }
    return {QStringLiteral("Movie"), QStringLiteral("Series")};
}

QString genresRowItemFilterLabel(GenresRowItemFilter value)
{
    static const char* labels[] = {"Movies", "Series", "Both"};
    return QString::fromLatin1(labels[static_cast<int>(value)]);
}

QString audioPassthroughOutputWireValue(AudioPassthroughOutput value)
{
    return value == AudioPassthroughOutput::platform ? QStringLiteral("platform") : QStringLiteral("iec");
}

QString passthroughCodecWord(PassthroughCodec value)
{
    static const char* words[] = {"ac3", "eac3", "dts", "dtshd", "truehd"};
    return QString::fromLatin1(words[static_cast<int>(value)]);
}

} // namespace orvane
