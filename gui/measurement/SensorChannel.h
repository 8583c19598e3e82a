#pragma once

#include "device/driver/ProbeDriver.h"

#include <QMetaType>
#include <QString>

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
// Per-channel tables are indexed 1 … 4; slot 0 is unused.
constexpr int CHANNEL_TABLE_SIZE = LAST_CHANNEL + 1;

inline bool isValidChannel(int channel)
{
    return channel >= FIRST_CHANNEL && channel <= LAST_CHANNEL;
}
inline bool isTemperatureChannel(int channel)
{
    return isValidChannel(channel) && channel != CHANNEL_HUMIDITY;
}

// Availability of a channel's sensor, debounced over consecutive readouts.
enum ChannelAvailability {
    CHANNEL_NOT_AVAILABLE = 0,
    CHANNEL_AVAILABLE = 1,
    CHANNEL_UNKNOWN = 2,
    CHANNEL_FIRST_VALID = 3,
    CHANNEL_SECOND_VALID = 4
};

// Marker values shared by the whole program.
constexpr double NO_VALUE_YET = -100000.0;        // no value since the last clearing
constexpr double ABSOLUTE_ZERO_CELSIUS = -273.15; // logged for unmeasured channels, lowest temperature

// Temperature units: the index of the unit selection.
enum TemperatureUnit { Celsius = 0, Fahrenheit = 1, Kelvin = 2 };

// State the main window keeps per channel.
struct ChannelState {
    int availability = CHANNEL_UNKNOWN;
    double averageSum = 0.0;
    double lastValue = NO_VALUE_YET;
    double validMin = 0.0; // °C (humidity: %); a reading is valid strictly between the two
    double validMax = 0.0;
    double displayValue = NO_VALUE_YET;
    QString statusText;
};

// Default valid range of a channel before a probe reports its own.
void defaultValidRange(SENSOR_CHANNEL channel, double *minimum, double *maximum);

// How one driver answer is taken: the value used, the status-bar text and
// whether the value counts as a valid reading.
struct ReadingClassification {
    double value = 0.0;
    QString statusText;
    bool valid = false;
};

// Classifies a non-error driver answer. channelName fills the status text templates.
ReadingClassification classifyReading(ViStatus status, double reading, double lastValue, double validMin,
                                      double validMax, const QString &channelName);

// One step of the availability debounce.
struct DebounceStep {
    int newState = CHANNEL_UNKNOWN;
    bool becomesAvailable = false;    // call sensorAvailable (and autoscale the gauge)
    bool becomesNotAvailable = false; // call sensorNotAvailable
};
DebounceStep debounceAvailability(int state, bool valid);

// Converts a reading in °C (humidity: %) into the display unit and adds the offset.
double convertWithOffset(SENSOR_CHANNEL channel, int unit, double offset, double value);
