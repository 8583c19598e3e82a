#pragma once

#include "channels/ChannelDefaults.h"

#include <QPointF>
#include <QString>
#include <QVector>

// Rules of the channel settings, free of widgets and devices.
namespace ChannelRules {

// Offset that makes channel k show the reference channel's value: o is k's current
// offset, valueK and valueRef the values both show now.
double referenceOffset(double offset, double valueK, double valueRef);

// Replaces the offset contained in every sample's y (applied) by the new offset; a
// sample whose channel was not measured keeps its marker.
void reoffsetSeries(QVector<QPointF> &series, double applied, double offset);

// Limits of a pair of range boxes (bar range minimum/maximum, window low/high): both
// ends stay inside the measurement range and at least 1 unit apart.
struct BoxLimits {
    double minimum = 0.0;
    double maximum = 0.0;
};
// Limits of the lower box, given the upper value.
BoxLimits lowerBoxLimits(double measMin, double upper);
// Limits of the upper box, given the lower value.
BoxLimits upperBoxLimits(double lower, double measMax);

// Default thermistor parameters (channels/ChannelDefaults.h).
constexpr double kDefaultThermR0 = ChannelDefaults::kThermR0;
constexpr double kDefaultThermT0 = ChannelDefaults::kThermT0;
constexpr double kDefaultThermBeta = ChannelDefaults::kThermBeta;

// The thermistor parameters the dialog edits.
enum class ThermistorParameter { R0, T0, Beta };

// Warning text when the probe's temperature range for a new parameter is not acceptable.
QString thermistorRejectedText(ThermistorParameter parameter);

// Whether c may be part of an external sensor's name: a printable Latin-1 character,
// since the files hold names as Latin-1 text on one line.
bool isNameCharacter(QChar c);
// Whether every character of name is one (see isNameCharacter).
bool isAcceptedName(const QString &name);
// name without the characters that are none.
QString withoutRefusedCharacters(const QString &name);
// The hint shown where a name with another character is typed.
QString nameCharacterHint();

} // namespace ChannelRules
