#include "app/ui/screens/home/home_screens.h"

#include "app/ui/screens/home/home_screen_controller.h"
#include "app/ui/screens/home/home_view_model.h"

namespace orvane {
namespace {

HomeScreens::Provider& provider()
{
    static HomeScreens::Provider p;
    return p;
}

HomeScreens::MediaBarProvider& mediaBarProvider()
{
    static HomeScreens::MediaBarProvider p;
    return p;
}

HomeLayoutSettings& layoutSettings()
{
    static HomeLayoutSettings settings;
    return settings;
}

} // namespace

HomeScreens::HomeScreens(QObject* parent) : QObject(parent) {}

HomeScreens::~HomeScreens() = default;

void HomeScreens::setProvider(Provider p, HomeLayoutSettings layout)
{
    provider() = std::move(p);
    layoutSettings() = layout;
}

void HomeScreens::setMediaBarProvider(MediaBarProvider p)
{
    mediaBarProvider() = std::move(p);
}

QObject* HomeScreens::controller()
{
    std::shared_ptr<HomeViewModel> model = provider() ? provider()() : nullptr;
    if (!model) {
        controller_.reset();
        return nullptr;
    }
    if (!controller_ || model_.lock() != model) {
        model_ = model;
        controller_ = std::make_unique<HomeScreenController>(model, layoutSettings(), defaultClock());
        if (mediaBarProvider())
            controller_->setMediaBarRepository(mediaBarProvider()());
        controller_->start();
    }
    return controller_.get();
}

} // namespace orvane
