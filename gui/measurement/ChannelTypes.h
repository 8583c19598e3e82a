#pragma once

// Types and markers every part of the program shares. Nothing here depends on the
// driver, so views, files and rules can use them without pulling in driver types.

#include <QMetaType>

// The four measurement channels; the values index every per-channel table.
enum SENSOR_CHANNEL {
    CHANNEL_TEMPERATURE = 1,
    CHANNEL_HUMIDITY = 2,
    CHANNEL_EXT_TEMPERATURE_1 = 3,
    CHANNEL_EXT_TEMPERATURE_2 = 4
};
Q_DECLARE_METATYPE(SENSOR_CHANNEL)

constexpr int FIRST_CHANNEL = CHANNEL_TEMPERATURE;
constexpr int LAST_CHANNEL = CHANNEL_EXT_TEMPERATURE_2;
constexpr int CHANNEL_COUNT = LAST_CHANNEL;
// Per-channel tables are indexed 1 … 4; slot 0 is unused.
constexpr int CHANNEL_TABLE_SIZE = LAST_CHANNEL + 1;
// Every channel, and the three temperature channels, in table order.
constexpr SENSOR_CHANNEL ALL_CHANNELS[] = {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY, CHANNEL_EXT_TEMPERATURE_1,
                                           CHANNEL_EXT_TEMPERATURE_2};
constexpr SENSOR_CHANNEL TEMPERATURE_CHANNELS[] = {CHANNEL_TEMPERATURE, CHANNEL_EXT_TEMPERATURE_1,
                                                   CHANNEL_EXT_TEMPERATURE_2};
// The external thermistors TH1 and TH2 have their own tables indexed 0 and 1.
constexpr int EXTERNAL_CHANNEL_COUNT = 2;
constexpr SENSOR_CHANNEL EXTERNAL_CHANNELS[EXTERNAL_CHANNEL_COUNT] = {CHANNEL_EXT_TEMPERATURE_1,
                                                                      CHANNEL_EXT_TEMPERATURE_2};

inline bool isValidChannel(int channel)
{
    return channel >= FIRST_CHANNEL && channel <= LAST_CHANNEL;
}
inline bool isTemperatureChannel(int channel)
{
    return isValidChannel(channel) && channel != CHANNEL_HUMIDITY;
}
inline bool isExternalChannel(int channel)
{
    return channel == CHANNEL_EXT_TEMPERATURE_1 || channel == CHANNEL_EXT_TEMPERATURE_2;
}
// Index of an external channel in the TH1/TH2 tables.
inline int externalIndex(SENSOR_CHANNEL channel)
{
    return channel - CHANNEL_EXT_TEMPERATURE_1;
}

// The part of a bounded setting that an operation reads or writes: the value itself or
// one of the limits it must stay within. The probe reports its thermistor parameters in
// the same three parts (see ProbeAdapter::boxOfAttribute).
enum class SetupBox { Value, Minimum, Maximum };

// Marker values shared by the whole program.
constexpr double NO_VALUE_YET = -100000.0;        // no value since the last clearing
constexpr double ABSOLUTE_ZERO_CELSIUS = -273.15; // logged for unmeasured channels, lowest temperature

inline bool hasValue(double value)
{
    return value != NO_VALUE_YET;
}

// Whether a logged value is the marker of a channel that was not measured for that
// sample. The marker is no temperature: unit and offset changes leave it exactly as it
// is, so the comparison is exact, and every view shows it as no value.
inline bool isNotMeasuredMarker(double value)
{
    return value == ABSOLUTE_ZERO_CELSIUS;
}

// Temperature units: the index of the unit selection.
enum TemperatureUnit { Celsius = 0, Fahrenheit = 1, Kelvin = 2 };
constexpr int TEMPERATURE_UNIT_COUNT = 3;

inline bool isValidTemperatureUnit(int unit)
{
    return unit >= Celsius && unit <= Kelvin;
}
