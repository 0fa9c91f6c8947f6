#include "top_toolbar_state.h"

namespace orvane {

TopToolbarState::TopToolbarState(ChromeIdiom idiom, ChromeDataFeed::Sources sources, ChromeHooks hooks, QObject* parent)
    : ChromeHostState(ChromeHost::toolbar, idiom, std::move(sources), std::move(hooks), parent)
{
    connect(this, &ChromeHostState::currentPathChanged, this, &TopToolbarState::metricsChanged);
    connect(this, &ChromeHostState::entriesChanged, this, &TopToolbarState::metricsChanged);
}

void TopToolbarState::setShowBackButton(bool show)
{
    if (show == showBackButton_)
        return;
    showBackButton_ = show;
    emit metricsChanged();
}

void TopToolbarState::setAudioCurrent(bool audio)
{
    if (audio == audioCurrent_)
        return;
    audioCurrent_ = audio;
    emit metricsChanged();
}

ToolbarMetrics TopToolbarState::metrics(double windowWidth, double windowHeight) const
{
    ToolbarMetricsInput in;
    in.idiom = idiom_;
    in.clockBehavior = settings_.clockBehavior;
    in.currentPath = currentPath_;
    in.showBackButton = showBackButton_;
    in.audioCurrent = audioCurrent_;
    in.windowWidth = windowWidth;
    in.windowHeight = windowHeight;
    return toolbarMetrics(in);
}

QVariantMap TopToolbarState::metricsFor(double windowWidth, double windowHeight) const
{
    const ToolbarMetrics m = metrics(windowWidth, windowHeight);
    return {{QStringLiteral("height"), m.height()},
            {QStringLiteral("baseHeight"), m.baseHeight},
            {QStringLiteral("horizontalInset"), m.horizontalInset},
            {QStringLiteral("verticalInset"), m.verticalInset},
            {QStringLiteral("rowHeight"), m.rowHeight},
            {QStringLiteral("gap"), m.gap},
            {QStringLiteral("showClock"), m.showClock},
            {QStringLiteral("showAvatar"), m.showAvatar},
            {QStringLiteral("showBackArrow"), m.showBackArrow},
            {QStringLiteral("avatarLetterSize"), m.avatarLetterSize},
            {QStringLiteral("sideReserve"), m.sideReserve},
            {QStringLiteral("stacked"), m.stacked}};
}

} // namespace orvane
