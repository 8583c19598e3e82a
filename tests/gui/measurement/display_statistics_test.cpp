// Statistics of the logged samples without a window: minimum, average, maximum and
// fluctuation, incremental extension, label bookkeeping, progress and live-value texts.
#include "measurement/ChannelStatistics.h"

#include <gtest/gtest.h>

namespace {

// Five samples at x = 0 … 4. Channel 1 has its maximum and channel 2 its minimum in
// the first sample (x = 0); channel 3 is negative; channel 4 was not measured and
// carries the marker -273.15.
struct Logged {
    SampleSeries series[CHANNEL_TABLE_SIZE];

    Logged()
    {
        const double values[CHANNEL_TABLE_SIZE][5] = {
            {},
            {23.25, 21.95, 20.75, 21.50, 21.00},
            {44.00, 47.50, 45.00, 46.00, 48.50},
            {-5.25, -3.00, -7.50, -4.25, -6.00},
            {-273.15, -273.15, -273.15, -273.15, -273.15},
        };
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
            for (int i = 0; i < 5; ++i)
                series[ch].append(QPointF(i, values[ch][i]));
    }
};

struct Expected {
    double minimum, average, maximum, fluctuation;
};

// Worked by hand: channel 1 sum 108.45 / 5, channel 2 231.00 / 5, channel 3 -26.00 / 5.
const Expected kAllFive[CHANNEL_TABLE_SIZE] = {
    {},
    {20.75, 21.69, 23.25, 2.50},
    {44.00, 46.20, 48.50, 4.50},
    {-7.50, -5.20, -3.00, 4.50},
    {-273.15, -273.15, -273.15, 0.0},
};

void expectStatistics(const LoggedStatistics &stats, const Expected expected[CHANNEL_TABLE_SIZE])
{
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        SCOPED_TRACE(ch);
        const ChannelStatistic &s = stats.channel(ch);
        EXPECT_NEAR(s.minimum, expected[ch].minimum, 1e-9);
        EXPECT_NEAR(s.average, expected[ch].average, 1e-9);
        EXPECT_NEAR(s.maximum, expected[ch].maximum, 1e-9);
        EXPECT_NEAR(s.fluctuation, expected[ch].fluctuation, 1e-9);
    }
}

class DisplayStatistics : public ::testing::Test
{
protected:
    // Restarts from the first sample and takes the first count samples.
    void take(int count)
    {
        stats.restart(logged.series);
        stats.extend(logged.series, count);
    }

    Logged logged;
    LoggedStatistics stats;
    StatisticLabelCache labels;
};

TEST_F(DisplayStatistics, AllSamplesIncludingTheFirstAtOnce)
{
    take(5);
    expectStatistics(stats, kAllFive);
    EXPECT_EQ(stats.nextIndex(), 5);
}

TEST_F(DisplayStatistics, IncrementalExtensionEqualsOnePass)
{
    take(1);
    // One sample: every statistic is that sample, no fluctuation.
    const Expected one[CHANNEL_TABLE_SIZE] = {
        {}, {23.25, 23.25, 23.25, 0.0}, {44.0, 44.0, 44.0, 0.0}, {-5.25, -5.25, -5.25, 0.0},
        {-273.15, -273.15, -273.15, 0.0}};
    expectStatistics(stats, one);

    stats.extend(logged.series, 3);
    const Expected three[CHANNEL_TABLE_SIZE] = {
        {}, {20.75, 65.95 / 3, 23.25, 2.5}, {44.0, 45.5, 47.5, 3.5}, {-7.5, -15.75 / 3, -3.0, 4.5},
        {-273.15, -273.15, -273.15, 0.0}};
    expectStatistics(stats, three);
    EXPECT_EQ(stats.nextIndex(), 3);

    // The same count again adds nothing twice.
    stats.extend(logged.series, 3);
    expectStatistics(stats, three);

    stats.extend(logged.series, 5);
    expectStatistics(stats, kAllFive);
}

TEST_F(DisplayStatistics, RestartForgetsEarlierSamples)
{
    take(5);

    SampleSeries fresh[CHANNEL_TABLE_SIZE];
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        fresh[ch] = {QPointF(0, 10.0), QPointF(1, 12.0)};
    stats.restart(fresh);
    stats.extend(fresh, 2);
    const Expected e{10.0, 11.0, 12.0, 2.0};
    const Expected onlyFresh[CHANNEL_TABLE_SIZE] = {{}, e, e, e, e};
    expectStatistics(stats, onlyFresh);
}

TEST_F(DisplayStatistics, NoSamplesGiveZeroAverageAndFluctuation)
{
    take(5);
    stats.extend(logged.series, 0);
    EXPECT_DOUBLE_EQ(stats.channel(CHANNEL_TEMPERATURE).average, 0.0);
    EXPECT_DOUBLE_EQ(stats.channel(CHANNEL_TEMPERATURE).fluctuation, 0.0);
    EXPECT_EQ(stats.nextIndex(), 0);
}

