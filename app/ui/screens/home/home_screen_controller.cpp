#include "app/ui/screens/home/home_screen_controller.h"

#include "app/ui/screens/home/home_rows_model.h"
#include "app/ui/screens/home/home_view_model.h"

namespace orvane {

HomeScreenController::HomeScreenController(std::shared_ptr<HomeViewModel> viewModel, HomeLayoutSettings layout,
                                           Clock& clock, QObject* parent)
    : QObject(parent), viewModel_(std::move(viewModel)), layout_(layout), clock_(clock),
      rows_(std::make_unique<HomeRowsModel>(*viewModel_, layout, clock))
{
}

HomeScreenController::~HomeScreenController() = default;

QObject* HomeScreenController::rowsObject() const
{
    return rows_.get();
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
