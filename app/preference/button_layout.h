#pragma once
// Reorder-and-hide layouts per form factor (TV, mobile, desktop): the detail screen's action
// buttons, the player's on-screen buttons, the detail header's metadata items and the detail
// sections (hide only). Hidden ids and orders are texts of ids joined by ","; pieces are not
// trimmed and empty pieces are dropped.
#include "app/preference_constants/preference_constants.h"

#include <QSet>

#include <functional>
#include <map>
#include <vector>

namespace orvane {

class UserPreferences;

// Services the "offered" rules consult; a missing hook or one that throws counts as not offered
// (kids mode then counts as off).
struct LayoutOfferContext {
    std::function<bool()> kidsModeEnabled;
    std::function<bool()> seerrAvailable;         // companion service reports Seerr available
    std::function<bool()> pluginAvailable;        // companion service is available
    std::function<bool()> tmdbReviewsSupported;   // companion service serves TMDB reviews
    std::function<bool()> syncPlayAvailable;      // SyncPlay enabled and supported by the server
    std::function<bool()> incompleteRecordingsSupported;
    std::function<bool()> canManageLiveTv;
};
bool callOfferHook(const std::function<bool()>& hook);

// A label: message-catalogue key and English text.
struct LayoutLabel {
    QString key;
    QString english;
};

class ButtonLayout {
public:
    ButtonLayout(const Preference<QString>& hiddenTv, const Preference<QString>& hiddenMobile,
                 const Preference<QString>& hiddenDesktop, const Preference<QString>* orderTv = nullptr,
                 const Preference<QString>* orderMobile = nullptr, const Preference<QString>* orderDesktop = nullptr);

    static const ButtonLayout& detailButtonLayout();
    static const ButtonLayout& osdButtonLayout();
    static const ButtonLayout& detailMetadataLayout();
    static const ButtonLayout& detailSectionLayout();

    const Preference<QString>& hiddenPreference() const;
    bool hasOrder() const { return orderTv_ != nullptr; }
    const Preference<QString>& orderPreference() const; // requires hasOrder()

    QSet<QString> hidden(const UserPreferences& preferences) const;
    // The items in the user's order: an item the stored order does not mention stays behind the
    // item before it in the built-in order; unknown ids are ignored.
    template <typename Item>
    std::vector<Item> ordered(const UserPreferences& preferences, const std::vector<Item>& items,
                              const std::function<QString(const Item&)>& idOf) const
    {
        const std::vector<int> perm = orderedPositions(preferences, ids(items, idOf));
        std::vector<Item> out;
        for (int i : perm)
            out.push_back(items[static_cast<std::size_t>(i)]);
        return out;
    }

    static QStringList splitIds(const QString& text);

private:
    template <typename Item>
    static QStringList ids(const std::vector<Item>& items, const std::function<QString(const Item&)>& idOf)
    {
        QStringList out;
        for (const auto& item : items)
            out.append(idOf(item));
        return out;
    }
    std::vector<int> orderedPositions(const UserPreferences& preferences, const QStringList& ids) const;

    const Preference<QString>& hiddenTv_;
    const Preference<QString>& hiddenMobile_;
    const Preference<QString>& hiddenDesktop_;
    const Preference<QString>* orderTv_;
    const Preference<QString>* orderMobile_;
    const Preference<QString>* orderDesktop_;
};

enum class DetailButton {
    seerrRequest, seerrRequest4k, shuffle, restart, audio, subtitles, version, cast, trailer, watchWithGroup,
    watched, favorite, personalRating, playlist, tarselReport, download, deleteFiles, goToSeries, seerrWatchlist,
    seerrReportIssue, seerrManage, keepAsComplete, admin,
};
std::vector<DetailButton> allDetailButtons();
QString detailButtonId(DetailButton button);
LayoutLabel detailButtonLabel(DetailButton button);
std::optional<LayoutLabel> detailButtonSubtitle(DetailButton button);
bool detailButtonHideable(DetailButton button);
bool detailButtonAvailableInSeerrOnly(DetailButton button);
bool detailButtonIsOffered(DetailButton button, const LayoutOfferContext& context);
const std::vector<DetailButton>& detailButtonKidsModeOrder();

enum class OsdButton {
    syncPlay, favorite, speed, chapters, episodes, subtitles, audio, castAndCrew, cast, castControls, volume,
    quality, zoom, orientation, info, fullscreen, floatOnTop,
};
std::vector<OsdButton> allOsdButtons();
QString osdButtonId(OsdButton button);
LayoutLabel osdButtonLabel(OsdButton button);
bool osdButtonIsOffered(OsdButton button);

} // namespace orvane
