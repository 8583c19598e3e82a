// The main window on kernel sensors: umockdev test beds made from the fixtures in
// kernel_sensors/, under umockdev's preload, and no simulated probe. Connecting, the
// values in the units, the device dialogs and the settings dialog, values that change, a
// sensor that goes (suspend, reconnection, lost connection) and one that appears
// (the udev monitor).
// GLib's headers use "signals" as a name: they come before Qt's.
#include <umockdev.h>

#include "KernelSensorFixtures.h"
#include "UmockdevPreload.h"
#include "WindowFixture.h"

#include "device/DeviceArrivalUdev.h"
#include "device/DeviceDialog.h"
#include "device/DeviceInfos.h"
#include "device/DeviceRules.h"
#include "device/QDoubleClickToolButton.h"

#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Inside the namespace, so that nothing of it reaches the sources built together with this one.
namespace KernelSensorWindowTests {

using namespace KernelSensorPaths;

const char *const kSht3xChip = "/sys/devices/platform/soc/fe804000.i2c/i2c-1/1-0044";
const char *const kDisconnectTitle = "Temperature Sensor Probe GUI - Disconnect Warning";

class KernelSensorWindow : public KernelSensorBedTest
{
protected:
    void TearDown() override
    {
        if (f)
            f->quit();
        f.reset();
        KernelSensorBedTest::TearDown();
    }
    // The window, made once the test bed is there.
    WindowFixture &window()
    {
        if (!f)
            f = std::make_unique<WindowFixture>();
        return *f;
    }
    double shown(SENSOR_CHANNEL channel) { return window().window().channelState(channel).displayValue; }
    const DEVICE_SETTINGS &device() { return window().window().currentDevice(); }
    DeviceInfos &infos() { return *window().window().findChild<DeviceInfos *>(); }
    QString infoCell(int row, int column) { return infos().model()->index(row, column).data().toString(); }
    const SampleSeries &logged(SENSOR_CHANNEL channel) { return window().window().session().data().series[channel]; }

    // The chip goes, and with it its sensor node.
    void unplugSht3x()
    {
        umockdev_testbed_remove_device(bed, SHT3X);
        umockdev_testbed_remove_device(bed, kSht3xChip);
    }

    std::unique_ptr<WindowFixture> f;
};

TEST_F(KernelSensorWindow, ConnectsToTheSensorAndShowsItsValuesInEveryUnit)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    EnvironmentScope only("VELMORA_KERNEL_SENSORS", "bme280");
    WindowFixture &w = window();
    w.start();
    const DEVICE_SETTINGS &connected = device();
    ASSERT_TRUE(isOpenHandle(connected.handle));
    EXPECT_EQ(connected.deviceType, DEVICE_TYPE_KERNEL_SENSOR);
    EXPECT_EQ(connected.deviceName, QStringLiteral("bme280 on i2c-1"));
    EXPECT_EQ(connected.serialNumber, QStringLiteral("i2c-1/1-0076"));
    EXPECT_EQ(w.deviceFieldText(), QStringLiteral("bme280 on i2c-1 i2c-1/1-0076"));
    EXPECT_TRUE(w.prompt().messages().isEmpty());

    w.tick(3);
    EXPECT_DOUBLE_EQ(shown(CHANNEL_TEMPERATURE), 23.45);
    EXPECT_NEAR(shown(CHANNEL_HUMIDITY), 45.12, 1e-9); // shown to two decimals
    // The channels the sensor lacks are not available.
    for (SENSOR_CHANNEL channel : {CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2}) {
        EXPECT_EQ(w.window().channelState(channel).availability, CHANNEL_NOT_AVAILABLE) << channel;
        EXPECT_FALSE(w.window().session().isMeasured(channel)) << channel;
    }
    EXPECT_TRUE(w.window().session().isMeasured(CHANNEL_TEMPERATURE));
    // The range: the default one, as the sensor publishes none.
    EXPECT_DOUBLE_EQ(w.window().channelState(CHANNEL_TEMPERATURE).validMin, -40.0);
    EXPECT_DOUBLE_EQ(w.window().channelState(CHANNEL_TEMPERATURE).validMax, 125.0);

