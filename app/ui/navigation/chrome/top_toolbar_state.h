#pragma once
// TopToolbarState: the toolbar's entries and, for a window size, its measures (height, insets,
// gaps, clock, avatar, back arrow, side reserve, stacked or row arrangement).
#include "chrome_host_state.h"

namespace orvane {

class TopToolbarState : public ChromeHostState {
    Q_OBJECT
    Q_PROPERTY(bool showBackButton READ showBackButton WRITE setShowBackButton NOTIFY metricsChanged)
    Q_PROPERTY(bool audioCurrent READ audioCurrent WRITE setAudioCurrent NOTIFY metricsChanged)
public:
    TopToolbarState(ChromeIdiom idiom, ChromeDataFeed::Sources sources, ChromeHooks hooks, QObject* parent = nullptr);

    bool showBackButton() const { return showBackButton_; }
    void setShowBackButton(bool show);
    bool audioCurrent() const { return audioCurrent_; }
    void setAudioCurrent(bool audio);

    ToolbarMetrics metrics(double windowWidth, double windowHeight) const;
    Q_INVOKABLE QVariantMap metricsFor(double windowWidth, double windowHeight) const;

signals:
    void metricsChanged();

private:
    bool showBackButton_ = false;
    bool audioCurrent_ = false;
};

} // namespace orvane
