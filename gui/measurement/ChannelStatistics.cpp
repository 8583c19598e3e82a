#include "measurement/ChannelStatistics.h"

namespace {
// Starting points of the temperature axis range: above and below every temperature.
constexpr double kRangeStartLowest = 999.0;
constexpr double kRangeStartHighest = ABSOLUTE_ZERO_CELSIUS;
// External channels at or below this value have no thermistor reading.
constexpr double kExternalNoValueLimit = -273.14;

void addSample(ChannelStatistic &s, double y)
{
    if (isNotMeasuredMarker(y))
        return;
    if (s.measuredCount == 0) {
        s.minimum = s.maximum = y;
        s.sum = 0.0;
    } else {
        if (y < s.minimum)
            s.minimum = y;
        if (y > s.maximum)
            s.maximum = y;
    }
    s.sum += y;
    ++s.measuredCount;
}
} // namespace

const char *const NO_STATISTIC_TEXT = "-.--";

double ChannelStatistic::value(StatisticField field) const
{
    switch (field) {
    case StatisticMaximum:
        return maximum;
    case StatisticAverage:
        return average;
    case StatisticMinimum:
        return minimum;
    case StatisticFluctuation:
        return fluctuation;
    }
    return 0.0;
}

void LoggedStatistics::restart(const SampleSeries series[CHANNEL_TABLE_SIZE])
{
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const double first = series[ch].isEmpty() ? 0.0 : series[ch].first().y();
        ChannelStatistic &s = m_channels[ch];
        s = ChannelStatistic();
        s.minimum = s.maximum = s.average = first;
        if (!series[ch].isEmpty())
            addSample(s, first);
    }
    m_nextIndex = 1;
}

void LoggedStatistics::extend(const SampleSeries series[CHANNEL_TABLE_SIZE], int count)
{
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        ChannelStatistic &s = m_channels[ch];
        // The series of all channels grow in step; a shorter one only contributes what it holds.
        const int end = qMin(count, static_cast<int>(series[ch].size()));
        for (int i = m_nextIndex; i < end; ++i)
            addSample(s, series[ch].at(i).y());
        if (count < 1) {
            s.average = 0.0;
            s.fluctuation = 0.0;
        } else if (s.hasMeasured()) {
            s.average = s.sum / s.measuredCount;
            s.fluctuation = s.maximum - s.minimum;
        }
    }
    m_nextIndex = count;
}

std::optional<QString> StatisticLabelCache::changedLabelText(const LoggedStatistics &statistics, int channel,
                                                            StatisticField field)
{
    if (!isValidChannel(channel))
        return std::nullopt;
    const ChannelStatistic &s = statistics.channel(channel);
    // No value is written as NaN, which equals nothing: compared apart.
    const double v = s.hasMeasured() ? s.value(field) : qQNaN();
    std::optional<double> &written = m_written[channel][field];
    if (written && (*written == v || (qIsNaN(*written) && qIsNaN(v))))
        return std::nullopt;
    written = v;
    return s.hasMeasured() ? statisticLabelText(v) : QString::fromLatin1(NO_STATISTIC_TEXT);
}

void StatisticLabelCache::reset()
{
    for (auto &channel : m_written)
        for (std::optional<double> &written : channel)
            written.reset();
}

void StatisticLabelCache::forget(int channel)
{
    if (!isValidChannel(channel))
        return;
    for (std::optional<double> &written : m_written[channel])
        written.reset();
}

void LoggedStatistics::temperatureRange(const bool shown[CHANNEL_TABLE_SIZE], double *lowest,
                                        double *highest) const
{
    double lo = kRangeStartLowest;
    double hi = kRangeStartHighest;
    for (int ch : {CHANNEL_TEMPERATURE, CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2}) {
        if (!shown[ch] || !m_channels[ch].hasMeasured())
            continue;
        lo = qMin(lo, m_channels[ch].minimum);
        hi = qMax(hi, m_channels[ch].maximum);
    }
    *lowest = lo;
    *highest = hi;
}

QString statisticLabelText(double value)
{
    return QString::asprintf("%.2f", value);
}

int loggingProgressPercent(int count, int targetSampleCount)
{
    if (targetSampleCount <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(count) / targetSampleCount * 100.0);
}

LiveValueView liveValueView(SENSOR_CHANNEL channel, bool measured, double value)
{
    LiveValueView view;
    view.text = QStringLiteral("--.--");
    if (!measured) {
        view.kind = LiveValueView::NotMeasured;
        return view;
    }
    const bool external = channel == CHANNEL_EXT_TEMPERATURE_1 || channel == CHANNEL_EXT_TEMPERATURE_2;
    if (value == NO_VALUE_YET || (external && !(value > kExternalNoValueLimit))) {
        view.kind = LiveValueView::NoValue;
        return view;
    }
    view.kind = LiveValueView::Value;
    view.text = QStringLiteral("%1").arg(value, 0, 'f', 2);
    return view;
}
