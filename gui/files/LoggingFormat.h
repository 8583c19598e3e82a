#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Layouts of the live logging file: text with tabs, fields separated by ";", or the
// two-line weather-station record ("wxnow") without a header.
enum class LoggingLayout { None, Text, Semicolon, Wxnow };

// What the logging file header says about one external thermistor channel.
struct LoggingExternalChannel {
    bool displayed = false; // the channel's block is written only when it is displayed
    QString name;
    double minimumCelsius = 0.0; // sensor limits of the probe, always °C
    double maximumCelsius = 0.0;
    double r0 = 0.0;
    double t0 = 0.0;
    double beta = 0.0;
};

// The settings in force when logging starts, as the header shows them.
struct LoggingHeaderInfo {
    QString deviceName;
    QString serialNumber;
    int measurementInterval = 1;
    bool averaging = false;
    int temperatureUnit = 0; // 0 °C, 1 °F, 2 K
    LoggingExternalChannel external[2];
};

// One logged sample as a record shows it; values in the display unit (humidity %).
struct LoggingSample {
    int sampleTime = 0; // whole seconds since logging started
    double temperature = 0.0;
    double humidity = 0.0;
    double external1 = 0.0;
    double external2 = 0.0;
    bool external1Measured = false; // unmeasured external channels are written as "--"
    bool external2Measured = false;
    // Taken while the probe was away (the unattended logger goes on logging then): no
    // value was measured, every value field is written as "--" (in the wxnow layout as
    // the format's unknown value, dots).
    bool probeAway = false;
};

// Texts of the logging file. Results are the bytes as stored: Latin-1 (°C is the
// single byte 0xB0, characters beyond Latin-1 become '?'), every line ending in "\r\n".
namespace LoggingFormat {

constexpr QChar DegreeSign(0x00B0);

// The layout a filter of the logging path dialog stands for (None for an unknown one).
LoggingLayout layoutForFilter(const QString &filter);

// At most 6 significant digits, trailing zeros dropped, exponent form outside
// 1e-4 … 1e6, "." as decimal point: 25, 0.5, -273.15, 1e+06.
QString generalNumber(double value);
// Exactly two decimals, "." as decimal point.
QString fixed2(double value);
// "°C", "°F", "K"; empty for any other unit index.
QString unitText(int unit);

// The header lines; empty for the wxnow layout (and None).
QByteArray header(LoggingLayout layout, const LoggingHeaderInfo &info);

// One record taken at now. monthNames gives the abbreviated month name ("MMM").
QByteArray record(LoggingLayout layout, const LoggingSample &sample, const QDateTime &now,
                  const QLocale &monthNames);

// Latin-1 bytes of text with every "\n" stored as "\r\n".
QByteArray toFileBytes(const QString &text);

} // namespace LoggingFormat
