// The arithmetic of the acquisition loop and the logging box, without a window.
#include "measurement/MeasurementSettings.h"
#include "measurement/SamplingRules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SamplingRules;

namespace {

// Runs the tick counters like the acquisition loop does and answers the x of every
// sample taken. An immediate first sample is requested first when asked.
std::vector<int> sampleTicks(int interval, int ticks, bool immediateFirst)
{
    // These three counters are all the state of the loop. The rules take them by reference or
    // value from here, so one set must live through the whole run.
    int tickCount = 0, ticksSinceSample = 0, lastSampleTick = 0;
    std::vector<int> xs;
    // beginTick counts the tick and must come first. When it answers false, the && skips
    // sampleDue, so no sample can be taken on that tick.
    auto tick = [&] {
        if (beginTick(tickCount, ticksSinceSample, lastSampleTick) &&
            sampleDue(interval, tickCount, ticksSinceSample, lastSampleTick))
            xs.push_back(tickCount);
    };
    if (immediateFirst) {
        // A count of -1 stands for the request of an immediate sample, which is then taken at x =
        // 0 even though no interval has passed.
        ticksSinceSample = -1;
        tick();
        // The extra tick must not count towards the first interval: from zeroed counters an
        // interval of 10 still gives its first regular sample at 10.
        tickCount = ticksSinceSample = lastSampleTick = 0;
    }
    for (int i = 0; i < ticks; ++i)
        tick();
    return xs;
}

TEST(AcquisitionSamplingRules, IntervalOneWithImmediateSampleStartsAtZero)
{
    // Four regular ticks give five samples, because the immediate one at 0 comes on top.
    EXPECT_EQ(sampleTicks(1, 4, true), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(AcquisitionSamplingRules, LongerIntervalsSampleAtTheirMultiples)
{
    // Ticks 31 to 35 begin a fourth interval that is never completed, so they add no sample.
    EXPECT_EQ(sampleTicks(10, 35, false), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(sampleTicks(10, 35, true), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(sampleTicks(3, 7, false), (std::vector<int>{3, 6}));
}

TEST(AcquisitionSamplingRules, ChannelsAreReadOnlyPastTheLastSampleTick)
{
    int tickCount = 4, ticksSinceSample = 0, lastSampleTick = 6;
    // The tick is counted even when the answer is false: 4 becomes 5, still below the last sample
    // tick of 6.
    EXPECT_FALSE(beginTick(tickCount, ticksSinceSample, lastSampleTick));
    EXPECT_EQ(tickCount, 5);
    EXPECT_FALSE(beginTick(tickCount, ticksSinceSample, lastSampleTick));
    // At tick 6 the answer was still false, since equal is not past. Tick 7 is the first one
    // beyond 6.
    EXPECT_TRUE(beginTick(tickCount, ticksSinceSample, lastSampleTick));
    EXPECT_EQ(tickCount, 7);
    // All three calls advanced this counter, including the two that answered false.
    EXPECT_EQ(ticksSinceSample, 3);
}

TEST(AcquisitionSamplingRules, SampleIsTheMeanWhenAveragingElseTheTicksReading)
{
    // 215.0 summed over 10 ticks gives 21.5, and the reading of 99.0 plays no part.
    EXPECT_DOUBLE_EQ(sampleValue(true, 10, 215.0, 99.0), 21.5);
    EXPECT_DOUBLE_EQ(sampleValue(false, 10, 215.0, 99.0), 99.0);
    // An interval of 0 cannot average: the reading is taken.
    EXPECT_DOUBLE_EQ(sampleValue(true, 0, 215.0, 99.0), 99.0);
}

TEST(AcquisitionSamplingRules, RoundingToTwoDecimalsRoundsHalvesUp)
{
    const struct {
        double value;
        double rounded;
    } cases[] = {
        {1.234, 1.23},   {1.236, 1.24},   {-1.236, -1.24}, {-1.234, -1.23}, {21.5, 21.5},
        {0.004, 0.0},    {-0.004, 0.0},   {-0.006, -0.01}, {99.999, 100.0}, {-273.15, -273.15},
        // Values already on two decimals keep them, also below zero.
        {-5.0, -5.0},    {-20.5, -20.5},  {-0.01, -0.01},
    };
    // The streamed value names the failing row, as the expectation itself is the same for all
    // rows.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(roundToHundredths(c.value), c.rounded) << c.value;
}

TEST(AcquisitionSamplingRules, UnmeasuredChannelLogsAbsoluteZero)
{
    EXPECT_DOUBLE_EQ(loggedValue(false, 21.234), -273.15);
    EXPECT_DOUBLE_EQ(loggedValue(true, 21.234), 21.23);
    // A measured -273.15 passes the rounding unchanged, so in the log it equals the mark of an
    // unmeasured channel.
    EXPECT_DOUBLE_EQ(loggedValue(true, -273.15), -273.15);
}

TEST(AcquisitionSamplingRules, LoggingEndsWhenTheTargetIsReached)
{
    // Tick 60 at an interval of 10 is sample 6, which meets the target of 6.
    EXPECT_TRUE(loggingComplete(LoggingByTime, 60, 10, 6));
    EXPECT_TRUE(loggingComplete(LoggingBySamples, 5, 1, 5));
    EXPECT_FALSE(loggingComplete(LoggingBySamples, 4, 1, 5));
    // The numbers are those of the first case, so only the manual mode keeps logging going.
    EXPECT_FALSE(loggingComplete(LoggingManual, 60, 10, 6));
    // The immediate sample at x = 0 never ends logging.
    EXPECT_FALSE(loggingComplete(LoggingBySamples, 0, 1, 0));
    // An interval of 0 gives no sample number to compare with the target, and the answer is false.
    EXPECT_FALSE(loggingComplete(LoggingByTime, 60, 0, 6));
}

TEST(AcquisitionSamplingRules, LoggingBoxBounds)
{
    EXPECT_EQ(boundedInterval(0), 1);
    EXPECT_EQ(boundedInterval(20000), 10000);
    EXPECT_EQ(boundedInterval(10), 10);
    // The lower bound is 2 samples, the same minimum that targetSampleCount keeps.
    EXPECT_EQ(boundedNumberOfSamples(1), 2);
    EXPECT_EQ(boundedNumberOfSamples(2000000), 1000000);
    EXPECT_DOUBLE_EQ(boundedDuration(-1.0), 0.0);
    EXPECT_DOUBLE_EQ(boundedDuration(100000.5), 100000.0);
}

TEST(AcquisitionSamplingRules, DurationUnitsAndInputRules)
{
    EXPECT_DOUBLE_EQ(durationInSeconds(2.0, DurationSeconds), 2.0);
    EXPECT_DOUBLE_EQ(durationInSeconds(2.0, DurationMinutes), 120.0);
    EXPECT_DOUBLE_EQ(durationInSeconds(2.0, DurationHours), 7200.0);
    EXPECT_DOUBLE_EQ(durationInSeconds(2.0, DurationDays), 172800.0);
    // A unit outside the known ones leaves the value as it is, as if it were seconds.
    EXPECT_DOUBLE_EQ(durationInSeconds(2.0, 7), 2.0);

    // The minimum is two intervals expressed in the unit, plus 0.001 where three decimals are
    // shown. For minutes and an interval of 30: 60 s is 1 minute, so 1.001.
    const struct {
        int unit;
        int interval;
        int decimals;
        double minimum;
    } rules[] = {
        {DurationSeconds, 10, 0, 20.0},
        {DurationMinutes, 30, 3, 1.001},
        {DurationHours, 1, 3, 2.0 / 3600.0 + 0.001},
        {DurationDays, 1, 3, 0.001 + 2.0 / 86400.0},
    };
    for (const auto &r : rules) {
        const std::optional<DurationInput> rule = durationInputRule(r.unit, r.interval);
        // The rule is dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(rule.has_value());
        EXPECT_EQ(rule->decimals, r.decimals);
        EXPECT_DOUBLE_EQ(rule->minimum, r.minimum) << r.unit;
    }
    // Unlike durationInSeconds, which falls back to seconds, an unknown unit has no input rule at
    // all.
    EXPECT_FALSE(durationInputRule(4, 1).has_value());
}

TEST(AcquisitionSamplingRules, TargetSampleCounts)
{
    // 60 s at an interval of 10 gives 6 samples. 69.9 s gives 6.99, which is cut to 6 and not
    // rounded.
    EXPECT_EQ(targetSampleCount(LoggingByTime, 60.0, 10, 100), 6);
    EXPECT_EQ(targetSampleCount(LoggingByTime, 69.9, 10, 100), 6);
    EXPECT_EQ(targetSampleCount(LoggingByTime, 10.0, 10, 100), 2); // at least 2
    EXPECT_EQ(targetSampleCount(LoggingByTime, 0.5, 0, 100), 2);   // d and n at least 1
    EXPECT_EQ(targetSampleCount(LoggingByTime, 8640000000.0, 1, 100), std::numeric_limits<int>::max());
    EXPECT_EQ(targetSampleCount(LoggingBySamples, 60.0, 10, 25), 25);
    EXPECT_EQ(targetSampleCount(LoggingBySamples, 60.0, 10, 1), 2);
    // Manual logging yields no count, which lets the caller keep the target it had.
    EXPECT_FALSE(targetSampleCount(LoggingManual, 60.0, 10, 25).has_value());
}

TEST(AcquisitionSamplingRules, PlannedLoggingTexts)
{
    // By time, the samples follow from duration / interval; by samples, the duration is interval *
    // samples, such as 10 * 100 = 1000 s = 00:16:40. Hours run on past 24, and the last row's
    // 10,000,000,000 s does not fit in 32 bits.
    const struct {
        int control;
        double durationS;
        int interval;
        int samples;
        const char *durationText;
        const char *samplesText;
    } cases[] = {
        {LoggingManual, 60.0, 10, 100, "", ""},
        {LoggingByTime, 60.0, 10, 100, "00:01:00", "6"},
        {LoggingByTime, 59.5, 10, 100, "59 s", "5"},
        {LoggingByTime, 0.0, 1, 100, "< 1 s", "0"},
        {LoggingByTime, 29.9999, 10, 100, "29 s", "3"}, // 2.99999 + 0.001 reaches 3
        {LoggingBySamples, 0.0, 10, 100, "00:16:40", "100"},
        {LoggingBySamples, 0.0, 3600, 30, "30:00:00", "30"},
        {LoggingBySamples, 0.0, 10000, 1000000, "2777777:46:40", "1000000"},
    };
    for (const auto &c : cases) {
        const LoggingPlanTexts texts = loggingPlanTexts(c.control, c.durationS, c.interval, c.samples);
        EXPECT_EQ(texts.duration, QString::fromLatin1(c.durationText)) << c.control << " " << c.durationS;
        EXPECT_EQ(texts.samples, QString::fromLatin1(c.samplesText)) << c.control << " " << c.durationS;
    }
}

TEST(AcquisitionSamplingRules, DurationFormat)
{
    EXPECT_EQ(formatDuration(0.0), QStringLiteral("< 1 s"));
    EXPECT_EQ(formatDuration(0.5), QStringLiteral("0 s"));
    // Fractions are cut, so 59.9 stays in the short form and the clock form begins at exactly 60.
    EXPECT_EQ(formatDuration(59.9), QStringLiteral("59 s"));
    EXPECT_EQ(formatDuration(60.0), QStringLiteral("00:01:00"));
    EXPECT_EQ(formatDuration(3725.7), QStringLiteral("01:02:05"));
}

} // namespace
