// Initial focus and focus after route changes, on items built in C++ and a virtual clock.
#include "app/util/focus/initial_focus.h"

#include <clock/virtual_clock.h>

#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using namespace std::chrono_literals;

class InitialFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_.resize(400, 300);
        window_.show();
        window_.requestActivate();
    }
    QQuickItem* scope(QQuickItem* parent)
    {
        auto* item = new QQuickItem(parent);
        item->setFlag(QQuickItem::ItemIsFocusScope);
        item->setSize({400, 300});
        return item;
    }
    QQuickItem* focusable(QQuickItem* parent, qreal y)
    {
        auto* item = new QQuickItem(parent);
        item->setActiveFocusOnTab(true);
        item->setPosition({10, y});
        item->setSize({100, 40});
        return item;
    }

    testing::VirtualClock clock_;
    QQuickWindow window_;
};

TEST_F(InitialFocusTest, AListThatArrivesLateGetsFocusAtTheNextAttempt)
{
    QQuickItem* screen = scope(window_.contentItem());
    RequestInitialFocus request;
    request.setClock(clock_);
    request.setScope(screen);
    request.componentComplete();
    clock_.advance(1000ms);
    EXPECT_FALSE(request.done());
    EXPECT_TRUE(request.retryPending());
    QQuickItem* first = focusable(screen, 0);
    focusable(screen, 50);
    clock_.advance(50ms);
    EXPECT_TRUE(first->hasActiveFocus());
    EXPECT_TRUE(request.done());
}

TEST_F(InitialFocusTest, AScreenUnderADialogDoesNotTakeFocusUntilItIsOnTopAgain)
{
    QQuickItem* screen = scope(window_.contentItem());
    QQuickItem* play = focusable(screen, 0);
    RequestInitialFocus request;
    request.setClock(clock_);
    request.setScope(screen);
    request.setTarget(play);
    request.setCanClaim(false);
    request.componentComplete();
    clock_.advance(1s);
    EXPECT_FALSE(play->hasActiveFocus());
    EXPECT_FALSE(request.retryPending()); // no retries while another route is on top
    request.setCanClaim(true);
    clock_.advance(1ms);
    EXPECT_TRUE(play->hasActiveFocus());
}

TEST_F(InitialFocusTest, ANewTargetMovesFocusOnlyFromTheChrome)
{
    QQuickItem* sidebar = focusable(window_.contentItem(), 250);
    QQuickItem* screen = scope(window_.contentItem());
    QQuickItem* a = focusable(screen, 0);
    QQuickItem* b = focusable(screen, 50);
    RequestInitialFocus request;
    request.setClock(clock_);
    request.setScope(screen);
    request.componentComplete();
    clock_.advance(1ms);
    ASSERT_TRUE(a->hasActiveFocus());

    request.setTarget(b); // the user is inside the screen: nothing moves
    clock_.advance(1s);
    EXPECT_TRUE(a->hasActiveFocus());

    sidebar->forceActiveFocus();
    request.setChromeHasFocus(true);
    request.setTarget(a);
    clock_.advance(1ms);
    EXPECT_TRUE(a->hasActiveFocus());
}

TEST_F(InitialFocusTest, TheRouteObserverPrefersContentOverTheChrome)
{
    QQuickItem* page = scope(window_.contentItem());
    QQuickItem* chrome = new QQuickItem(page);
    QQuickItem* sidebarItem = focusable(chrome, 0);
    QQuickItem* content = focusable(page, 100);
    FocusRouteObserver observer;
    observer.setClock(clock_);
    observer.didPush(page);
    clock_.advance(1s);
    EXPECT_FALSE(content->hasActiveFocus()); // only under the TV layout

    observer.setEnabled(true);
    observer.setChromeRoots({chrome});
    observer.didPop(page);
    clock_.advance(1ms);
    EXPECT_TRUE(content->hasActiveFocus());
    EXPECT_FALSE(sidebarItem->hasActiveFocus());

    // A remembered focus inside the page is left alone.
    QQuickItem* other = focusable(page, 200);
    other->forceActiveFocus();
    observer.didPop(page);
    clock_.advance(1s);
    EXPECT_TRUE(other->hasActiveFocus());
}

} // namespace
} // namespace orvane
