#pragma once
// What the two download progress strips show: the app's own download strip (which download it
// names, its bar value and labels) and the label of a Seerr title's server-side download.
#include "app/ui/components/media_card_geometry.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

class AppLocalizations;

// One entry of the downloads service's active map, in map order.
struct DownloadEntryView {
    QString title;
    double fraction = -1; // negative when none can be computed
    bool completed = false;
    bool failed = false;
    bool queued = false;
    bool transcode = false; // the quality is not the source quality
    std::optional<std::int64_t> etaSeconds;
};

struct DownloadStripView {
    bool visible = false;
    QString title;
    std::optional<double> value; // none: indeterminate
    QString trailing;
    QString timeLine;
};

DownloadStripView downloadStripView(const std::vector<DownloadEntryView>& entries, int batchCount, int batchCompleted,
                                    const AppLocalizations& l10n);

struct SeerrDownloadSummaryView {
    double fraction = 0;
    bool importing = false;
    std::int64_t totalBytes = 0;
    std::int64_t downloadedBytes = 0;
};

// Gigabytes with one decimal when the reference is 1 GiB or more, otherwise the value's own unit.
QString sameUnitAs(std::int64_t value, std::int64_t reference);
double seerrBarScale(KitLayout layout, double desktopScale);

struct SeerrDownloadLabel {
    QString leading; // may be empty
    QString percent; // empty while importing
    QString importing; // set instead of the two above while importing
};
SeerrDownloadLabel seerrDownloadLabel(const SeerrDownloadSummaryView& summary, double width, const QString& prefix,
                                      const AppLocalizations& l10n);

} // namespace orvane
