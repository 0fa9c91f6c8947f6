#include "app/ui/components/download_progress.h"

#include "app/l10n/app_localizations.h"
#include "app/util/download_utils.h"

#include <cmath>

namespace orvane {

DownloadStripView downloadStripView(const std::vector<DownloadEntryView>& entries, int batchCount, int batchCompleted,
                                    const AppLocalizations& l10n)
{
    const DownloadEntryView* chosen = nullptr;
    for (const auto& e : entries)
        if (!e.completed && !e.failed && !e.queued) {
            chosen = &e;
            break;
        }
    if (!chosen)
        for (const auto& e : entries)
            if (!e.completed && !e.failed && e.queued) {
                chosen = &e;
                break;
            }
    DownloadStripView view;
    if (!chosen)
        return view;
    view.visible = true;
    const bool batch = batchCount >= 1 && batchCompleted < batchCount;
    const bool finalising = chosen->fraction >= 0.99;
    if (!finalising && chosen->fraction >= 0)
        view.value = chosen->fraction;
    if (finalising)
        view.trailing = l10n.tr(u"finalizingDownload");
    else if (chosen->queued)
        view.trailing = l10n.tr(u"queuedDownload");
    else if (chosen->fraction >= 0)
        view.trailing = QString::number(static_cast<int>(std::trunc(chosen->fraction * 100))) + u'%';
    view.title = batch ? l10n.message(u"downloadingBatchProgress", {batchCompleted + 1, batchCount, chosen->title})
                       : l10n.message(u"downloadingFile", {chosen->title});
    if (chosen->transcode && !chosen->queued) {
        view.timeLine = chosen->etaSeconds ? l10n.message(u"timeRemaining", {formatEta(*chosen->etaSeconds)})
                                           : l10n.tr(u"transcodingTimeRemainingUnavailable");
    }
    return view;
}

QString sameUnitAs(std::int64_t value, std::int64_t reference)
{
    if (reference > 1073741823)
        return QString::number(static_cast<double>(value) / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
    return formatBytes(value);
}

double seerrBarScale(KitLayout layout, double desktopScale)
{
    switch (layout) {
    case KitLayout::tv: return 1.1;
    case KitLayout::phone: return 1.0;
    case KitLayout::desktop: return desktopScale;
    }
    return 1.0;
}

SeerrDownloadLabel seerrDownloadLabel(const SeerrDownloadSummaryView& summary, double width, const QString& prefix,
                                      const AppLocalizations& l10n)
{
    auto withPrefix = [&](const QString& text) { return prefix.isEmpty() ? text : prefix + QStringLiteral(" · ") + text; };
    SeerrDownloadLabel label;
    if (summary.importing) {
        label.importing = withPrefix(l10n.tr(u"seerrImportingStatus"));
        return label;
    }
    label.percent = l10n.message(u"seerrPercentValue", {static_cast<qint64>(std::llround(summary.fraction * 100))});
    if (summary.totalBytes > 0) {
        const QString downloaded = sameUnitAs(summary.downloadedBytes, summary.totalBytes);
        const QString total = sameUnitAs(summary.totalBytes, summary.totalBytes);
        if (width >= 260)
            label.leading = withPrefix(l10n.message(u"seerrDownloadingSize", {downloaded, total}));
        else if (width >= 90)
            label.leading = withPrefix(l10n.message(u"seerrDownloadedOfTotal", {downloaded, total}));
    } else if (width >= 90) {
        label.leading = withPrefix(l10n.tr(u"seerrDownloading"));
    }
    return label;
}

} // namespace orvane
