#pragma once

// The default of every channel setting, in one place (°C; humidity in %). The settings
// record, the logging snapshot, the window's start values and "Settings to Default" all
// take their defaults from here. Per-channel arrays are indexed 1 … 4 (0 unused).

#include "measurement/ChannelTypes.h"

#include <QString>

namespace ChannelDefaults {

inline QString extName(int index)
{
    return index == 0 ? QStringLiteral("TH1") : QStringLiteral("TH2");
}

// Colour windows of the gauges.
constexpr double kWindowLow[CHANNEL_TABLE_SIZE] = {0.0, 10.0, 30.0, 10.0, 10.0};
constexpr double kWindowHigh[CHANNEL_TABLE_SIZE] = {0.0, 30.0, 60.0, 30.0, 30.0};
// Bar ranges of the gauges before a probe's measurement ranges are known.
constexpr double kBarMinimum[CHANNEL_TABLE_SIZE] = {0.0, 0.0, 20.0, 0.0, 0.0};
constexpr double kBarMaximum[CHANNEL_TABLE_SIZE] = {0.0, 50.0, 80.0, 50.0, 50.0};
// Measurement ranges before a probe reports its own.
inline double measurementMinimum(int channel)
{
    return channel == CHANNEL_HUMIDITY ? 0.0 : ABSOLUTE_ZERO_CELSIUS;
}
inline double measurementMaximum(int channel)
{
    return channel == CHANNEL_HUMIDITY ? 100.0 : 999.0;
}

// Thermistor parameters: R0 in ohm, T0 in °C, Beta in kelvin.
constexpr double kThermR0 = 10000.0;
constexpr double kThermT0 = 25.0;
constexpr double kThermBeta = 3988.0;

} // namespace ChannelDefaults
