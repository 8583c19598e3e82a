// velmora-logger with the kernel's temperature and humidity sensors: the program runs
// under umockdev-wrapper on a test bed made of the sysfs fixtures of the kernel sensor
// tests (a BME280 on IIO, a DS18B20 on hwmon), with every kernel sensor offered and no
// simulated probe on the bus.
//
// GLib's headers use "signals" as a name: they come before Qt's.
#include "KernelSensorFixtures.h"

#include "FileBytes.h"
#include "LoggerProcess.h"
#include "SimProbeFixture.h"

#include "device/driver/KernelSensorDiscovery.h"
#include "files/DataFileFormat.h"
#include "files/DataFileReader.h"

#include <QFile>

#include <QList>

#include <gtest/gtest.h>

#ifndef VELMORA_UMOCKDEV_WRAPPER
#error "VELMORA_UMOCKDEV_WRAPPER must name umockdev-wrapper"
#endif

namespace logger_kernel_sensor_test {

using logger_process::Logger;
using logger_process::Outcome;

const QString kBme280Serial = QStringLiteral("i2c-1/1-0076");
const QString kDs18b20Serial = QStringLiteral("w1_bus_master1/28-0316a279c2ff");

// A test bed with the given fixtures, and a logger that runs on it: under umockdev's
// preload, the bed's root in UMOCKDEV_DIR, every kernel sensor offered, and a simulated
// probe bus without probes.
class KernelSensorLogger : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bed = umockdev_testbed_new();
        for (const char *fixture : {"bme280-iio.umockdev", "ds18b20-w1-hwmon.umockdev"})
            addKernelSensorFixture(m_bed, fixture);
        onBed(logger);
    }
    void TearDown() override
    {
        if (m_bed)
            g_object_unref(m_bed);
    }

    // Runs other on the test bed too.
    void onBed(Logger &other, const QString &filter = QStringLiteral("all")) const
    {
        other.setLauncher(QStringLiteral(VELMORA_UMOCKDEV_WRAPPER));
        // The root's name is a copy of the bed's, ours to free.
        gchar *root = umockdev_testbed_get_root_dir(m_bed);
        other.setEnv(QStringLiteral("UMOCKDEV_DIR"), QFile::decodeName(root));
        g_free(root);
        other.setEnv(QString::fromLatin1(KernelSensors::FILTER_VARIABLE), filter);
    }
    void setAttribute(const char *device, const char *name, const char *value)
    {
        umockdev_testbed_set_attribute(m_bed, device, name, value);
    }

    // Set before the logger's environment is taken (the fixture's constructor).
    SimProbeFixture m_noProbes{QList<SimProbeBuilder>{}};
    Logger logger;

private:
    UMockdevTestbed *m_bed = nullptr;
};

// Logs the sensor at serial with --samples 2 to a text logging file (the sample at
// start and two more: three records); answers the file's bytes.
QByteArray logTwoSamples(Logger &logger, const QString &serial)
{
    const QString path = logger.path(QStringLiteral("live.txt"));
    const Outcome o = logger.run({QStringLiteral("--probe"), serial, QStringLiteral("--samples"), QStringLiteral("2"),
                                  QStringLiteral("--log"), path});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    return readAll(path);
}

// The data lines of a logging file (the lines after the column header).
QList<QByteArray> recordsOf(const QByteArray &bytes)
{
    QList<QByteArray> records;
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Records start with the sample's time in seconds.
        if (!trimmed.isEmpty() && (trimmed.at(0) >= '0' && trimmed.at(0) <= '9') && trimmed.contains('\t'))
            records.append(trimmed);
    }
    return records;
}

