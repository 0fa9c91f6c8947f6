#pragma once
// The QML face of the home view model: HomeRowsModel lists the visible rows with their geometry
// and one HomeRowItemsModel per row for the row's cards. Changes reach the views as inserts,
// removals and data changes rather than resets, so row and card delegates (and the focus they
// hold) survive paging, refreshes and user-data updates.
#include <QAbstractListModel>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <vector>

#include <orvane_core/clock.h>

#include "app/data/models/home_row.h"
#include "app/ui/screens/home/home_row_layout.h"

namespace orvane {

class HomeRowPrefetch;
class HomeViewModel;
class ImageApi;

// The artwork address of one card, sized for the card's height in physical pixels.
QString homeCardImageUrl(const AggregatedItem& item, HomeImageType type, ImageApi& images, int maxHeight);
// The landscape artwork of an open modern card (image height in physical pixels).
QString homeFocusedImageUrl(const AggregatedItem& item, ImageApi& images, int maxHeight, bool seriesThumbnails);

class HomeRowItemsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ItemRole = Qt::UserRole + 1,
        ItemIdRole,
        ImageUrlRole,
        NameRole,
        FocusedImageUrlRole, // modern rows: the landscape artwork of the open card
        CardAspectRole,      // classic rows: width over height of this card
        CardImageHeightRole,
        TitleLineRole,
        SubtitleRole,
        OpenSubtitleRole,
        OverviewRole,
        CommunityRatingRole,
        CriticRatingRole,
        PersonalRatingRole,
        ExpansionKeyRole,    // server id and id, then the row position
        SeerrMediaTypeRole,
        IconRole,            // library buttons
        WideImageRole,       // genres row: the artwork is landscape
        ChannelNameRole,     // on-now cards: the programme's channel, its picture and logo,
        ProgrammePictureRole,
        ChannelLogoRole,
        AiringProgressRole,  // and how far it has run (undefined without an airing window)
    };
    HomeRowItemsModel(ImageApi* images, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(items_.size()); }

    void setRow(const HomeRow& row, const HomeRowLayout& layout, int rowIndex, double pixelRatio);
    const HomeRow& row() const { return row_; }
    const std::vector<AggregatedItem>& items() const { return items_; }
    QString imageUrlAt(int index) const;
    Q_INVOKABLE QVariantMap get(int index) const;

signals:
    void countChanged();

private:
    double aspectAt(int index) const;

    ImageApi* images_;
    std::vector<AggregatedItem> items_;
    HomeRow row_;
    HomeRowLayout layout_;
    HomeRowStyle style_;
    HomeImageType type_ = HomeImageType::poster;
    int rowIndex_ = 0;
    double pixelRatio_ = 1;
};

class HomeRowsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool tvLayout READ tvLayout CONSTANT)
    Q_PROPERTY(double rowsTopInset READ rowsTopInset CONSTANT)
    Q_PROPERTY(double topMargin READ topMargin CONSTANT)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool modernStyle READ modernStyle CONSTANT)
    Q_PROPERTY(bool infoOverlay READ infoOverlay CONSTANT)
    Q_PROPERTY(double infoTop READ infoTop CONSTANT)
    Q_PROPERTY(QString layoutName READ layoutName CONSTANT)
    Q_PROPERTY(QString watchedIndicatorBehavior READ watchedIndicatorBehavior CONSTANT)
    Q_PROPERTY(bool cardFocusExpansion READ cardFocusExpansion CONSTANT)
    Q_PROPERTY(bool delayCardExpansion READ delayCardExpansion CONSTANT)
    Q_PROPERTY(int cardTransitionMs READ cardTransitionMs CONSTANT)
    Q_PROPERTY(bool hideHomeMediaDescription READ hideHomeMediaDescription CONSTANT)

