#pragma once

#include "measurement/LoggedData.h"

#include <QPointF>
#include <QString>
#include <QVector>

#include <optional>

// The four statistic labels of a channel, in the order they are written.
enum StatisticField { StatisticMaximum = 0, StatisticAverage, StatisticMinimum, StatisticFluctuation };
constexpr int STATISTIC_FIELD_COUNT = StatisticFluctuation + 1;

// Statistics of one channel over the samples processed so far. Only measured samples
// count: the marker of a sample whose channel was not measured is no value. Until a
// channel has a measured sample, minimum, maximum and average hold its first sample.
struct ChannelStatistic {
    double minimum = 0.0;
    double maximum = 0.0;
    double sum = 0.0;
    double average = 0.0;     // sum / number of measured samples
    double fluctuation = 0.0; // maximum - minimum
    int measuredCount = 0;

    bool hasMeasured() const { return measuredCount > 0; }
    double value(StatisticField field) const;
};

// Minimum, average, maximum and fluctuation of the logged samples of all four
// channels, extended by the samples added since the previous call.
class LoggedStatistics
{
public:
    // Starts over from the first sample of every series: minimum, maximum and average
    // are its value, fluctuation 0; the next sample to add
    // is the second one. A series without samples leaves its channel at 0; callers
    // restart only once at least one sample exists.
    void restart(const SampleSeries series[CHANNEL_TABLE_SIZE]);

    // Adds the samples from the next index up to count - 1 of every channel, then
    // average = sum / measured samples and fluctuation = maximum - minimum (both 0 when
    // count is below 1). Afterwards the next index is count.
    void extend(const SampleSeries series[CHANNEL_TABLE_SIZE], int count);

    const ChannelStatistic &channel(int channel) const { return m_channels[channel]; }
    int nextIndex() const { return m_nextIndex; }

    // Lowest minimum and highest maximum over the temperature channels (1, 3, 4)
    // marked in shown that have a measured sample, starting from 999 and -273.15.
    void temperatureRange(const bool shown[CHANNEL_TABLE_SIZE], double *lowest, double *highest) const;

private:
    ChannelStatistic m_channels[CHANNEL_TABLE_SIZE];
    int m_nextIndex = 0;
};

// The bookkeeping of a statistics display that rewrites a label only when its value
// changed.
class StatisticLabelCache
{
public:
    // The text for a statistic label when its value differs from the value last
    // written into that label (or nothing was written since the last reset); the value
    // then counts as written. Empty when the label already shows the value. A channel
    // without a measured sample has no value: NO_STATISTIC_TEXT.
    std::optional<QString> changedLabelText(const LoggedStatistics &statistics, int channel, StatisticField field);
    // No label counts as written.
    void reset();
    // No label of the channel counts as written.
    void forget(int channel);

private:
    std::optional<double> m_written[CHANNEL_TABLE_SIZE][STATISTIC_FIELD_COUNT];
};

// Text of a statistic label: two decimals ("%.2f").
QString statisticLabelText(double value);
// Text of a statistic label without a value.
extern const char *const NO_STATISTIC_TEXT;

// Progress of a time- or sample-controlled logging in percent: the integer part of
// count / target × 100; 0 without a target.
int loggingProgressPercent(int count, int targetSampleCount);

// What the live value label and gauge of a channel show.
struct LiveValueView {
    enum Kind {
        NotMeasured, // blue, "--.--", gauge at the channel's lowest value
        NoValue,     // "--.--", gauge at the value, colour unchanged
        Value        // coloured by the channel's window, value with two decimals
    };
    Kind kind = NoValue;
    QString text;
};
LiveValueView liveValueView(SENSOR_CHANNEL channel, bool measured, double value);
