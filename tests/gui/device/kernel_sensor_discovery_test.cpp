// Which kernel sensors are found and offered: libudev on umockdev test beds made from
// the fixtures in kernel_sensors/, under umockdev's preload.
// GLib's headers use "signals" as a name: they come before Qt's.
#include <umockdev.h>

#include "KernelSensorFixtures.h"
#include "UmockdevPreload.h"
#include "device/driver/KernelSensorDiscovery.h"

#include <gtest/gtest.h>

// Inside the namespace, so that nothing of it reaches the sources built together with this one.
namespace KernelSensors {

namespace {

QStringList names(const QList<SensorLayout> &layouts)
{
    QStringList result;
    for (const SensorLayout &layout : layouts)
        result << layout.displayName();
    return result;
}

class KernelSensorDiscovery : public KernelSensorBedTest
{
};

} // namespace

TEST(KernelSensorFilter, FromTheEnvironmentVariable)
{
    const struct {
        const char *value;
        Filter::Mode mode;
        QStringList names;
    } cases[] = {
        {"", Filter::Default, {}},          {"  ", Filter::Default, {}},
        {"all", Filter::All, {}},           {"ALL", Filter::All, {}},
        {"none", Filter::None, {}},         {"off", Filter::None, {}},
        {",", Filter::None, {}},            {"bme280", Filter::Names, {"bme280"}},
        {" bme280 , sht3x ,", Filter::Names, {"bme280", "sht3x"}},
    };
    for (const auto &c : cases) {
        const Filter filter = filterFrom(c.value);
        EXPECT_EQ(filter.mode, c.mode) << '"' << c.value << '"';
        EXPECT_EQ(filter.names, c.names) << '"' << c.value << '"';
    }
}

TEST_F(KernelSensorDiscovery, TheDefaultOffersRoomSensorsNotTheComputersOwn)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    QStringList trace;
    const QList<SensorLayout> found = discover(filterFrom(""), &trace);
    // Ordered by place.
    EXPECT_EQ(names(found), QStringList({"hdc1080 on i2c-1", "sht3x on i2c-1", "bme280 on i2c-1",
                                         "w1_slave_temp on w1_bus_master1"}));
    EXPECT_EQ(found.at(2).place, "i2c-1/1-0076");
    EXPECT_TRUE(trace.contains(QStringLiteral(
        "Kernel sensors: coretemp (/sys/devices/platform/coretemp.0/hwmon/hwmon3) not offered")))
        << trace.join('\n').toStdString();
    // What is read through the preload is the test bed's value.
    const Reading reading = read(found.at(2).readings[InternalTemperature]);
    ASSERT_TRUE(reading.ok) << reading.problem.toStdString();
    EXPECT_DOUBLE_EQ(reading.value, 23.45);
}

TEST_F(KernelSensorDiscovery, AllNoneOrAListOfNames)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    EXPECT_EQ(discover(filterFrom("all")).size(), 5);
    EXPECT_TRUE(discover(filterFrom("none")).isEmpty());
    EXPECT_EQ(names(discover(filterFrom("coretemp,BME280"))), QStringList({"bme280 on i2c-1", "coretemp"}));
    EXPECT_TRUE(discover(filterFrom("nothing-like-it")).isEmpty());
}

TEST_F(KernelSensorDiscovery, ADeviceThatGoesIsNoLongerFound)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    umockdev_testbed_remove_device(bed, "/sys/devices/platform/soc/fe804000.i2c/i2c-1/1-0044/hwmon/hwmon2");
    EXPECT_EQ(names(discover(filterFrom(""))),
              QStringList({"hdc1080 on i2c-1", "bme280 on i2c-1", "w1_slave_temp on w1_bus_master1"}));
}

} // namespace KernelSensors
