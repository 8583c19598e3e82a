#include "measurement/SamplingRules.h"

#include "measurement/MeasurementSettings.h"
#include "measurement/SensorChannel.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace SamplingRules {

int boundedInterval(int interval)
{
    return std::clamp(interval, kMinInterval, kMaxInterval);
}

int boundedNumberOfSamples(int samples)
{
    return std::clamp(samples, kMinNumberOfSamples, kMaxNumberOfSamples);
}

double boundedDuration(double duration)
{
    return std::clamp(duration, kMinDuration, kMaxDuration);
}

bool beginTick(int &tickCount, int &ticksSinceSample, int lastSampleTick)
{
    ++tickCount;
    ++ticksSinceSample;
    return tickCount > lastSampleTick;
}

bool sampleDue(int interval, int &tickCount, int &ticksSinceSample, int &lastSampleTick)
{
    if (ticksSinceSample == 0) {
        tickCount = 0;
        ticksSinceSample = interval;
    }
    if (ticksSinceSample < interval)
        return false;
    ticksSinceSample = 0;
    lastSampleTick += interval;
    return true;
}

double sampleValue(bool averaging, int interval, double averageSum, double reading)
{
    if (averaging && interval != 0)
        return averageSum / interval;
    return reading;
}

double roundToHundredths(double value)
{
    // Adding 0.5 and taking the floor rounds halves up. (Truncating toward zero instead
    // would move every negative value up by 0.01: -5.00 would become -4.99.)
    return std::floor(value * 100.0 + 0.5) / 100.0;
}

double loggedValue(bool measured, double sample)
{
    return measured ? roundToHundredths(sample) : ABSOLUTE_ZERO_CELSIUS;
}

bool loggingComplete(int loggingControl, int tickCount, int interval, int targetSampleCount)
{
    if (loggingControl != LoggingByTime && loggingControl != LoggingBySamples)
        return false;
    if (tickCount == 0 || interval <= 0)
        return false;
    return tickCount / interval == targetSampleCount;
}

double durationInSeconds(double value, int durationUnit)
{
    switch (durationUnit) {
    case DurationSeconds:
        return value;
    case DurationMinutes:
        return value * 60.0;
    case DurationHours:
        return value * 3600.0;
    case DurationDays:
        return value * 86400.0;
    default:
        return value;
    }
}

std::optional<DurationInput> durationInputRule(int durationUnit, int interval)
{
    const double twoIntervals = 2.0 * interval;
    switch (durationUnit) {
    case DurationSeconds:
        return DurationInput{0, twoIntervals};
    case DurationMinutes:
        return DurationInput{3, std::max(0.001, twoIntervals / 60.0 + 0.001)};
    case DurationHours:
        return DurationInput{3, std::max(0.001, twoIntervals / 3600.0 + 0.001)};
    case DurationDays:
        return DurationInput{3, std::max(0.001, twoIntervals / 86400.0 + 0.001)};
    default:
        return std::nullopt;
    }
}

std::optional<int> targetSampleCount(int loggingControl, double durationS, int interval, int numberOfSamples)
{
    if (loggingControl == LoggingByTime) {
        // The duration box holds at most 100000 days, which fits a 64-bit count.
        const qint64 seconds = std::max<qint64>(1, static_cast<qint64>(durationS));
        const qint64 n = std::max(1, interval);
        return static_cast<int>(std::clamp<qint64>(seconds / n, 2, std::numeric_limits<int>::max()));
    }
    if (loggingControl == LoggingBySamples)
        return std::max(2, numberOfSamples);
    return std::nullopt;
}

LoggingPlanTexts loggingPlanTexts(int loggingControl, double durationS, int interval, int numberOfSamples)
{
    const int n = std::max(1, interval);
    double duration = 0.0;
    qint64 samples = 0;
    if (loggingControl == LoggingByTime) {
        duration = durationS;
        samples = static_cast<qint64>(durationS / n + 0.001);
    } else if (loggingControl == LoggingBySamples) {
        samples = numberOfSamples;
        duration = static_cast<double>(n) * numberOfSamples;
    } else {
        return {};
    }
    return {formatDuration(duration), QString::number(samples)};
}

QString formatDuration(double seconds)
{
    if (seconds == 0.0)
        return QStringLiteral("< 1 s");
    if (seconds < 60.0)
        return QStringLiteral("%1 s").arg(static_cast<qint64>(seconds));
    const qint64 h = static_cast<qint64>(seconds / 3600.0);
    const qint64 m = static_cast<qint64>((seconds - 3600.0 * h) / 60.0);
    const qint64 s = static_cast<qint64>(seconds - 3600.0 * h - 60.0 * m);
    const QChar zero(QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(h, 2, 10, zero).arg(m, 2, 10, zero).arg(s, 2, 10, zero);
}

} // namespace SamplingRules
