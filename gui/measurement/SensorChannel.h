#pragma once

#include "device/driver/ProbeDriver.h"
#include "measurement/ChannelTypes.h"

#include <QString>

// Availability of a channel's sensor, debounced over consecutive readouts.
enum ChannelAvailability {
    CHANNEL_NOT_AVAILABLE = 0,
    CHANNEL_AVAILABLE = 1,
    CHANNEL_UNKNOWN = 2,
    CHANNEL_FIRST_VALID = 3,
    CHANNEL_SECOND_VALID = 4
};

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
    // The value is the last value, held over: the probe had no new one.
    bool repeatsLast = false;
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
// The other way: a value in the display unit with the offset, back in °C (humidity: %).
double celsiusWithoutOffset(SENSOR_CHANNEL channel, int unit, double offset, double shown);
