// How a kernel sensor's sysfs folder becomes a probe's four slots, and how its values
// are read, on umockdev test beds made from the fixtures in kernel_sensors/. The layout
// reads files below the test bed's root folder, so no preload is needed here.
// GLib's headers use "signals" as a name: they come before Qt's.
#include <umockdev.h>

#include "KernelSensorFixtures.h"
#include "device/driver/KernelSensorLayout.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

// Inside the namespace, so that nothing of it reaches the sources built together with this one.
namespace KernelSensors {

namespace {

const QString kBme280 = QStringLiteral("/sys/devices/platform/soc/fe804000.i2c/i2c-1/1-0076/iio:device0");
const QString kHdc1080 = QStringLiteral("/sys/devices/platform/soc/fe804000.i2c/i2c-1/1-0040/iio:device1");
const QString kSht3x = QStringLiteral("/sys/devices/platform/soc/fe804000.i2c/i2c-1/1-0044/hwmon/hwmon2");
const QString kDs18b20 = QStringLiteral("/sys/devices/w1_bus_master1/28-0316a279c2ff/hwmon/hwmon1");
const QString kCoretemp = QStringLiteral("/sys/devices/platform/coretemp.0/hwmon/hwmon3");

class KernelSensorBed : public ::testing::Test {
protected:
    void SetUp() override
    {
        bed = umockdev_testbed_new();
        gchar *dir = umockdev_testbed_get_root_dir(bed);
        root = QString::fromUtf8(dir);
        g_free(dir);
    }
    void TearDown() override { g_object_unref(bed); }

    void add(const char *fixture) { addKernelSensorFixture(bed, fixture); }
    void set(const QString &sysPath, const char *attribute, const char *value)
    {
        umockdev_testbed_set_attribute(bed, sysPath.toUtf8().constData(), attribute, value);
    }
    SensorLayout layoutOf(const QString &sysPath, Interface interface)
    {
        SensorLayout layout;
        QString why;
        EXPECT_TRUE(readLayout(root, sysPath, interface, &layout, &why)) << why.toStdString();
        return layout;
    }

    UMockdevTestbed *bed = nullptr;
    QString root;
};

double value(const ReadingSource &source)
{
    const Reading reading = read(source);
    EXPECT_TRUE(reading.ok) << reading.problem.toStdString();
    return reading.value;
}

} // namespace

TEST(KernelSensorNumbers, SysfsNumbersAndEverythingElse)
{
    const struct {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"23450\n", true, 23450},         {"-10000\n", true, -10000},
        {"0.010000000\n", true, 0.01},    {"-15887.515151\n", true, -15887.515151},
        {"+5", true, 5},                  {"  42  \n", true, 42},
        {"", false, 0},                   {"\n", false, 0},
        {"abc", false, 0},                {"12abc", false, 0},
        {"1e3", false, 0},                {"nan", false, 0},
        {"inf", false, 0},                {"1.", false, 0},
        {"--1", false, 0},                {"1 2", false, 0},
    };
    for (const auto &c : cases) {
        double parsed = -1;
        EXPECT_EQ(parseNumber(QByteArray(c.text), &parsed), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(parsed, c.value) << c.text;
        }
    }
}

