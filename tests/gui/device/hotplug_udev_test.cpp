// The udev arrival source on a umockdev test bed. libudev sees the test bed only under
// umockdev's preload, so each test starts itself again in a child process under
// umockdev-wrapper and passes when that run passes.
// GLib's headers use "signals" as a name: they come before Qt's.
#include <umockdev.h>

#include "UmockdevPreload.h"
#include "device/DeviceArrivalUdev.h"
#include "dialogs/VisaRuntimeCheck.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char *const kProbeSysPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4";
const char *const kProbeDescription = "P: /devices/pci0000:00/0000:00:14.0/usb1/1-4\n"
                                      "E: SUBSYSTEM=usb\n"
                                      "E: DEVTYPE=usb_device\n"
                                      "E: PRODUCT=7f3c/80f8/100\n"
                                      "A: idVendor=7f3c\\n\n"
                                      "A: idProduct=80f8\\n\n"
                                      "A: serial=B0001\\n\n";
const char *const kInterfaceSysPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0";
const char *const kInterfaceDescription = "P: /devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0\n"
                                          "E: SUBSYSTEM=usb\n"
                                          "E: DEVTYPE=usb_interface\n"
                                          "E: PRODUCT=7f3c/80f8/100\n"
                                          "A: bInterfaceNumber=00\\n\n";
// A device of another vendor without sysfs ids or serial: PRODUCT and the sysfs name.
const char *const kOtherSysPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-5";
const char *const kOtherDescription = "P: /devices/pci0000:00/0000:00:14.0/usb1/1-5\n"
                                      "E: SUBSYSTEM=usb\n"
                                      "E: DEVTYPE=usb_device\n"
                                      "E: PRODUCT=403/6001/600\n";

class HotplugUdevSource : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!underUmockdevPreload())
            return;
        testbed = umockdev_testbed_new();
        ASSERT_NE(testbed, nullptr);
    }
    void TearDown() override
    {
        if (testbed)
            g_object_unref(testbed);
    }
    void add(const char *description)
    {
        GError *error = nullptr;
        const bool added = umockdev_testbed_add_from_string(testbed, description, &error);
        ASSERT_TRUE(added) << (error ? error->message : "unknown error");
    }
    // Waits until the spy holds count arrivals, then a little longer for any stray one.
    static void waitForArrivals(QSignalSpy &spy, int count)
    {
        for (int i = 0; i < 50 && spy.count() < count; ++i)
            spy.wait(100);
        QTest::qWait(200);
    }

    UMockdevTestbed *testbed = nullptr;
};

TEST_F(HotplugUdevSource, ReportsTheArrivalOfAUsbDeviceWithItsIds)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    add(kProbeDescription);
    UdevArrivalSource source;
    ASSERT_EQ(source.start(), 0);
    EXPECT_EQ(source.start(), 0); // a second start keeps the one monitor
    QSignalSpy spy(&source, &DeviceArrivalSource::deviceArrived);

    umockdev_testbed_uevent(testbed, kProbeSysPath, "add");
    waitForArrivals(spy, 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), kDeviceInterfaceBroadcast);
    const QString path = spy.at(0).at(1).toString();
    EXPECT_EQ(path, QStringLiteral("\\\\?\\USB#VID_7f3c&PID_80f8#B0001#{A5DCBF10-6530-11D2-901F-00C04FB951ED}"));
    EXPECT_TRUE(isProbeDevicePath(path));
}

TEST_F(HotplugUdevSource, ReportsOnlyArrivalsOfWholeDevices)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    add(kProbeDescription);
    add(kInterfaceDescription);
    add(kOtherDescription);
    UdevArrivalSource source;
    ASSERT_EQ(source.start(), 0);
    QSignalSpy spy(&source, &DeviceArrivalSource::deviceArrived);

    umockdev_testbed_uevent(testbed, kInterfaceSysPath, "add");
    umockdev_testbed_uevent(testbed, kProbeSysPath, "bind");
    umockdev_testbed_uevent(testbed, kOtherSysPath, "add");
    umockdev_testbed_uevent(testbed, kProbeSysPath, "remove");
    umockdev_testbed_uevent(testbed, kProbeSysPath, "add");
    waitForArrivals(spy, 2);

    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(1).toString(),
              QStringLiteral("\\\\?\\USB#VID_0403&PID_6001#1-5#{A5DCBF10-6530-11D2-901F-00C04FB951ED}"));
    EXPECT_FALSE(isProbeDevicePath(spy.at(0).at(1).toString()));
    EXPECT_TRUE(isProbeDevicePath(spy.at(1).at(1).toString()));
}

} // namespace

// The start-up runtime check lists the USB devices through the same udev: only a
// first-revision probe (7f3c:80f0) counts, a revision-B probe does not.
TEST_F(HotplugUdevSource, RuntimeCheckFindsOnlyFirstRevisionProbes)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    EXPECT_EQ(VisaRuntimeCheck::firstRevisionProbePlugged(), std::optional<bool>(false));
    add(kProbeDescription);
    add(kOtherDescription);
    EXPECT_EQ(VisaRuntimeCheck::firstRevisionProbePlugged(), std::optional<bool>(false));
    add("P: /devices/pci0000:00/0000:00:14.0/usb1/1-6\n"
        "E: SUBSYSTEM=usb\n"
        "E: DEVTYPE=usb_device\n"
        "E: PRODUCT=7f3c/80f0/100\n"
        "A: idVendor=7f3c\\n\n"
        "A: idProduct=80f0\\n\n"
        "A: serial=A0001\\n\n");
    EXPECT_EQ(VisaRuntimeCheck::firstRevisionProbePlugged(), std::optional<bool>(true));
    // Without its driver library the notice is due; with it, not.
    EXPECT_EQ(VisaRuntimeCheck::readLibrarySwitch(), std::optional<QVariant>(QVariant(0)));
}