public:
    enum Role {
        RowIdRole = Qt::UserRole + 1,
        TitleRole,
        RowTypeRole,
        IsLoadingRole,
        IsAudioRole,
        ItemsRole,
        HasMoreRole,
        ImageTypeRole,
        CardWidthRole,
        ImageHeightRole,
        StripHeightRole,
        SlotHeightRole,
        SpacingRole,
        HeadroomRole,
        FocusableRole,
        BuilderRole,         // "loading", "liveTv", "onNowShowcase", "libraryButtons", "media"
        ModernRole,
        GlideRole,
        ModernStaticRole,
        SeerrFilterRole,
        GenreAccentRole,
        MediaTypeBadgesRole,
        SubtitleTextRole,
        CollapsedWidthRole,
        ExpandedWidthRole,
        MaximumWidthRole,
        ItemExtentRole,
        BaseHeightRole,
        ContentHeightRole,
        LeadingInsetRole,
        StripTopPaddingRole,
        HeaderHeightRole,
        TopSpacingRole,
        MetadataBudgetRole,
    };

    HomeRowsModel(HomeViewModel& viewModel, HomeLayoutSettings layout, Clock& clock, QObject* parent = nullptr);
    ~HomeRowsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool tvLayout() const { return layout_.settings().layout == HomeLayout::tv; }
    double rowsTopInset() const { return layout_.rowsTopInset(); }
    double topMargin() const { return layout_.topMargin(); }
    double contentHeight() const { return layout_.contentHeight(rows_); }
    bool isLoading() const;
    bool modernStyle() const { return layout_.settings().modernStyle; }
    bool infoOverlay() const { return layout_.showsInfoOverlay(); }
    double infoTop() const { return layout_.infoTop(); }
    QString layoutName() const;
    QString watchedIndicatorBehavior() const { return layout_.settings().watchedIndicatorBehavior; }
    bool cardFocusExpansion() const { return layout_.settings().cardFocusExpansion; }
    bool delayCardExpansion() const { return layout_.settings().delayCardExpansion; }
    int cardTransitionMs() const { return layout_.settings().cardTransitionMs; }
    bool hideHomeMediaDescription() const { return layout_.settings().hideHomeMediaDescription; }
    const std::vector<HomeRow>& rows() const { return rows_; }
    HomeRowItemsModel* itemsAt(int row) const;
    const HomeRowLayout& layout() const { return layout_; }
    HomeRowPrefetch& prefetch() { return *prefetch_; }

    // The row Up or Down leads to; -1 when none.
    Q_INVOKABLE int nextFocusableRow(int from, bool up) const;
    Q_INVOKABLE bool isFocusable(int row) const;
    Q_INVOKABLE int firstFocusableRow() const;
    // The scroll offset at which `row` rests, for a viewport of the given height.
    Q_INVOKABLE double snapOffset(int row, double viewportHeight) const;
    Q_INVOKABLE double rowOffset(int row) const;
    // The row whose resting offset is nearest to a free scroll's end.
    Q_INVOKABLE int rowNearestOffset(double offset, double viewportHeight) const;
    // The row's cards up to `lastVisible` are shown: load the next page when near its end, and
    // prefetch the artwork just beyond.
    Q_INVOKABLE void cardsShown(int row, int lastVisible);
    // Rows near the viewport: prefetch their first cards' artwork after a short pause.
    Q_INVOKABLE void rowsShown(int firstRow, int lastRow);
    // A card of a row took focus: in a modern row the open artwork of its neighbours is warmed.
    Q_INVOKABLE void cardFocused(int row, int index);
    Q_INVOKABLE void returnedToHome();
    // The width of the screen the rows are shown on (modern cards open up to it).
    Q_INVOKABLE void setScreenWidth(double width);

signals:
    void layoutChanged();
    void loadingChanged();

private:
    void sync();
    void fillItems(int index);
    // The open-card artwork of these cards of a modern row, at the open card's decode width.
    void prefetchOpenArtwork(int row, std::initializer_list<int> indices);

    HomeViewModel& viewModel_;
    HomeRowLayout layout_;
    std::vector<HomeRow> rows_;
    std::vector<HomeRowItemsModel*> items_;
    std::unique_ptr<HomeRowPrefetch> prefetch_;
};

} // namespace orvane