TEST(KernelSensorPlaces, BusAndPlaceComeFromThePathOfTheOwningDevice)
{
    const struct {
        QString sysPath;
        QString bus;
        QString place;
    } cases[] = {
        {kBme280, "i2c-1", "i2c-1/1-0076"},
        {kSht3x, "i2c-1", "i2c-1/1-0044"},
        {kDs18b20, "w1_bus_master1", "w1_bus_master1/28-0316a279c2ff"},
        {kCoretemp, "", "platform/coretemp.0"},
        {"/sys/devices/platform/soc/fe204000.spi/spi_master/spi0/spi0.0/iio:device2", "spi0", "spi0/spi0.0"},
        {"/sys/devices/pci0000:00/0000:00:18.3/hwmon/hwmon2", "", "pci0000:00/0000:00:18.3"},
        {"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:10C4:EA90.0001/hwmon/hwmon5", "usb1",
         "usb1/1-2/1-2:1.0/0003:10C4:EA90.0001"},
        {"/sys/devices/virtual/thermal/thermal_zone0/hwmon0", "", "thermal/thermal_zone0"},
        {"/sys/devices/virtual/hwmon/hwmon4", "", "hwmon/hwmon4"},
        {"/not/in/sysfs", "", "/not/in/sysfs"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(busOf(c.sysPath), c.bus) << c.sysPath.toStdString();
        EXPECT_EQ(placeOf(c.sysPath), c.place) << c.sysPath.toStdString();
    }
}

TEST_F(KernelSensorBed, ProcessedIioTemperatureAndHumidity)
{
    add("bme280-iio.umockdev");
    const SensorLayout layout = layoutOf(kBme280, Interface::Iio);
    EXPECT_EQ(layout.displayName(), "bme280 on i2c-1");
    EXPECT_EQ(layout.place, "i2c-1/1-0076");
    ASSERT_TRUE(layout.available(InternalTemperature));
    ASSERT_TRUE(layout.available(Humidity));
    EXPECT_FALSE(layout.available(External1));
    EXPECT_FALSE(layout.available(External2));
    EXPECT_DOUBLE_EQ(value(layout.readings[InternalTemperature]), 23.45);
    EXPECT_DOUBLE_EQ(value(layout.readings[Humidity]), 45.123);
    // No range published: the defaults.
    EXPECT_EQ(layout.readings[InternalTemperature].minimum, DEFAULT_TEMPERATURE_MIN);
    EXPECT_EQ(layout.readings[InternalTemperature].maximum, DEFAULT_TEMPERATURE_MAX);
    EXPECT_EQ(layout.readings[Humidity].minimum, DEFAULT_HUMIDITY_MIN);
    EXPECT_EQ(layout.readings[Humidity].maximum, DEFAULT_HUMIDITY_MAX);
    EXPECT_EQ(layout.mappingLines(),
              QStringList({"Internal temperature: in_temp (in_temp_input)",
                           "Humidity: in_humidityrelative (in_humidityrelative_input)",
                           "External 1: not available", "External 2: not available"}));

    // Values change while the device is read.
    set(kBme280, "in_temp_input", "-5125\n");
    set(kBme280, "in_humidityrelative_input", "100000\n");
    EXPECT_DOUBLE_EQ(value(layout.readings[InternalTemperature]), -5.125);
    EXPECT_DOUBLE_EQ(value(layout.readings[Humidity]), 100.0);
}

TEST_F(KernelSensorBed, RawIioValuesTakeTheirScaleAndOffset)
{
    add("hdc1080-iio-raw.umockdev");
    const SensorLayout layout = layoutOf(kHdc1080, Interface::Iio);
    EXPECT_EQ(layout.displayName(), "hdc1080 on i2c-1");
    // (raw + offset) × scale milli °C: the chip's raw × 165 / 65536 - 40 °C.
    const struct {
        const char *raw;
        double celsius;
    } temperatures[] = {{"0\n", -40.0}, {"26000\n", 26000 * 165.0 / 65536 - 40}, {"65535\n", 65535 * 165.0 / 65536 - 40}};
    for (const auto &t : temperatures) {
        set(kHdc1080, "in_temp_raw", t.raw);
        EXPECT_NEAR(value(layout.readings[InternalTemperature]), t.celsius, 1e-4) << t.raw;
    }
    // Humidity has a scale and no offset: raw × 100 / 65536 %.
    for (const int raw : {0, 32768, 65535}) {
        set(kHdc1080, "in_humidityrelative_raw", QByteArray::number(raw).append('\n').constData());
        EXPECT_NEAR(value(layout.readings[Humidity]), raw * 100.0 / 65536, 1e-4) << raw;
    }
}

TEST_F(KernelSensorBed, SharedScaleOfATypeServesItsNumberedChannels)
{
    add("hdc1080-iio-raw.umockdev");
    // A numbered channel without a scale of its own takes the one of its type.
    set(kHdc1080, "in_temp1_raw", "100\n");
    const SensorLayout layout = layoutOf(kHdc1080, Interface::Iio);
    ASSERT_TRUE(layout.available(External1));
    EXPECT_EQ(layout.readings[External1].channel, "temp1");
    EXPECT_NEAR(value(layout.readings[External1]), (100 - 15887.515151) * 2.517700195 / 1000, 1e-6);
}

TEST_F(KernelSensorBed, HwmonTemperatureAndHumidityWithTheirPublishedRange)
{
    add("sht3x-hwmon.umockdev");
    const SensorLayout layout = layoutOf(kSht3x, Interface::Hwmon);
    EXPECT_EQ(layout.displayName(), "sht3x on i2c-1");
    EXPECT_DOUBLE_EQ(value(layout.readings[InternalTemperature]), 22.85);
    EXPECT_DOUBLE_EQ(value(layout.readings[Humidity]), 48.2);
    EXPECT_TRUE(layout.readings[InternalTemperature].rangeFromDevice);
    EXPECT_EQ(layout.readings[InternalTemperature].minimum, -10.0);
    EXPECT_EQ(layout.readings[InternalTemperature].maximum, 60.0);
    EXPECT_EQ(layout.readings[Humidity].minimum, 20.0);
    EXPECT_EQ(layout.readings[Humidity].maximum, 80.0);

    // A published range that makes no sense is not taken.
    set(kSht3x, "temp1_min", "70000\n");
    const SensorLayout swapped = layoutOf(kSht3x, Interface::Hwmon);
    EXPECT_FALSE(swapped.readings[InternalTemperature].rangeFromDevice);
    EXPECT_EQ(swapped.readings[InternalTemperature].minimum, DEFAULT_TEMPERATURE_MIN);
}

TEST_F(KernelSensorBed, ATemperatureOnlyDeviceLeavesTheOtherSlotsUnavailable)
{
    add("ds18b20-w1-hwmon.umockdev");
    const SensorLayout layout = layoutOf(kDs18b20, Interface::Hwmon);
    EXPECT_EQ(layout.displayName(), "w1_slave_temp on w1_bus_master1");
    EXPECT_DOUBLE_EQ(value(layout.readings[InternalTemperature]), 21.375);
    EXPECT_FALSE(layout.available(Humidity));
    EXPECT_FALSE(layout.available(External1));
    EXPECT_FALSE(layout.available(External2));
}

TEST_F(KernelSensorBed, FurtherTemperaturesBecomeTheExternalChannelsInNumberOrder)
{
    add("coretemp-hwmon.umockdev");
    const SensorLayout layout = layoutOf(kCoretemp, Interface::Hwmon);
    EXPECT_EQ(layout.displayName(), "coretemp");
    EXPECT_EQ(layout.readings[InternalTemperature].label, "Package id 0");
    EXPECT_EQ(layout.readings[External1].label, "Core 0");
    EXPECT_EQ(layout.readings[External2].label, "Core 1");
    EXPECT_FALSE(layout.available(Humidity));
    EXPECT_DOUBLE_EQ(value(layout.readings[External2]), 44.0);
    EXPECT_EQ(layout.mappingLines().at(2), "External 1: Core 0 (temp2_input)");
}

TEST_F(KernelSensorBed, ADeviceWithoutReadingsIsNoProbe)
{
    add("bme280-iio.umockdev");
    SensorLayout layout;
    QString why;
    const QString owner = QStringLiteral("/sys/devices/platform/soc/fe804000.i2c/i2c-1/1-0076");
    EXPECT_FALSE(readLayout(root, owner, Interface::Iio, &layout, &why));
    EXPECT_TRUE(why.contains("no temperature or humidity reading")) << why.toStdString();
    EXPECT_FALSE(readLayout(root, QStringLiteral("/sys/devices/nowhere"), Interface::Hwmon, &layout, &why));
    EXPECT_TRUE(why.contains("no such folder")) << why.toStdString();
}

TEST_F(KernelSensorBed, AFailingReadGivesItsErrorNumberAndANumberCheck)
{
    add("bme280-iio.umockdev");
    const SensorLayout layout = layoutOf(kBme280, Interface::Iio);

    set(kBme280, "in_temp_input", "garbage\n");
    Reading reading = read(layout.readings[InternalTemperature]);
    EXPECT_FALSE(reading.ok);
    EXPECT_EQ(reading.error, 0);
    EXPECT_TRUE(reading.problem.contains("not a number")) << reading.problem.toStdString();

    // The device goes away: the file is gone.
    umockdev_testbed_remove_device(bed, kBme280.toUtf8().constData());
    reading = read(layout.readings[Humidity]);
    EXPECT_FALSE(reading.ok);
    EXPECT_EQ(reading.error, ENOENT);

    // A value that cannot be read as a file (here a folder in its place) reports the
    // kernel's error number.
    ReadingSource folder = layout.readings[Humidity];
    folder.inputPath = root;
    reading = read(folder);
    EXPECT_FALSE(reading.ok);
    EXPECT_EQ(reading.error, EISDIR);
}

} // namespace KernelSensors
