#include "types/media_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/avutil.h>
}

using nimbra::MediaTime;

namespace {

MediaTime t(int64_t v, int32_t s)
{
    return MediaTime::make(v, s);
}
const MediaTime kInvalid = MediaTime::invalid();
const MediaTime kPosInf = MediaTime::positiveInfinity();
const MediaTime kNegInf = MediaTime::negativeInfinity();
const MediaTime kIndef = MediaTime::indefinite();

struct CompareCase {
    MediaTime a, b;
    int expected;
};

TEST(MediaTimeTest, ComparesAcrossTimescalesAndKinds)
{
    const CompareCase cases[] = {
        {t(1, 2), t(2, 4), 0},
        {t(1001, 30000), t(1, 30), 1},
        {t(1, 30), t(1001, 30000), -1},
        {t(-5, 10), t(-1, 2), 0},
        {t(INT64_MAX, 1), t(INT64_MAX, 2), 1}, // no overflow in the cross multiplication
        {kNegInf, t(INT64_MIN + 1, 1), -1},
        {t(INT64_MAX, 1), kIndef, -1},
        {kIndef, kPosInf, -1},
        {kPosInf, kInvalid, -1},
        {kInvalid, kInvalid, 0},
        {kIndef, kIndef, 0},
        {kPosInf, kPosInf, 0},
        {kNegInf, kNegInf, 0},
        {t(0, 1), MediaTime::zero(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nimbra::compare(c.a, c.b), c.expected) << c.a.description() << " vs " << c.b.description();
        EXPECT_EQ(nimbra::compare(c.b, c.a), -c.expected) << c.b.description() << " vs " << c.a.description();
    }
    EXPECT_TRUE(t(1, 2) == t(2, 4));
    EXPECT_TRUE(t(1, 3) < t(1, 2));
    EXPECT_EQ(nimbra::minimum(t(3, 10), t(1, 4)), t(1, 4));
    EXPECT_EQ(nimbra::maximum(kIndef, t(9, 1)), kIndef);
}

struct ArithmeticCase {
    MediaTime a, b;
    MediaTime sum;
    MediaTime difference;
    bool exact;
};

TEST(MediaTimeTest, AddsAndSubtractsExactlyWhereTheResultFits)
{
    const ArithmeticCase cases[] = {
        // Same timescale.
        {t(3, 10), t(4, 10), t(7, 10), t(-1, 10), true},
        // Different timescales: the least common multiple keeps it exact.
        {t(1, 3), t(1, 2), t(5, 6), t(-1, 6), true},
        {t(1001, 30000), t(1, 90000), t(3004, 90000), t(3002, 90000), true},
        {t(1, 48000), t(1, 44100), t(147 + 160, 7056000), t(147 - 160, 7056000), true},
        // Special kinds.
        {kInvalid, t(1, 1), kInvalid, kInvalid, true},
        {kPosInf, t(1, 1), kPosInf, kPosInf, true},
        {kPosInf, kNegInf, kInvalid, kPosInf, true},
        {kPosInf, kPosInf, kPosInf, kInvalid, true},
        {kNegInf, kNegInf, kNegInf, kInvalid, true},
        {kIndef, t(1, 1), kIndef, kIndef, true},
        {kIndef, kPosInf, kPosInf, kNegInf, true},
    };
    for (const auto& c : cases) {
        const MediaTime sum = c.a + c.b;
        const MediaTime diff = c.a - c.b;
        EXPECT_EQ(nimbra::compare(sum, c.sum), 0)
            << c.a.description() << " + " << c.b.description() << " = " << sum.description();
        EXPECT_EQ(nimbra::compare(diff, c.difference), 0)
            << c.a.description() << " - " << c.b.description() << " = " << diff.description();
        EXPECT_EQ(sum.hasBeenRounded(), !c.exact);
    }
}

TEST(MediaTimeTest, RoundsWhenTheCommonTimescaleDoesNotFitAndSaturatesOnOverflow)
{
    // Two large coprime timescales: lcm overflows 32 bits, the result rounds to the finer one.
    const MediaTime a = t(1, 1000003);
    const MediaTime b = t(1, 999983);
    const MediaTime sum = a + b;
    EXPECT_TRUE(sum.isNumeric());
    EXPECT_TRUE(sum.hasBeenRounded());
    EXPECT_EQ(sum.timescale, 1000003);
    EXPECT_NEAR(sum.seconds(), 1.0 / 1000003 + 1.0 / 999983, 1e-6);

    EXPECT_TRUE((t(INT64_MAX, 1) + t(1, 1)).isPositiveInfinity());
    EXPECT_TRUE((t(INT64_MIN + 1, 1) - t(5, 1)).isNegativeInfinity());
}

TEST(MediaTimeTest, ConvertsToAndFromSecondsAndFFmpegTimestamps)
{
    EXPECT_EQ(MediaTime::fromSeconds(1.5, 1000), t(1500, 1000));
    EXPECT_FALSE(MediaTime::fromSeconds(1.5, 1000).hasBeenRounded());
    EXPECT_TRUE(MediaTime::fromSeconds(1.0 / 3, 1000).hasBeenRounded());
    EXPECT_EQ(MediaTime::fromSeconds(1.0 / 3, 1000).value, 333);
    EXPECT_FALSE(MediaTime::fromSeconds(std::nan("")).isValid());
    EXPECT_TRUE(MediaTime::fromSeconds(std::numeric_limits<double>::infinity()).isPositiveInfinity());
    EXPECT_TRUE(MediaTime::fromSeconds(-1e300).isNegativeInfinity());

    EXPECT_DOUBLE_EQ(t(3, 4).seconds(), 0.75);
    EXPECT_TRUE(std::isnan(kInvalid.seconds()));
    EXPECT_TRUE(std::isnan(kIndef.seconds()));
    EXPECT_EQ(kNegInf.seconds(), -std::numeric_limits<double>::infinity());

    // FFmpeg time bases.
    EXPECT_EQ(MediaTime::fromAV(90000, AVRational{1, 90000}), t(1, 1));
    EXPECT_EQ(MediaTime::fromAV(1001, AVRational{1, 30000}).seconds(), 1001.0 / 30000);
    EXPECT_EQ(MediaTime::fromAV(2, AVRational{1001, 30000}), t(2002, 30000));
    EXPECT_FALSE(MediaTime::fromAV(AV_NOPTS_VALUE, AVRational{1, 1000}).isValid());
    EXPECT_FALSE(MediaTime::fromAV(5, AVRational{1, 0}).isValid());

    EXPECT_EQ(t(1, 1).toAV(AVRational{1, 90000}), 90000);
    EXPECT_EQ(t(1, 3).toAV(AVRational{1, 1000}), 333);
    EXPECT_EQ(t(-1, 3).toAV(AVRational{1, 1000}), -333);
    EXPECT_EQ(t(1, 2000).toAV(AVRational{1, 1000}), 1); // halves away from zero
    EXPECT_EQ(kIndef.toAV(AVRational{1, 1000}), AV_NOPTS_VALUE);

    const MediaTime c = t(1001, 30000).convertScale(1000);
    EXPECT_EQ(c.value, 33);
    EXPECT_TRUE(c.hasBeenRounded());
    EXPECT_EQ(t(1001, 30000).convertScale(1000, MediaTime::Rounding::towardPositiveInfinity).value, 34);
    EXPECT_FALSE(t(1, 2).convertScale(1000).hasBeenRounded());
}

} // namespace
