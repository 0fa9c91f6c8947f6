// Input latching without a core: the exported test hooks stand in for the core's reads.
#include "retro_bridge/retro_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint16_t kA = 1u << 8;

class InputLatching : public ::testing::Test {
protected:
    void SetUp() override { host = lh_create(1, lh_callbacks{}); }
    void TearDown() override { lh_destroy(host); }
    lh_host *host = nullptr;
};

// One step between two emulated frames: what the caller publishes, then the latch,
// then whether the core reads the button in that frame.
struct Step {
    std::vector<uint16_t> publish; // masks published in order before the latch
    bool core_reads;
    bool expect_down;
};

struct LatchCase {
    std::string name;
    std::vector<Step> steps;
};

TEST_F(InputLatching, ButtonChangesAreShownForAtLeastOneFrame)
{
    const std::vector<LatchCase> cases = {
        {"tap between two frames is down for exactly one frame",
         {{{kA, 0}, true, true}, {{}, true, false}, {{}, true, false}}},
        {"press, release, press gives down, up, down",
         {{{kA, 0, kA}, true, true}, {{}, true, false}, {{}, true, true}, {{}, true, true}}},
        {"held button stays down and its release is seen once",
         {{{kA}, true, true}, {{}, true, true}, {{0}, true, false}, {{}, true, false}}},
        {"unread tap is held five frames, released in the sixth",
         {{{kA, 0}, false, true},
          {{}, false, true},
          {{}, false, true},
          {{}, false, true},
          {{}, false, true},
          {{}, false, false}}},
    };
    for (const LatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        lh_destroy(host);
        host = lh_create(1, lh_callbacks{});
        int frame = 0;
        for (const Step &step : c.steps) {
            for (uint16_t mask : step.publish)
                lh_set_input(host, 0, mask);
            lh_test_poll_input(host);
            const bool down = step.core_reads ? lh_test_observe_input_id(host, 0, 8) != 0
                                              : (lh_test_read_input(host, 0) & kA) != 0;
            EXPECT_EQ(down, step.expect_down) << "frame " << frame;
            ++frame;
        }
    }
}

TEST_F(InputLatching, ChangesWhilePausedAreDroppedOnResume)
{
    lh_pause(host);
    lh_set_input(host, 0, kA);
    lh_set_input(host, 0, 0);
    lh_resume(host);
    for (int frame = 0; frame < 3; ++frame) {
        lh_test_poll_input(host);
        EXPECT_EQ(lh_test_observe_input(host, 0), 0) << "frame " << frame;
    }
    // A button still held at resume is seen at once.
    lh_pause(host);
    lh_set_input(host, 0, kA);
    lh_resume(host);
    lh_test_poll_input(host);
    EXPECT_EQ(lh_test_observe_input(host, 0), kA);
}

TEST_F(InputLatching, PadStatePointerAndPortBounds)
{
    lh_set_pad_state(host, 1, 0x0003, -100, 200, 300, -400, 1000, 2000);
    lh_set_pointer(host, 2, 1, -5, 7);
    lh_set_pointer(host, 2, 0, 0, 0); // a tap shorter than a frame
    lh_set_input(host, 4, 0xFFFF);    // ignored
    lh_set_input(nullptr, 0, 0xFFFF); // ignored

    lh_test_poll_input(host);
    EXPECT_EQ(lh_test_read_analog(host, 1, 0, 0), -100);
    EXPECT_EQ(lh_test_read_analog(host, 1, 0, 1), 200);
    EXPECT_EQ(lh_test_read_analog(host, 1, 1, 0), 300);
    EXPECT_EQ(lh_test_read_analog(host, 1, 1, 1), -400);
    EXPECT_EQ(lh_test_read_analog(host, 1, 2, 0), 0);
    EXPECT_EQ(lh_test_read_trigger(host, 1, 0), 1000);
    EXPECT_EQ(lh_test_read_trigger(host, 1, 1), 2000);
    EXPECT_EQ(lh_test_observe_input(host, 1), 0x0003);
    EXPECT_EQ(lh_test_read_pointer(host, 2, 0), -5);
    EXPECT_EQ(lh_test_read_pointer(host, 2, 1), 7);
    EXPECT_EQ(lh_test_read_pointer(host, 2, 2), 1) << "the tap is seen as pressed for one frame";
    EXPECT_EQ(lh_test_read_input(host, 4), 0);
    EXPECT_EQ(lh_test_read_input(host, 0), 0);

    lh_test_poll_input(host);
    EXPECT_EQ(lh_test_read_pointer(host, 2, 2), 0);
    EXPECT_EQ(lh_test_read_pointer(host, 2, 0), -5) << "the position stays after release";
    EXPECT_EQ(lh_test_input_thread_mismatch(host), 0);
}

TEST(InputLatchingNull, HooksIgnoreNullHandle)
{
    EXPECT_EQ(lh_test_poll_input(nullptr), 0);
    EXPECT_EQ(lh_test_read_input(nullptr, 0), 0);
    EXPECT_EQ(lh_test_observe_input_id(nullptr, 0, 8), 0);
    EXPECT_EQ(lh_test_unhandled_env_count(nullptr), 0);
    lh_destroy(nullptr);
}

} // namespace
