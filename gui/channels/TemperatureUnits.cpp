#include "channels/TemperatureUnits.h"

#include "measurement/ChannelTypes.h"

#include <cmath>

namespace TemperatureUnits {
namespace {
constexpr double kKelvinOffset = 273.15;
constexpr double kFahrenheitZeroInKelvin = 459.67;
constexpr double kFahrenheitFactor = 1.8;
constexpr double kFahrenheitFreezing = 32.0;

QString bracketed(int unit, const QString &name, const QString &kelvinForm)
{
    switch (unit) {
    case Celsius:
        return QStringLiteral("%1 [\u00B0C]").arg(name);
    case Fahrenheit:
        return QStringLiteral("%1 [\u00B0F]").arg(name);
    case Kelvin:
        return kelvinForm.arg(name);
    default:
        return QString();
    }
}
} // namespace

bool isUnit(int unit)
{
    return unit == Celsius || unit == Fahrenheit || unit == Kelvin;
}

bool isConversion(int from, int to)
{
    return isUnit(from) && isUnit(to) && from != to;
}

double convertTemperature(double value, int from, int to)
{
    if (!isConversion(from, to))
        return value;
    switch (from) {
    case Celsius:
        return to == Fahrenheit ? value * kFahrenheitFactor + kFahrenheitFreezing : value + kKelvinOffset;
    case Fahrenheit:
        return to == Celsius ? (value - kFahrenheitFreezing) / kFahrenheitFactor
                             : (value + kFahrenheitZeroInKelvin) / kFahrenheitFactor;
    default: // Kelvin
        return to == Celsius ? value - kKelvinOffset : value * kFahrenheitFactor - kFahrenheitZeroInKelvin;
    }
}

double convertLoggedTemperature(double value, int from, int to)
{
    return isNotMeasuredMarker(value) ? value : convertTemperature(value, from, to);
}

double convertDifference(double difference, int from, int to)
{
    if (!isConversion(from, to))
        return difference;
    if (to == Fahrenheit)
        return difference * kFahrenheitFactor;
    if (from == Fahrenheit)
        return difference / kFahrenheitFactor;
    return difference;
}

double convertTemperatureSum(double sum, int count, int from, int to)
{
    if (count <= 0)
        return sum;
    return convertTemperature(sum / count, from, to) * count;
}

namespace {
// Micro-units: far below what any box shows, far above the noise of x * 1.8 / 1.8.
double withoutConversionNoise(double value)
{
    return std::round(value * 1e6) / 1e6;
}
} // namespace

double storedCelsius(double value, int unit)
{
    return unit == Celsius ? value : withoutConversionNoise(convertTemperature(value, unit, Celsius));
}

double storedCelsiusDifference(double difference, int unit)
{
    return unit == Celsius ? difference : withoutConversionNoise(convertDifference(difference, unit, Celsius));
}

QString unitTitle(int unit, const QString &name)
{
    return bracketed(unit, name, QStringLiteral("%1 [K] "));
}

QString axisTitle(int unit, const QString &name)
{
    return bracketed(unit, name, QStringLiteral("%1 [K]"));
}

} // namespace TemperatureUnits