    // A value that changes is shown at the next tick, in the unit chosen.
    umockdev_testbed_set_attribute(bed, BME280, "in_temp_input", "25000\n");
    w.tick(1);
    EXPECT_DOUBLE_EQ(shown(CHANNEL_TEMPERATURE), 25.0);
    w.chooseUnit(Fahrenheit);
    w.tick(1);
    EXPECT_NEAR(shown(CHANNEL_TEMPERATURE), 77.0, 1e-9);
    EXPECT_NEAR(shown(CHANNEL_HUMIDITY), 45.12, 1e-9);
    w.chooseUnit(Kelvin);
    w.tick(1);
    EXPECT_NEAR(shown(CHANNEL_TEMPERATURE), 298.15, 1e-9);
    EXPECT_TRUE(isOpenHandle(device().handle));
}

TEST_F(KernelSensorWindow, DeviceDialogsAndTheSettingsDialogShowItsKind)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    EnvironmentScope defaults("VELMORA_KERNEL_SENSORS", "");
    WindowFixture &w = window();
    WindowFixture::setPreferredSerial(QStringLiteral("w1_bus_master1/28-0316a279c2ff"));
    w.start();
    ASSERT_EQ(device().deviceName, QStringLiteral("w1_slave_temp on w1_bus_master1"));

    // The device dialog lists every sensor offered, with its kind.
    w.ui().actionConnect_Device->trigger();
    DeviceDialog *dialog = w.window().findChild<DeviceDialog *>();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->deviceEntries().size(), 4u);
    EXPECT_EQ(dialog->deviceEntries().at(2)->button->text(),
              QStringLiteral("bme280 on i2c-1\ni2c-1/1-0076\nLinux kernel sensor (IIO)"));
    EXPECT_EQ(dialog->deviceEntries().at(1)->button->text(),
              QStringLiteral("sht3x on i2c-1\ni2c-1/1-0044\nLinux kernel sensor (hwmon)"));
    EXPECT_TRUE(dialog->deviceEntries().at(3)->button->isChecked());
    dialog->close();

    // The information dialog: identity, backend and the channel mapping.
    EXPECT_EQ(infoCell(0, 1), QStringLiteral("Linux kernel"));
    EXPECT_EQ(infoCell(1, 1), QStringLiteral("w1_slave_temp on w1_bus_master1"));
    EXPECT_EQ(infoCell(2, 1), QStringLiteral("w1_bus_master1/28-0316a279c2ff"));
    EXPECT_FALSE(infoCell(3, 1).isEmpty());
    EXPECT_EQ(infoCell(4, 1), QStringLiteral("w1_slave_driver, hwmon"));
    EXPECT_EQ(infoCell(5, 1), QStringLiteral("Linux kernel hwmon (%1)").arg(QLatin1String(DS18B20)));
    ASSERT_EQ(infos().model()->rowCount(), DeviceInfos::Rows + 4);
    EXPECT_EQ(infoCell(6, 0), QStringLiteral("Internal temperature:"));
    EXPECT_EQ(infoCell(6, 1), QStringLiteral("temp1 (temp1_input)"));
    EXPECT_EQ(infoCell(7, 0), QStringLiteral("Humidity:"));
    EXPECT_EQ(infoCell(7, 1), QStringLiteral("not available"));

    // Thermistor parameters do not apply: shown disabled, and the values stay.
    for (const char *box : {"r0Box_1", "t0Box_1", "betaBox_1", "r0Box_2", "t0Box_2", "betaBox_2"}) {
        ASSERT_TRUE(w.panelBox(QLatin1String(box))) << box;
        EXPECT_FALSE(w.panelBox(QLatin1String(box))->isEnabled()) << box;
    }
    EXPECT_TRUE(w.prompt().messages().isEmpty());

    // Another sensor chosen in the dialog: the window switches to it.
    w.chooseDevice(QStringLiteral("i2c-1/1-0076"));
    EXPECT_EQ(device().deviceName, QStringLiteral("bme280 on i2c-1"));
    EXPECT_EQ(infoCell(5, 1), QStringLiteral("Linux kernel IIO (%1)").arg(QLatin1String(BME280)));
    w.tick(3);
    EXPECT_NEAR(shown(CHANNEL_HUMIDITY), 45.12, 1e-9); // shown to two decimals
    EXPECT_TRUE(w.prompt().messages().isEmpty());
}

