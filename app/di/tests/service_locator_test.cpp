#include "app/di/service_locator.h"

#include <orvane/testing/run_task.h>

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::runTask;

namespace {

struct Counted {
    explicit Counted(int v = 0) : value(v) { ++built; }
    int value;
    static inline int built = 0;
};
struct Other {};

class ServiceLocatorTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::built = 0; }
    std::vector<int> disposed;
    ServiceLocator sl; // last: its dispose actions record into `disposed`
    std::function<void(Counted&)> recordDispose() { return [this](Counted& c) { disposed.push_back(c.value); }; }
};

TEST_F(ServiceLocatorTest, KindsBuildWhenTheyShould)
{
    sl.registerSingleton<Counted>(std::make_shared<Counted>(1));
    EXPECT_EQ(Counted::built, 1);
    sl.registerLazySingleton<Other>([] { return std::make_shared<Other>(); });
    EXPECT_FALSE(sl.isBuilt<Other>());
    Other* first = &sl.get<Other>();
    EXPECT_TRUE(sl.isBuilt<Other>());
    EXPECT_EQ(first, &sl.get<Other>()); // one instance
    EXPECT_EQ(sl.get<Counted>().value, 1);
}

TEST_F(ServiceLocatorTest, SecondRegistrationIsRefusedAndKeepsTheFirst)
{
    sl.registerSingleton<Counted>(std::make_shared<Counted>(1));
    EXPECT_THROW(sl.registerSingleton<Counted>(std::make_shared<Counted>(2)), ServiceAlreadyRegistered);
    EXPECT_THROW(sl.registerLazySingleton<Counted>([] { return std::make_shared<Counted>(3); }),
                 ServiceAlreadyRegistered);
    EXPECT_EQ(sl.get<Counted>().value, 1);
    EXPECT_EQ(sl.registrationLog().size(), 1u);
}

TEST_F(ServiceLocatorTest, LookupOfAnUnregisteredTypeFails)
{
    EXPECT_THROW(sl.get<Counted>(), ServiceNotRegistered);
    EXPECT_EQ(sl.tryGet<Counted>(), nullptr);
}

TEST_F(ServiceLocatorTest, UnregisterDisposesOnlyABuiltInstance)
{
    sl.registerLazySingleton<Counted>([] { return std::make_shared<Counted>(7); }, recordDispose());
    EXPECT_TRUE(sl.unregister<Counted>());
    EXPECT_TRUE(disposed.empty());
    EXPECT_EQ(Counted::built, 0); // the factory never ran
    sl.registerLazySingleton<Counted>([] { return std::make_shared<Counted>(8); }, recordDispose());
    sl.get<Counted>();
    EXPECT_TRUE(sl.unregister<Counted>());
    EXPECT_EQ(disposed, std::vector<int>{8});
    EXPECT_FALSE(sl.unregister<Counted>());
    EXPECT_FALSE(sl.isRegistered<Counted>());
}

TEST_F(ServiceLocatorTest, AHolderKeepsAnInstanceAfterItsRegistrationIsGone)
{
    sl.registerLazySingleton<Counted>([] { return std::make_shared<Counted>(5); }, recordDispose());
    std::shared_ptr<Counted> held = sl.getShared<Counted>();
    sl.unregister<Counted>();
    sl.registerLazySingleton<Counted>([] { return std::make_shared<Counted>(6); });
    EXPECT_EQ(held->value, 5);
    EXPECT_EQ(sl.get<Counted>().value, 6);
    EXPECT_NE(held.get(), &sl.get<Counted>());
}

TEST_F(ServiceLocatorTest, AFailingFactoryLeavesTheRegistrationUnbuilt)
{
    int attempts = 0;
    sl.registerLazySingleton<Counted>([&] {
        if (++attempts == 1)
            throw std::runtime_error("not yet");
        return std::make_shared<Counted>(2);
    });
    EXPECT_THROW(sl.get<Counted>(), std::runtime_error);
    EXPECT_FALSE(sl.isBuilt<Counted>());
    EXPECT_EQ(sl.get<Counted>().value, 2);
}

TEST_F(ServiceLocatorTest, AsyncLazyIsBuiltOnceForConcurrentCallers)
{
    int runs = 0;
    sl.registerSingletonAsync<Counted>([&]() -> QCoro::Task<std::shared_ptr<Counted>> {
        ++runs;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(5);
        co_await qCoro(timer).waitForTimeout();
        co_return std::make_shared<Counted>(9);
    });
    EXPECT_THROW(sl.get<Counted>(), ServiceNotReady);
    std::shared_ptr<Counted> a, b;
    auto both = [&]() -> QCoro::Task<int> {
        auto first = sl.getAsync<Counted>();
        auto second = sl.getAsync<Counted>();
        a = co_await std::move(first);
        b = co_await std::move(second);
        co_return 0;
    };
    runTask(both());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(&sl.get<Counted>(), a.get()); // built: the plain lookup works now
}

TEST_F(ServiceLocatorTest, ResetDisposesNewestFirst)
{
    std::vector<QString> order;
    sl.registerSingleton<Counted>(std::make_shared<Counted>(1), [&](Counted&) { order.push_back("Counted"); });
    sl.registerLazySingleton<Other>([] { return std::make_shared<Other>(); }, [&](Other&) { order.push_back("Other"); });
    sl.get<Other>();
    sl.reset();
    EXPECT_EQ(order, (std::vector<QString>{"Other", "Counted"}));
    EXPECT_EQ(sl.size(), 0u);
}

TEST_F(ServiceLocatorTest, ADisposeThatThrowsDoesNotStopTheRemoval)
{
    sl.registerSingleton<Counted>(std::make_shared<Counted>(1), [](Counted&) { throw std::runtime_error("boom"); });
    EXPECT_TRUE(sl.unregister<Counted>());
    EXPECT_FALSE(sl.isRegistered<Counted>());
}

} // namespace
