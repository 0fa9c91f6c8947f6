#include "left_sidebar_state.h"

using namespace std::chrono_literals;

namespace orvane {

LeftSidebarState::LeftSidebarState(ChromeIdiom idiom, ChromeDataFeed::Sources sources, ChromeHooks hooks, QObject* parent)
    : ChromeHostState(ChromeHost::sidebar, idiom, sources, std::move(hooks), parent),
      clock_(sources.clock ? *sources.clock : defaultClock())
{
    connect(this, &ChromeHostState::navigatedAway, this, [this] { navigatedAway_ = true; });
    armFocusGate();
}

void LeftSidebarState::setLibrariesOpen(bool open)
{
    if (open == librariesOpen_)
        return;
    librariesOpen_ = open;
    emit layoutChanged();
}

void LeftSidebarState::expand()
{
    if (expanded_)
        return;
    expanded_ = true;
    emit layoutChanged();
    labelTimer_ = clock_.schedule(idiom_ == ChromeIdiom::tv ? 150ms : 100ms, this, [this] {
        labelsVisible_ = true;
        emit layoutChanged();
    });
}

void LeftSidebarState::collapse()
{
    if (!expanded_)
        return;
    labelTimer_.cancel();
    expanded_ = false;
    labelsVisible_ = false;
    librariesOpen_ = false;
    emit layoutChanged();
}

void LeftSidebarState::armFocusGate()
{
    gateOpen_ = false;
    emit layoutChanged();
    gateTimer_ = clock_.schedule(600ms, this, [this] {
        gateOpen_ = true;
        emit layoutChanged();
        if (hadFocus_ && !expanded_) {
            expand();
            emit gateOpened();
        }
    });
}

QString LeftSidebarState::scopeFocusChanged(bool hasFocus)
{
    QString todo;
    if (hasFocus && !hadFocus_) {
        if (returnPending_) {
            returnPending_ = false;
            collapse();
            todo = QStringLiteral("content");
        } else if (gateOpen_) {
            expand();
            todo = QStringLiteral("home");
        }
    } else if (!hasFocus && hadFocus_ && gateOpen_) {
        collapse();
    }
    hadFocus_ = hasFocus;
    return todo;
}

void LeftSidebarState::focusMoved() { returnPending_ = false; }

void LeftSidebarState::returnedToPage()
{
    returnPending_ = navigatedAway_;
    navigatedAway_ = false;
}

} // namespace orvane
