#include "app/ui/screens/home/home_screen_controller.h"

#include "app/ui/components/modern_row.h"
#include "app/ui/screens/home/home_rows_model.h"
#include "app/ui/screens/home/home_view_model.h"
#include "app/ui/widgets/media_bar/media_bar_slide.h"
#include "app/data/repositories/media_bar_repository.h"

#include <QDateTime>

namespace orvane {

HomeScreenController::HomeScreenController(std::shared_ptr<HomeViewModel> viewModel, HomeLayoutSettings layout,
                                           Clock& clock, QObject* parent)
    : QObject(parent), viewModel_(std::move(viewModel)), layout_(layout), clock_(clock),
      rows_(std::make_unique<HomeRowsModel>(*viewModel_, layout, clock)),
      cardExpansion_(std::make_unique<ModernCardExpansion>(clock))
{
    connect(rows_.get(), &HomeRowsModel::layoutChanged, this, &HomeScreenController::mediaBarRowPeekChanged);
}

HomeScreenController::~HomeScreenController() = default;


QObject* HomeScreenController::rowsObject() const
{
    return rows_.get();
}

double HomeScreenController::mediaBarRowPeek() const
{
    return rows_->layout().mediaBarRowPeek(rows_->rows());
}

QObject* HomeScreenController::cardExpansionObject() const
{
    return cardExpansion_.get();
}

void HomeScreenController::setScrolledToTop(bool top)
{
    if (scrolledToTop_ == top)
        return;
    scrolledToTop_ = top;
    emit scrolledToTopChanged();
}

void HomeScreenController::start()
{
    auto run = [](std::shared_ptr<HomeViewModel> model) -> QCoro::Task<void> {
        co_await model->showCachedRows();
        HomeViewModel::LoadOptions options;
        co_await model->load(options);
    };
    run(viewModel_);
    loadMediaBar();
}

void HomeScreenController::setMediaBarRepository(std::shared_ptr<MediaBarRepository> repository)
{
    mediaBarRepository_ = std::move(repository);
}

void HomeScreenController::setMediaBar(QString status, QVariantList slides, QString error)
{
    mediaBarStatus_ = std::move(status);
    mediaBarSlides_ = std::move(slides);
    mediaBarError_ = std::move(error);
    emit mediaBarChanged();
    // A ready bar without slides takes no room and no focus.
    const bool included = mediaBarStatus_ != QLatin1String("disabled")
                          && !(mediaBarStatus_ == QLatin1String("ready") && mediaBarSlides_.isEmpty());
    if (included != mediaBarIncluded_) {
        mediaBarIncluded_ = included;
        emit mediaBarIncludedChanged();
    }
}

QCoro::Task<void> HomeScreenController::loadMediaBar()
{
    if (!mediaBarRepository_)
        co_return;
    const std::uint64_t load = ++mediaBarLoads_;
    std::shared_ptr<MediaBarRepository> repository = mediaBarRepository_;
    std::weak_ptr<bool> alive = alive_;
    if (mediaBarStatus_ != QLatin1String("ready"))
        setMediaBar(QStringLiteral("loading"), {}, {});
    const MediaBarState state = co_await repository->loadItems();
    // A newer load (or the controller's end) makes this answer stale.
    if (alive.expired() || load != mediaBarLoads_)
        co_return;
    switch (state.kind) {
    case MediaBarState::Kind::ready: {
        const QDateTime now = clock_.wallNow();
        QVariantList slides;
        for (const MediaBarSlideItem& item : state.slides)
            slides.push_back(MediaBarSlide::fromSlideItem(item).toVariant(now));
        setMediaBar(QStringLiteral("ready"), std::move(slides), {});
        break;
    }
    case MediaBarState::Kind::error:
        setMediaBar(QStringLiteral("error"), {}, state.error);
        break;
    case MediaBarState::Kind::loading:
    case MediaBarState::Kind::disabled:
        setMediaBar(QStringLiteral("disabled"), {}, {});
        break;
    }
}

void HomeScreenController::retryMediaBar()
{
    loadMediaBar();
}

void HomeScreenController::openMediaBarItem(const QString& route)
{
    QVariantMap item;
    for (const QVariant& slide : std::as_const(mediaBarSlides_)) {
        const QVariantMap map = slide.toMap();
        const MediaBarSlide s = MediaBarSlide::fromVariant(map);
        if (s.destination(false) == route || s.destination(true) == route) {
            item = map;
            break;
        }
    }
    item.insert(QStringLiteral("route"), route);
    emit itemActivated(item, QStringLiteral("mediaBar"));
    emit navigationRequested(route);
}

void HomeScreenController::selectItem(int row, int index)
{
    HomeRowItemsModel* items = rows_->itemsAt(row);
    if (!items || index < 0 || index >= items->count())
        return;
    const QVariantMap item = items->get(index);
    selectionCommit_ = clock_.schedule(kSelectionCommit, this, [this, item] {
        if (selectedItem_ != item) {
            selectedItem_ = item;
            emit selectedItemChanged();
        }
        if (!selectionActive_) {
            selectionActive_ = true;
            emit selectionActiveChanged();
        }
        selectionExpiry_ = clock_.schedule(kSelectionActive, this, [this] {
            selectionActive_ = false;
            emit selectionActiveChanged();
        });
    });
}

void HomeScreenController::activateItem(int row, int index)
{
    HomeRowItemsModel* items = rows_->itemsAt(row);
    if (!items || index < 0 || index >= items->count())
        return;
    const QVariantMap item = items->get(index);
    if (selectedItem_ != item) {
        selectedItem_ = item;
        emit selectedItemChanged();
    }
    emit itemActivated(item, rows_->rows()[static_cast<std::size_t>(row)].id);
    const QString route = item.value(QStringLiteral("route")).toString();
    if (!route.isEmpty())
        emit navigationRequested(route);
}

void HomeScreenController::requestContextMenu(int row, int index)
{
    HomeRowItemsModel* items = rows_->itemsAt(row);
    if (!items || index < 0 || index >= items->count())
        return;
    const HomeRowType type = rows_->rows()[static_cast<std::size_t>(row)].rowType;
    emit contextMenuRequested(items->get(index), type == HomeRowType::resume || type == HomeRowType::nextUp);
}

void HomeScreenController::openRoute(const QString& route)
{
    if (!route.isEmpty())
        emit navigationRequested(route);
}

void HomeScreenController::openSettings()
{
    emit settingsRequested();
}

void HomeScreenController::requestNavbarFocus()
{
    emit navbarFocusRequested();
}

void HomeScreenController::noteLeavingHome()
{
    away_ = true;
}

void HomeScreenController::returnedToHome()
{
    if (!away_)
        return;
    away_ = false;
    viewModel_->returnedToHome();
}

void HomeScreenController::cardFocusSettled(int, int)
{
}

} // namespace orvane