TEST_F(KernelSensorWindow, ASensorThatGoesIsSuspendedReconnectedOrLost)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    EnvironmentScope only("VELMORA_KERNEL_SENSORS", "sht3x");
    WindowFixture &w = window();
    w.start();
    ASSERT_TRUE(isOpenHandle(device().handle));
    w.tick(3);
    EXPECT_DOUBLE_EQ(shown(CHANNEL_TEMPERATURE), 22.85);

    // Gone (the chip with its sensor node): the read fails and the connection waits its
    // grace period.
    unplugSht3x();
    w.tick(1);
    EXPECT_EQ(device().handle, HANDLE_SUSPENDED);
    // Back within it: reconnected, no warning.
    addKernelSensorFixture(bed, "sht3x-hwmon.umockdev");
    w.clock().advanceMs(10001);
    w.window().readDataFromDevice();
    ASSERT_TRUE(isOpenHandle(device().handle));
    EXPECT_EQ(w.messageCount(kDisconnectTitle), 0);
    w.tick(3);
    EXPECT_DOUBLE_EQ(shown(CHANNEL_HUMIDITY), 48.2);

    // Gone for good: the lost connection's warning.
    unplugSht3x();
    w.tick(1);
    EXPECT_EQ(device().handle, HANDLE_SUSPENDED);
    w.tick(11);
    EXPECT_EQ(device().handle, HANDLE_NONE);
    EXPECT_EQ(w.messageCount(kDisconnectTitle), 1);
}

TEST_F(KernelSensorWindow, LogsItsValuesToTheLoggingFile)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    EnvironmentScope only("VELMORA_KERNEL_SENSORS", "hdc1080");
    QTemporaryDir dir;
    WindowFixture &w = window();
    w.start();
    ASSERT_EQ(device().deviceName, QStringLiteral("hdc1080 on i2c-1"));
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    w.prompt().answerFile(path, QStringLiteral("Text Files (*.txt)"));
    w.window().savePathBrowseClicked();
    w.configure(1, false);
    w.tick(2);
    w.startLogging();
    w.tick(3);
    umockdev_testbed_set_attribute(bed, HDC1080, "in_humidityrelative_raw", "39322\n"); // 60.0 %
    w.tick(2);
    w.stopLogging();

    ASSERT_GE(logged(CHANNEL_TEMPERATURE).size(), 4);
    EXPECT_NEAR(logged(CHANNEL_TEMPERATURE).first().y(), 25.46, 1e-9);
    EXPECT_NEAR(logged(CHANNEL_HUMIDITY).first().y(), 50.0, 1e-9);
    EXPECT_NEAR(logged(CHANNEL_HUMIDITY).last().y(), 60.0, 1e-9);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("hdc1080 on i2c-1")) << text.toStdString();
    EXPECT_TRUE(text.contains("25.46")) << text.toStdString();
    EXPECT_TRUE(text.contains("60.00")) << text.toStdString();
}

