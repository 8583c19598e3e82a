#pragma once

// The sysfs trees of kernel_sensors/ put on a umockdev test bed.
// GLib's headers use "signals" as a name: they come before Qt's.
#include <umockdev.h>

#include "UmockdevPreload.h"
#include "device/driver/KernelSensorDriver.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

inline void addKernelSensorFixture(UMockdevTestbed *bed, const char *fixture)
{
    GError *error = nullptr;
    const QByteArray path =
        QFile::encodeName(QStringLiteral(VELMORA_KERNEL_SENSOR_FIXTURES "/") + QLatin1String(fixture));
    ASSERT_TRUE(umockdev_testbed_add_from_file(bed, path.constData(), &error)) << (error ? error->message : "");
}

// The sysfs paths of the sensor nodes the fixtures describe.
namespace KernelSensorPaths {
constexpr const char *BME280 = "/sys/devices/platform/soc/fe804000.i2c/i2c-1/1-0076/iio:device0";
constexpr const char *HDC1080 = "/sys/devices/platform/soc/fe804000.i2c/i2c-1/1-0040/iio:device1";
constexpr const char *SHT3X = "/sys/devices/platform/soc/fe804000.i2c/i2c-1/1-0044/hwmon/hwmon2";
constexpr const char *DS18B20 = "/sys/devices/w1_bus_master1/28-0316a279c2ff/hwmon/hwmon1";
constexpr const char *CORETEMP = "/sys/devices/platform/coretemp.0/hwmon/hwmon3";
} // namespace KernelSensorPaths

// A test whose body runs under umockdev's preload (ranUnderPreload) on a test bed that
// holds the fixtures named by fixtures() (all of them unless a test says otherwise).
class KernelSensorBedTest : public ::testing::Test
{
protected:
    virtual std::vector<const char *> fixtures() const
    {
        return {"bme280-iio.umockdev", "hdc1080-iio-raw.umockdev", "sht3x-hwmon.umockdev",
                "ds18b20-w1-hwmon.umockdev", "coretemp-hwmon.umockdev"};
    }
    void SetUp() override
    {
        if (!underUmockdevPreload())
            return;
        // A reading delayed by a busy machine must not turn a file into a slow sensor
        // whose values come one reading late; the test of slow sensors sets it back.
        previousSlowReadingMs = KernelSensors::setSlowReadingMs(60000);
        bed = umockdev_testbed_new();
        for (const char *fixture : fixtures())
            addKernelSensorFixture(bed, fixture);
    }
    void TearDown() override
    {
        if (bed)
            g_object_unref(bed);
        if (previousSlowReadingMs > 0)
            KernelSensors::setSlowReadingMs(previousSlowReadingMs);
    }

    UMockdevTestbed *bed = nullptr;
    int previousSlowReadingMs = 0;
};

// Sets an environment variable for the lifetime of the scope.
class EnvironmentScope
{
public:
    EnvironmentScope(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentScope()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    EnvironmentScope(const EnvironmentScope &) = delete;
    EnvironmentScope &operator=(const EnvironmentScope &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_previous;
};
