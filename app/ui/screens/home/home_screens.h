#pragma once
// HomeScreens (QML singleton of Orvane.Home): hands the app's root scene the controller of the
// signed-in user's home screen. The app's wiring installs where the user's HomeViewModel comes
// from; without a signed-in user there is no controller and the root scene shows its
// placeholder.
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

#include "app/ui/screens/home/home_row_layout.h"

namespace orvane {

class HomeScreenController;
class HomeViewModel;
class MediaBarRepository;

class HomeScreens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeScreens)
    QML_SINGLETON

public:
    using Provider = std::function<std::shared_ptr<HomeViewModel>()>;
    explicit HomeScreens(QObject* parent = nullptr);
    ~HomeScreens() override;

    static void setProvider(Provider provider, HomeLayoutSettings layout = {});
    // Where the user's media-bar repository comes from (none: no media bar).
    using MediaBarProvider = std::function<std::shared_ptr<MediaBarRepository>()>;
    static void setMediaBarProvider(MediaBarProvider provider);

    // The controller over the current user's view model (the same one while the user stays).
    Q_INVOKABLE QObject* controller();

private:
    std::weak_ptr<HomeViewModel> model_;
    std::unique_ptr<HomeScreenController> controller_;
};

} // namespace orvane
