#pragma once
// Kit (QML singleton of Orvane.Components): the C++ rules the cards, rows, badges, skeletons,
// info rows, markdown and download strips of the kit draw from. The shell sets the interface
// layout and the desktop scale; everything else is a plain function of its arguments.
//
//   MediaCard { item: model.item; width: 150; height: Kit.aspectRatioForType(item.Type) ... }
#include "app/ui/components/media_card_geometry.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace orvane {

class KitFacade : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Kit)
    QML_SINGLETON
    // "desktop", "tv" or "phone".
    Q_PROPERTY(QString layout READ layoutName WRITE setLayoutName NOTIFY layoutChanged)
    Q_PROPERTY(double desktopScale READ desktopScale WRITE setDesktopScale NOTIFY layoutChanged)
    Q_PROPERTY(double focusScale READ focusScale NOTIFY layoutChanged)
    Q_PROPERTY(double focusRingOutset READ focusRingOutset NOTIFY layoutChanged)
public:
    static KitFacade* instance();
    static KitFacade* create(QQmlEngine*, QJSEngine*);

    KitLayout layout() const { return layout_; }
    void setLayout(KitLayout layout);
    QString layoutName() const;
    void setLayoutName(const QString& name);
    double desktopScale() const { return desktopScale_; }
    void setDesktopScale(double scale);
    double focusScale() const { return MediaCardGeometry::focusScale(layout_); }
    double focusRingOutset() const { return MediaCardGeometry::focusRingOutset(layout_); }

    // The colour at `alpha` opacity (0..1).
    Q_INVOKABLE QColor withAlpha(const QColor& colour, double alpha) const;

    // ---- media cards ----
    Q_INVOKABLE double aspectRatioForType(const QVariant& type) const;
    Q_INVOKABLE double focusGap(double width, double minimum = 12) const;
    Q_INVOKABLE double layoutHeight(double aspectRatio, double width, double baseFontSize, double baseLineHeight,
                                    bool hasSubtitle = false) const;
    Q_INVOKABLE double genreLabelFontSize(double width) const { return MediaCardGeometry::genreLabelFontSize(width); }
    Q_INVOKABLE int maxDecodeWidth(double sourceAspectRatio, double cardAspectRatio) const;
    // The card's inputs from an item view: type, title, favourite, played, unplayedCount
    // (-1 when none), playedPercentage (0 when none).
    Q_INVOKABLE QVariantMap cardInputs(const QVariantMap& item) const;
    // "none", "seerrStatus", "watched" or "unplayedCount". `behavior` is the watched-indicator
    // setting's name; `unplayedCount` and `seerrStatus` below 0 mean none.
    Q_INVOKABLE QString cornerIndicator(const QString& behavior, bool played, const QString& type, int unplayedCount,
                                        int seerrStatus) const;
    Q_INVOKABLE bool showsSeerrMediaTypeBadge(const QString& mediaType) const;
    Q_INVOKABLE double watchedBadgeIconSize(double diameter) const;
    Q_INVOKABLE QString unplayedBadgeLabel(qint64 count) const;

    // ---- text ----
    Q_INVOKABLE QString stripMarkdown(const QString& text) const;
    // Blocks of Kit's markdown parse, strong text and inline code in `onSurface`, links in `accent`.
    Q_INVOKABLE QVariantList markdownBlocks(const QString& markdown, const QColor& onSurface, const QColor& accent) const;
    Q_INVOKABLE bool isWebLink(const QString& address) const;
    Q_INVOKABLE QVariantList infoRowParts(const QVariantMap& item, const QString& preformatted = {}) const;
    Q_INVOKABLE QString seasonalHolidayTitle(const QString& holidayKey) const;
    Q_INVOKABLE QString reviewMeta(const QVariant& rating, const QVariant& createdAt) const;
    Q_INVOKABLE QString reviewAvatarLetter(const QString& author) const;
    // A count with thousands separators: 1234567 -> "1,234,567".
    Q_INVOKABLE QString formatCount(qint64 count) const;

    // ---- rows and skeletons ----
    Q_INVOKABLE double modernDetailsOpacity(double progress) const;
    Q_INVOKABLE double modernMetadataBudget(bool hideHomeMediaDescription, bool additionalRatings) const;
    Q_INVOKABLE double modernPosterOpacity(double t) const;
    // See modernDetailsWidth (modern_row.h); the TV bound follows the kit's layout.
    Q_INVOKABLE double modernDetailsWidth(bool attached, double viewport, double offset, bool hovered, int index,
                                          int count, double expandedWidth, double itemExtent, double spacing,
                                          double leading, double maximumWidth, double trailing) const;
    Q_INVOKABLE double infoAreaHeight() const;
    Q_INVOKABLE QVariantMap libraryGridLayout(double offeredWidth, double sideInset, double cardWidth,
                                              double aspectRatio) const;
    Q_INVOKABLE QVariantMap musicBrowseSizes() const;
    // The library skeleton's card width: `fixedWidth` when above 0, else the poster size's
    // (by name) base height times the aspect ratio and the desktop scale.
    Q_INVOKABLE double skeletonCardWidth(double fixedWidth, const QString& posterSize, double aspectRatio) const;
    Q_INVOKABLE QString iconForType(const QString& type) const { return MediaCardGeometry::iconForType(type); }

    // The measures of the detail skeletons for a screen (see DetailScreenSkeleton.qml).
    Q_INVOKABLE QVariantMap detailSkeleton(double width, double height, const QString& navbarPosition, double safeTop,
                                           double safeLeft, double safeRight) const;

    // ---- download strips ----
    // Entries: maps of title, fraction, completed, failed, queued, transcode, etaSeconds (absent
    // when unknown). Answers visible, title, value (-1 indeterminate), trailing, timeLine.
    Q_INVOKABLE QVariantMap downloadStrip(const QVariantList& entries, int batchCount, int batchCompleted) const;
    // Summary: fraction, importing, totalBytes, downloadedBytes. Answers leading, percent, importing.
    Q_INVOKABLE QVariantMap seerrDownloadLabel(const QVariantMap& summary, double width, const QString& prefix) const;
    Q_INVOKABLE double seerrBarScale() const;

signals:
    void layoutChanged();

private:
    KitFacade() = default;
    KitLayout layout_ = KitLayout::desktop;
    double desktopScale_ = 1.0;
};

} // namespace orvane
