#include "measurement/SensorChannel.h"

void defaultValidRange(SENSOR_CHANNEL channel, double *minimum, double *maximum)
{
    switch (channel) {
    case CHANNEL_TEMPERATURE:
        *minimum = -99.0;
        *maximum = 250.0;
        break;
    case CHANNEL_HUMIDITY:
        *minimum = 0.0;
        *maximum = 100.0;
        break;
    case CHANNEL_EXT_TEMPERATURE_1:
    case CHANNEL_EXT_TEMPERATURE_2:
        *minimum = ABSOLUTE_ZERO_CELSIUS;
        *maximum = 999.0;
        break;
    }
}

ReadingClassification classifyReading(ViStatus status, double reading, double lastValue, double validMin,
                                      double validMax, const QString &channelName)
{
    ReadingClassification result;
    if (status == KVHQX_WARN_OVERFLOW) {
        result.value = validMax;
        result.statusText = QStringLiteral("   %1 overflow ").arg(channelName);
    } else if (status == KVHQX_WARN_NOT_READY || status == KVHQX_ERROR_NOT_VALID) {
        result.value = lastValue;
        result.repeatsLast = true;
    } else if (status == KVHQX_WARN_NO_VALUE) {
        result.value = lastValue;
        result.repeatsLast = true;
        result.statusText = QStringLiteral("   %1 no value ").arg(channelName);
    } else if (reading < validMin) {
        result.value = validMin;
        result.statusText = QStringLiteral("   %1 to low ").arg(channelName);
    } else if (reading > validMax) {
        result.value = validMax;
        result.statusText = QStringLiteral("   %1 to high").arg(channelName);
    } else {
        result.value = reading;
    }
    result.valid = status != KVHQX_ERROR_NOT_VALID && result.value > validMin && result.value < validMax;
    return result;
}

DebounceStep debounceAvailability(int state, bool valid)
{
    DebounceStep step;
    step.newState = state;
    if (valid) {
        switch (state) {
        case CHANNEL_SECOND_VALID:
            step.newState = CHANNEL_AVAILABLE;
            step.becomesAvailable = true;
            break;
        case CHANNEL_FIRST_VALID:
            step.newState = CHANNEL_SECOND_VALID;
            break;
        case CHANNEL_NOT_AVAILABLE:
        case CHANNEL_UNKNOWN:
            step.newState = CHANNEL_FIRST_VALID;
            break;
        default:
            break;
        }
    } else if (state == CHANNEL_AVAILABLE || state == CHANNEL_UNKNOWN) {
        step.newState = CHANNEL_NOT_AVAILABLE;
        step.becomesNotAvailable = true;
    }
    return step;
}

double convertWithOffset(SENSOR_CHANNEL channel, int unit, double offset, double value)
{
    if (channel == CHANNEL_HUMIDITY)
        return value + offset;
    switch (unit) {
    case Celsius:
        return value + offset;
    case Fahrenheit:
        return value * 1.8 + 32.0 + offset;
    case Kelvin:
        return value + 273.15 + offset;
    default:
        return value;
    }
}

double celsiusWithoutOffset(SENSOR_CHANNEL channel, int unit, double offset, double shown)
{
    if (channel == CHANNEL_HUMIDITY)
        return shown - offset;
    switch (unit) {
    case Celsius:
        return shown - offset;
    case Fahrenheit:
        return (shown - offset - 32.0) / 1.8;
    case Kelvin:
        return shown - offset - 273.15;
    default:
        return shown;
    }
}