TEST_F(KernelSensorWindow, ThermistorBoxesFollowTheConnectedDevice)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    EnvironmentScope only("VELMORA_KERNEL_SENSORS", "bme280");
    WindowFixture &w = window();
    w.probes(SimProbeBuilder::revisionB("B0001"));
    w.start();
    // The probe is listed first, the kernel sensor after it.
    ASSERT_EQ(w.listedDevices().size(), 2);
    EXPECT_EQ(w.listedDevices().at(1).deviceType, DEVICE_TYPE_KERNEL_SENSOR);
    ASSERT_EQ(device().serialNumber, QStringLiteral("B0001"));
    EXPECT_TRUE(w.panelBox(QStringLiteral("r0Box_1"))->isEnabled());

    w.chooseDevice(w.listedDevices().at(1).serialNumber);
    ASSERT_EQ(device().deviceType, DEVICE_TYPE_KERNEL_SENSOR);
    EXPECT_FALSE(w.panelBox(QStringLiteral("r0Box_1"))->isEnabled());
    EXPECT_FALSE(w.panelBox(QStringLiteral("betaBox_2"))->isEnabled());
    // A parameter typed while the sensor is connected changes nothing on it and no
    // warning appears; the value is kept for the files.
    w.panelBox(QStringLiteral("r0Box_1"))->setValue(12000.0);
    EXPECT_DOUBLE_EQ(w.panel().getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 12000.0);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.txt"));
    w.prompt().answerFile(config);
    w.ui().actionExport_Configurations->trigger();
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Thermistor Parameter external 1 R0 Value:\t12000")) << text.toStdString();
    EXPECT_TRUE(isOpenHandle(device().handle));
    EXPECT_TRUE(w.prompt().messages().isEmpty());

    w.chooseDevice(QStringLiteral("B0001"));
    ASSERT_EQ(device().serialNumber, QStringLiteral("B0001"));
    EXPECT_TRUE(w.panelBox(QStringLiteral("r0Box_1"))->isEnabled());
    EXPECT_TRUE(w.panelBox(QStringLiteral("betaBox_2"))->isEnabled());
}

class KernelSensorArrival : public KernelSensorWindow
{
protected:
    std::vector<const char *> fixtures() const override
    {
        return {"bme280-iio.umockdev", "coretemp-hwmon.umockdev"};
    }
    // Lets the GUI thread read the udev monitor until done answers true (5 s at most).
    template <typename Done>
    static bool waitFor(Done done)
    {
        for (int i = 0; i < 50 && !done(); ++i)
            QTest::qWait(100);
        return done();
    }
};

TEST_F(KernelSensorArrival, TheUdevSourceReportsSensorsTheFilterOffers)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    EnvironmentScope defaults("VELMORA_KERNEL_SENSORS", "");
    UdevArrivalSource source;
    ASSERT_EQ(source.start(), 0);
    QSignalSpy spy(&source, &DeviceArrivalSource::deviceArrived);

    umockdev_testbed_uevent(bed, CORETEMP, "add"); // not offered by default
    umockdev_testbed_uevent(bed, BME280, "remove");
    // Adding a device to the test bed is its "add" event.
    addKernelSensorFixture(bed, "sht3x-hwmon.umockdev");
    ASSERT_TRUE(waitFor([&] { return spy.count() >= 1; }));
    QTest::qWait(200);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), kDeviceInterfaceBroadcast);
    EXPECT_EQ(spy.at(0).at(1).toString(), QLatin1String(SHT3X));
    EXPECT_TRUE(isArrivalOfProbe(spy.at(0).at(1).toString()));
    EXPECT_FALSE(isProbeDevicePath(spy.at(0).at(1).toString()));
    EXPECT_EQ(arrivalPathForKernelSensor(QStringLiteral("add"), QLatin1String(CORETEMP)), QString());
    EXPECT_EQ(arrivalPathForKernelSensor(QStringLiteral("bind"), QLatin1String(SHT3X)), QString());
}

TEST_F(KernelSensorArrival, ASensorThatAppearsIsConnected)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    EnvironmentScope only("VELMORA_KERNEL_SENSORS", "sht3x");
    WindowFixture &w = window();
    w.start();
    ASSERT_EQ(device().handle, HANDLE_NONE);

    addKernelSensorFixture(bed, "sht3x-hwmon.umockdev"); // with its "add" event
    ASSERT_TRUE(waitFor([&] { return isOpenHandle(device().handle); }));
    EXPECT_EQ(device().deviceName, QStringLiteral("sht3x on i2c-1"));
    w.tick(3);
    EXPECT_DOUBLE_EQ(shown(CHANNEL_TEMPERATURE), 22.85);
}

} // namespace KernelSensorWindowTests
