// The engine's small shared guards.
#include "mp4mux/engine_guards.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

TEST(EngineGuards, ReviveGateBudgets)
{
    MuxerFailureReviveGate two(2);
    EXPECT_TRUE(two.admit());
    EXPECT_TRUE(two.admit());
    EXPECT_FALSE(two.admit());
    EXPECT_FALSE(two.admit()) << "once refused, always refused";
    EXPECT_EQ(two.attempts, 4);
    MuxerFailureReviveGate one(1);
    EXPECT_TRUE(one.admit());
    EXPECT_FALSE(one.admit());
}

TEST(EngineGuards, SeekResumesOnceAndHoldersKeepNothingApartFromZero)
{
    SeekResumeGuard guard;
    int resumed = 0;
    int result = 0;
    auto complete = [&](int value) {
        if (guard.claim()) {
            ++resumed;
            result = value;
        }
    };
    complete(1); // the player's completion
    complete(2); // the deadline
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(result, 1);

    AtomicOptionalDouble optional(std::nullopt);
    EXPECT_FALSE(optional.load());
    optional.store(0.0);
    EXPECT_EQ(optional.load(), 0.0);
    AtomicDouble position(0);
    position.store(2.5);
    EXPECT_EQ(position.load(), 2.5);
    AtomicBool flag(true);
    flag.store(false);
    EXPECT_FALSE(flag.load());
}

} // namespace
} // namespace nimbra
