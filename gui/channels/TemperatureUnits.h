#pragma once

#include <QString>

// Temperature units (0 °C, 1 °F, 2 K; see TemperatureUnit) and the arithmetic that
// moves values between them, free of widgets.
namespace TemperatureUnits {

// Whether unit is one of the three units.
bool isUnit(int unit);

// Whether values held in from must be converted to become values in to: both are
// units and they differ. An unset unit (-1 before the first choice) converts nothing.
bool isConversion(int from, int to);

// An absolute temperature in from, expressed in to. Without a conversion (see
// isConversion) the value comes back unchanged.
double convertTemperature(double value, int from, int to);

// A logged value of a temperature channel in from, expressed in to: a temperature is
// converted, the marker of a sample whose channel was not measured stays the marker.
double convertLoggedTemperature(double value, int from, int to);

// A temperature difference (an offset) in from, expressed in to: kelvin and degrees
// Celsius are the same size, a degree Fahrenheit is 1/1.8 of them.
double convertDifference(double difference, int from, int to);

// A sum of count temperatures in from, expressed in to: each summand is converted, so
// the zero-point shift counts count times. A sum of no values stays as it is.
double convertTemperatureSum(double sum, int count, int from, int to);

// A temperature kept in the store (°C) from a value in unit: converted and freed of the
// last bits of conversion noise, so that a value that went into the display unit and
// back is stored exactly as it was read.
double storedCelsius(double value, int unit);
double storedCelsiusDifference(double difference, int unit);

// "name [°C]", "name [°F]" or "name [K] " (with a trailing space) for the value labels,
// group box titles and table headers; empty for anything but a unit.
QString unitTitle(int unit, const QString &name);

// "name [°C]", "name [°F]" or "name [K]" for the temperature plot's axis; empty for
// anything but a unit.
QString axisTitle(int unit, const QString &name);

} // namespace TemperatureUnits
