#pragma once

// Small data files for the data file tests: a settings block, logged samples and the
// bytes the writer makes of them.
#include "FileBytes.h"
#include "channels/TemperatureUnits.h"
#include "files/DataFileReader.h"
#include "files/DataFileWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>

#include <string>

namespace datafile_fixture {

// The reader's "now": every file dated before it is in the past.
inline QDateTime now()
{
    return QDateTime(QDate(2018, 3, 7), QTime(14, 5, 9));
}

inline DataFileFormat::SettingsBlock block(int unit = Celsius)
{
    DataFileFormat::SettingsBlock b;
    b.date = QDate(2018, 3, 7);
    b.time = QTime(13, 59, 1);
    b.deviceName = QStringLiteral("HQX01B");
    b.serialNumber = QStringLiteral("SIM0001");
    b.guiRevision = QStringLiteral("1.4.0.1");
    b.driverRevision = QStringLiteral("2.1");
    b.firmwareRevision = QStringLiteral("1.07");
    b.temperatureUnit = unit;
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        DataFileFormat::ChannelSettings &c = b.channel[ch];
        const bool humidity = ch == CHANNEL_HUMIDITY;
        c.measured = ch != CHANNEL_EXT_TEMPERATURE_2;
        c.displayed = ch != CHANNEL_EXT_TEMPERATURE_2;
        c.offset = humidity ? -1.5 : 0.25;
        c.displayMinimum = humidity ? 20.0 : 0.0;
        c.displayMaximum = humidity ? 80.0 : 50.0;
        c.limitLow = humidity ? 30.0 : 10.0;
        c.limitHigh = humidity ? 60.0 : 30.0;
    }
    b.thermistor[1] = {4700.5, 0.5, 3435.0};
    b.measurementInterval = 10;
    b.averaging = true;
    b.loggingControl = 1;
    b.numberOfSamples = 100;
    b.durationOfLogging = 1.0;
    b.durationUnit = 1; // one minute: samples up to 60 s
    b.timeAxisScale = 2;
    return b;
}

// count samples every interval s, starting at 0 or at interval; TH2 unmeasured.
inline LoggedData samples(int count, int interval = 10, bool startAtZero = false)
{
    LoggedData d;
    for (int i = 0; i < count; ++i) {
        const double x = (startAtZero ? i : i + 1) * interval;
        d.series[CHANNEL_TEMPERATURE].append(QPointF(x, 23.41 + i));
        d.series[CHANNEL_HUMIDITY].append(QPointF(x, 45.2 - i));
        d.series[CHANNEL_EXT_TEMPERATURE_1].append(QPointF(x, 1.5 - 5.5 * i));
        d.series[CHANNEL_EXT_TEMPERATURE_2].append(QPointF(x, ABSOLUTE_ZERO_CELSIUS));
        d.remarks.append(i == 1 ? QStringLiteral("Temperature: value too high") : QString());
    }
    return d;
}

// The samples of samples() as a probe would give them in unit: temperatures converted
// from °C, the unmeasured marker kept.
inline LoggedData samplesIn(int unit, int count, int interval = 10)
{
    LoggedData d = samples(count, interval);
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        for (QPointF &p : d.series[ch]) {
            if (p.y() != ABSOLUTE_ZERO_CELSIUS)
                p.setY(TemperatureUnits::convertTemperature(p.y(), Celsius, unit));
        }
    }
    return d;
}

// The columns of the block's unit; a temperature is no value at or below absolute zero.
inline DataFileWriter::SampleColumns columns(const DataFileFormat::SettingsBlock &b)
{
    DataFileWriter::SampleColumns c;
    c.temperatureUnit = b.temperatureUnit;
    c.extName[0] = b.extName[0];
    c.extName[1] = b.extName[1];
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        c.measured[ch] = b.channel[ch].measured;
        if (ch != CHANNEL_HUMIDITY)
            c.lowerLimit[ch] = TemperatureUnits::convertTemperature(ABSOLUTE_ZERO_CELSIUS, Celsius, b.temperatureUnit);
    }
    return c;
}

inline QByteArray dataFile(const DataFileFormat::SettingsBlock &b, const LoggedData &d, QChar delimiter = '\t')
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    DataFileWriter::writeDataFile(buffer, b, delimiter, d, columns(b));
    return buffer.data();
}

inline DataFileReader::Result read(const QByteArray &bytes, QChar delimiter = '\t',
                                   DataFileReader::Mode mode = DataFileReader::Mode::Data)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QString names[2] = {QStringLiteral("TH1"), QStringLiteral("TH2")};
    return DataFileReader::read(buffer, delimiter, mode, now(), names);
}

} // namespace datafile_fixture