TEST_F(DisplayStatistics, LabelTextOnlyWhenTheValueChanged)
{
    take(1);

    // After a restart every label is due, in the writing order max, aver, min, fluct.
    EXPECT_EQ(labels.changedLabelText(stats, CHANNEL_TEMPERATURE, StatisticMaximum), QStringLiteral("23.25"));
    EXPECT_EQ(labels.changedLabelText(stats, CHANNEL_TEMPERATURE, StatisticAverage), QStringLiteral("23.25"));
    EXPECT_EQ(labels.changedLabelText(stats, CHANNEL_TEMPERATURE, StatisticMinimum), QStringLiteral("23.25"));
    EXPECT_EQ(labels.changedLabelText(stats, CHANNEL_TEMPERATURE, StatisticFluctuation), QStringLiteral("0.00"));
    EXPECT_FALSE(labels.changedLabelText(stats, CHANNEL_TEMPERATURE, StatisticMaximum).has_value());

    // The second sample (21.95) lowers minimum and average; the maximum stays.
    stats.extend(logged.series, 2);
    EXPECT_FALSE(labels.changedLabelText(stats, CHANNEL_TEMPERATURE, StatisticMaximum).has_value());
    EXPECT_EQ(labels.changedLabelText(stats, CHANNEL_TEMPERATURE, StatisticAverage), QStringLiteral("22.60"));
    EXPECT_EQ(labels.changedLabelText(stats, CHANNEL_TEMPERATURE, StatisticMinimum), QStringLiteral("21.95"));
    EXPECT_EQ(labels.changedLabelText(stats, CHANNEL_TEMPERATURE, StatisticFluctuation), QStringLiteral("1.30"));

    // A value equal to what a fresh label might be mistaken for is still written after a restart.
    SampleSeries cold[CHANNEL_TABLE_SIZE];
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        cold[ch] = {QPointF(0, -100.0)};
    stats.restart(cold);
    stats.extend(cold, 1);
    labels.reset();
    EXPECT_EQ(labels.changedLabelText(stats, CHANNEL_EXT_TEMPERATURE_1, StatisticMaximum), QStringLiteral("-100.00"));
    EXPECT_FALSE(labels.changedLabelText(stats, 0, StatisticMaximum).has_value());
}

TEST_F(DisplayStatistics, TemperatureRangeOverShownChannels)
{
    take(5);

    struct Case {
        bool shown[CHANNEL_TABLE_SIZE];
        double lowest, highest;
    };
    const Case cases[] = {
        {{false, true, true, false, false}, 20.75, 23.25}, // humidity never counts
        {{false, true, false, true, false}, -7.50, 23.25},
        // TH2 was not measured: it has no value range of its own.
        {{false, false, false, false, true}, 999.0, -273.15},
        {{false, false, false, true, true}, -7.50, -3.00},
        {{false, false, true, false, false}, 999.0, -273.15}, // nothing shown: the start values
    };
    for (const Case &c : cases) {
        double lo = 0.0, hi = 0.0;
        stats.temperatureRange(c.shown, &lo, &hi);
        EXPECT_DOUBLE_EQ(lo, c.lowest);
        EXPECT_DOUBLE_EQ(hi, c.highest);
    }
}

TEST(DisplayRules, LabelFormatAndProgress)
{
    EXPECT_EQ(statisticLabelText(21.7), QStringLiteral("21.70"));
    EXPECT_EQ(statisticLabelText(-5.2), QStringLiteral("-5.20"));
    EXPECT_EQ(statisticLabelText(-273.15), QStringLiteral("-273.15"));
    EXPECT_EQ(statisticLabelText(2.0 / 3.0), QStringLiteral("0.67"));
    EXPECT_EQ(statisticLabelText(1234.5), QStringLiteral("1234.50"));

    const int progress[][3] = {
        // count, target, percent
        {0, 100, 0}, {1, 100, 1}, {50, 100, 50}, {100, 100, 100},
        {1, 6, 16}, {3, 6, 50}, {5, 6, 83}, {7, 6, 116}, // "time" 1 min at 10 s without averaging
        {1, 3, 33}, {2, 3, 66},
        {5, 0, 0},
    };
    for (const auto &p : progress)
        EXPECT_EQ(loggingProgressPercent(p[0], p[1]), p[2]) << p[0] << " of " << p[1];
}

TEST(DisplayRules, LiveValueTexts)
{
    struct Case {
        SENSOR_CHANNEL channel;
        bool measured;
        double value;
        LiveValueView::Kind kind;
        const char *text;
    };
    const Case cases[] = {
        {CHANNEL_TEMPERATURE, false, 21.5, LiveValueView::NotMeasured, "--.--"},
        {CHANNEL_TEMPERATURE, true, NO_VALUE_YET, LiveValueView::NoValue, "--.--"},
        {CHANNEL_TEMPERATURE, true, 21.456, LiveValueView::Value, "21.46"},
        {CHANNEL_TEMPERATURE, true, -273.15, LiveValueView::Value, "-273.15"}, // only external channels
        {CHANNEL_HUMIDITY, true, 45.0, LiveValueView::Value, "45.00"},
        {CHANNEL_HUMIDITY, true, NO_VALUE_YET, LiveValueView::NoValue, "--.--"},
        {CHANNEL_EXT_TEMPERATURE_1, true, -273.15, LiveValueView::NoValue, "--.--"},
        {CHANNEL_EXT_TEMPERATURE_2, true, -273.14, LiveValueView::NoValue, "--.--"},
        {CHANNEL_EXT_TEMPERATURE_2, true, -273.13, LiveValueView::Value, "-273.13"},
        {CHANNEL_EXT_TEMPERATURE_1, true, -12.5, LiveValueView::Value, "-12.50"},
        {CHANNEL_EXT_TEMPERATURE_1, false, -12.5, LiveValueView::NotMeasured, "--.--"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << " " << c.value);
        const LiveValueView view = liveValueView(c.channel, c.measured, c.value);
        EXPECT_EQ(view.kind, c.kind);
        EXPECT_EQ(view.text, QString::fromLatin1(c.text));
    }
}

} // namespace