TEST_F(KernelSensorLogger, ListNamesTheKernelSensorsWithTheirKindPlaceAndBackend)
{
    const Outcome o = logger.run({QStringLiteral("--list")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    const QList<QByteArray> lines = o.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << text(o.out) << text(o.err);
    // In the order of their places.
    EXPECT_EQ(text(lines[0]), text(QByteArray(KernelSensorPaths::BME280) + "\tLinux kernel sensor (IIO)\t" +
                                   kBme280Serial.toUtf8() + "\tLinux kernel IIO (" + KernelSensorPaths::BME280 + ")"));
    EXPECT_EQ(text(lines[1]),
              text(QByteArray(KernelSensorPaths::DS18B20) + "\tLinux kernel sensor (hwmon)\t" +
                   kDs18b20Serial.toUtf8() + "\tLinux kernel hwmon (" + KernelSensorPaths::DS18B20 + ")"));
}

TEST_F(KernelSensorLogger, TheFilterHidesTheKernelSensorsFromTheList)
{
    logger.setEnv(QString::fromLatin1(KernelSensors::FILTER_VARIABLE), QStringLiteral("w1_slave_temp"));
    const Outcome o = logger.run({QStringLiteral("--list")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    EXPECT_EQ(o.out.trimmed().split('\n').size(), 1) << text(o.out);
    EXPECT_TRUE(o.out.startsWith(KernelSensorPaths::DS18B20)) << text(o.out);

    Logger hidden;
    onBed(hidden, QStringLiteral("none"));
    const Outcome none = hidden.run({QStringLiteral("--list")});
    EXPECT_EQ(none.exitCode, 2) << text(none.out);
    EXPECT_TRUE(none.err.contains("no probe found")) << text(none.err);
}

TEST_F(KernelSensorLogger, ARunLogsTheSensorsTemperatureAndHumidityAndNoExternalChannel)
{
    const QByteArray bytes = logTwoSamples(logger, kBme280Serial);
    EXPECT_TRUE(bytes.contains("S/N:i2c-1/1-0076")) << text(bytes);
    EXPECT_TRUE(bytes.contains("bme280 on i2c-1")) << text(bytes);
    const QList<QByteArray> records = recordsOf(bytes);
    ASSERT_EQ(records.size(), 3) << text(bytes);
    // 23450 m°C and 45123 m% of the fixture; the chip has no second temperature.
    for (const QByteArray &record : records)
        EXPECT_TRUE(record.endsWith("\t23.45\t45.12\t--\t--")) << text(record);
}

// The data file of a kernel sensor's run is a measurement the desktop program loads, with
// the sensor's values.
TEST_F(KernelSensorLogger, ARunWritesADataFileThatLoadsWithTheSensorsValues)
{
    const QString path = logger.path(QStringLiteral("data.txt"));
    const Outcome o = logger.run({QStringLiteral("--probe"), kBme280Serial, QStringLiteral("--samples"),
                                  QStringLiteral("2"), QStringLiteral("--data-file"), path});
    ASSERT_EQ(o.exitCode, 0) << text(o.err);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString names[2] = {QStringLiteral("TH1"), QStringLiteral("TH2")};
    const DataFileReader::Result read =
        DataFileReader::read(file, DataFileFormat::delimiterForFileName(path), DataFileReader::Mode::Data,
                             logger_process::kStart.addDays(1), names);
    ASSERT_TRUE(read.accepted()) << read.errorCore.toStdString();
    ASSERT_EQ(read.data.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(read.data.series[CHANNEL_TEMPERATURE][i].y(), 23.45);
        EXPECT_DOUBLE_EQ(read.data.series[CHANNEL_HUMIDITY][i].y(), 45.12);
        EXPECT_TRUE(isNotMeasuredMarker(read.data.series[CHANNEL_EXT_TEMPERATURE_1][i].y()));
    }
    EXPECT_TRUE(readAll(path).contains("i2c-1/1-0076")) << text(readAll(path));
}

TEST_F(KernelSensorLogger, ARunOfATemperatureOnlySensorLogsTheValueItReadsNow)
{
    // The sensor reads 21375 m°C; a second run after it changed to 19500 m°C. It has no
    // humidity: logged as a channel that is not measured (-273.15), the externals as "--".
    const QByteArray bytes = logTwoSamples(logger, kDs18b20Serial);
    EXPECT_TRUE(bytes.contains("S/N:w1_bus_master1/28-0316a279c2ff")) << text(bytes);
    const QList<QByteArray> records = recordsOf(bytes);
    ASSERT_EQ(records.size(), 3) << text(bytes);
    for (const QByteArray &record : records)
        EXPECT_TRUE(record.endsWith("\t21.38\t-273.15\t--\t--")) << text(record);

    setAttribute(KernelSensorPaths::DS18B20, "temp1_input", "19500");
    Logger again;
    onBed(again);
    const QList<QByteArray> later = recordsOf(logTwoSamples(again, kDs18b20Serial));
    ASSERT_EQ(later.size(), 3);
    EXPECT_TRUE(later[0].endsWith("\t19.50\t-273.15\t--\t--")) << text(later[0]);
}

} // namespace logger_kernel_sensor_test