namespace orvane {

QVariantMap HomeScreenController::rowShift(int row, int focusedRow, double rowTop, double viewport, bool pinned) const
{
    const HomeRowLayout& layout = rows_->layout();
    const bool fullScreen = layout.fullScreenRows();
    const bool modern = layout.settings().modernStyle;
    const bool revealed = layout.showsInfoOverlay();
    HomeRowShift shift;
    if (row >= 0 && row < rows_->rowCount() && (revealed || (modern && fullScreen))) {
        const double extent = rows_->layout().metricsFor(rows_->rows()[static_cast<std::size_t>(row)]).slotHeight;
        const double anchor = layout.rowsTopInset();
        const int focused = std::max(0, focusedRow);
        const bool classic = !fullScreen && !modern;
        const double clipTop = classicHomeRowOverlayClipTop(pinned, anchor, extent, rowTop);
        shift = homeRowShiftFor(classic, modern && fullScreen, row == focused, revealed, std::abs(row - focused), clipTop,
                                anchor, extent, rowTop, viewport);
    }
    return {{QStringLiteral("offstage"), shift.offstage},
            {QStringLiteral("ignorePointer"), shift.ignorePointer},
            {QStringLiteral("opacity"), shift.opacity},
            {QStringLiteral("lift"), shift.lift},
            {QStringLiteral("clipTop"), shift.clipTop}};
}

} // namespace orvane
