// Back on a sign-in page: the scope of the page in front runs its screen's Back action; a
// scope whose page is covered lets Back pass to whoever is in front.
#include "app/ui/screens/auth/sign_in_back_scope.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(SignInBackScopeTest, OnlyTheScopeOfTheTopPageTakesBack)
{
    InlineBackInterceptor::resetForTesting();
    auto behind = std::make_unique<SignInBackScope>();
    behind->setCurrent(true);
    QSignalSpy behindBacks(behind.get(), &SignInBackScope::back);
    {
        SignInBackScope front;
        QSignalSpy frontBacks(&front, &SignInBackScope::back);
        // A page pushed over the first: the old one is no longer current.
        behind->setCurrent(false);
        EXPECT_FALSE(InlineBackInterceptor::handleBack()); // the new page has not become current yet
        front.setCurrent(true);
        EXPECT_TRUE(InlineBackInterceptor::handleBack());
        EXPECT_EQ(frontBacks.count(), 1);
        EXPECT_EQ(behindBacks.count(), 0);
    }
    // The front page is gone and the first is current again.
    behind->setCurrent(true);
    EXPECT_TRUE(InlineBackInterceptor::handleBack());
    EXPECT_EQ(behindBacks.count(), 1);
    behind.reset();
    EXPECT_FALSE(InlineBackInterceptor::handleBack());
    EXPECT_EQ(InlineBackInterceptor::size(), 0u);
}

} // namespace
} // namespace orvane
