#pragma once

#include <QString>

#include <optional>

// The arithmetic of the acquisition loop and the logging box, free of widgets and
// devices: tick counters and sampling, sample values and their rounding, bounds of the
// logging box, durations, target sample counts and the planned-logging texts.
namespace SamplingRules {

// Bounds the logging box keeps.
constexpr int kMinInterval = 1;
constexpr int kMaxInterval = 10000;
constexpr int kMinNumberOfSamples = 2;
constexpr int kMaxNumberOfSamples = 1000000;
constexpr double kMinDuration = 0.0;
constexpr double kMaxDuration = 100000.0;

int boundedInterval(int interval);
int boundedNumberOfSamples(int samples);
double boundedDuration(double duration);

// Tick counters of the acquisition loop, kept by the caller:
//   tickCount        ticks since the last reset; the x of a logged sample
//   ticksSinceSample ticks since the last sample; -1 requests an immediate first sample
//   lastSampleTick   tick count at the last sample
//
// beginTick counts one tick and answers whether the channels are read on it (only while
// the tick count is past the last sample tick).
bool beginTick(int &tickCount, int &ticksSinceSample, int lastSampleTick);
// After the readout of a tick: answers whether the tick completes a sample interval of
// `interval` ticks; if so the counters move on to the next interval. An immediate sample
// (ticksSinceSample back at 0 after -1) restarts the tick count at 0, so that it is
// taken at x = 0.
bool sampleDue(int interval, int &tickCount, int &ticksSinceSample, int &lastSampleTick);

// The value of one sample: the mean of the interval's readings when averaging (their
// sum divided by the interval), otherwise the reading of the sample's tick.
double sampleValue(bool averaging, int interval, double averageSum, double reading);

// Two decimals: the floor of value × 100 + 0.5, divided by 100 (halves round up). So
// 1.234 gives 1.23, 1.235 gives 1.24, -1.236 gives -1.24 and -5.00 stays -5.00.
double roundToHundredths(double value);

// The logged value of a channel: its rounded sample, or -273.15 when it is not measured.
double loggedValue(bool measured, double sample);

// Whether logging in the "time" or "samples" mode has reached its target with the
// sample taken at tickCount.
bool loggingComplete(int loggingControl, int tickCount, int interval, int targetSampleCount);

// A duration in the unit of the duration box, in seconds ("dhms" counts in days); an
// unknown unit leaves the value as it is.
double durationInSeconds(double value, int durationUnit);

// Decimals and minimum of the duration box for a unit and interval (the shortest
// duration holds two intervals); nothing for an unknown unit.
struct DurationInput {
    int decimals;
    double minimum;
};
std::optional<DurationInput> durationInputRule(int durationUnit, int interval);

// Sample count at which logging ends: "time" mode the whole seconds of the duration
// (at least 1) divided by the interval (at least 1), "samples" mode the number of
// samples; at least 2 in both. Nothing for "manual".
std::optional<int> targetSampleCount(int loggingControl, double durationS, int interval, int numberOfSamples);

// Texts of the planned logging: the duration and the number of samples; both empty for
// "manual" (and any unknown mode).
struct LoggingPlanTexts {
    QString duration;
    QString samples;
};
LoggingPlanTexts loggingPlanTexts(int loggingControl, double durationS, int interval, int numberOfSamples);

// A duration in seconds as the results box shows it: "< 1 s" for exactly 0, "N s" below
// a minute, otherwise "hh:mm:ss".
QString formatDuration(double seconds);

} // namespace SamplingRules
