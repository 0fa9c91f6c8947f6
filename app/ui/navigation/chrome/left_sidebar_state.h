#pragma once
// LeftSidebarState: the rail's width and label state, its libraries group, and the focus gate:
// for the first 600 ms of its life focus entering or leaving the rail neither widens nor narrows
// it; focus that comes back right after a navigation started from the rail is handed on to the
// page instead of opening it.
#include "chrome_host_state.h"

namespace orvane {

class LeftSidebarState : public ChromeHostState {
    Q_OBJECT
    Q_PROPERTY(bool expanded READ expanded NOTIFY layoutChanged)
    Q_PROPERTY(bool labelsVisible READ labelsVisible NOTIFY layoutChanged)
    Q_PROPERTY(bool librariesOpen READ librariesOpen WRITE setLibrariesOpen NOTIFY layoutChanged)
    Q_PROPERTY(bool focusGateOpen READ focusGateOpen NOTIFY layoutChanged)
public:
    LeftSidebarState(ChromeIdiom idiom, ChromeDataFeed::Sources sources, ChromeHooks hooks, QObject* parent = nullptr);

    bool expanded() const { return expanded_; }
    bool labelsVisible() const { return labelsVisible_; }
    bool librariesOpen() const { return librariesOpen_; }
    void setLibrariesOpen(bool open);
    bool focusGateOpen() const { return gateOpen_; }

    Q_INVOKABLE void expand();
    Q_INVOKABLE void collapse();
    Q_INVOKABLE void armFocusGate();
    // The sidebar scope's focus changed. Returns what the rail should do with focus now:
    // "content" (hand it to the page), "home" (move it to Home unless an entry below the scope
    // holds it) or "".
    Q_INVOKABLE QString scopeFocusChanged(bool hasFocus);
    // Any focus change anywhere (after the scope's own notification).
    Q_INVOKABLE void focusMoved();
    // The page was shown again after the route above it was popped.
    Q_INVOKABLE void returnedToPage();
    bool returnToContentPending() const { return returnPending_; }

signals:
    void layoutChanged();
    // The gate opened while focus sat in the rail: the rail has widened.
    void gateOpened();

private:
    Clock& clock_;
    bool expanded_ = false;
    bool labelsVisible_ = false;
    bool librariesOpen_ = false;
    bool gateOpen_ = false;
    bool hadFocus_ = false;
    bool navigatedAway_ = false;
    bool returnPending_ = false;
    ScopedTimer labelTimer_;
    ScopedTimer gateTimer_;
};

} // namespace orvane
