// Which device paths name a probe, and how udev events become arrivals.
#include "device/DeviceArrival.h"
#include "device/DeviceArrivalUdev.h"

#include <gtest/gtest.h>

namespace {

TEST(HotplugRules, ProbeDevicePaths)
{
    const struct {
        const char *path;
        bool probe;
    } cases[] = {
        {"\\\\?\\USB#VID_7F3C&PID_80F8#B0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true},
        {"\\\\?\\usb#vid_7f3c&pid_80f0#b0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true},
        {"\\\\?\\USB#VID_7F3C&PID_80FA#5&2a1b&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true},
        {"#VID_7F3C&PID_80F8", true},
        // Another vendor, another product of the vendor, ids the other way round.
        {"\\\\?\\USB#VID_0403&PID_6001#A1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", false},
        {"\\\\?\\USB#VID_7F3C&PID_80F9#A1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", false},
        {"\\\\?\\USB#PID_80F8&VID_7F3C#A1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", false},
        // One interface of a composite device: three pieces.
        {"\\\\?\\USB#VID_7F3C&PID_80F8&MI_00#A1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", false},
        // The ids in the first part only, an empty second part, no separator at all.
        {"VID_7F3C&PID_80F8#A1", false},
        {"\\\\?\\USB##VID_7F3C&PID_80F8", false},
        {"VID_7F3C&PID_80F8", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isProbeDevicePath(QString::fromLatin1(c.path)), c.probe);
    }
}

TEST(HotplugRules, IdsFromTheProductProperty)
{
    const struct {
        const char *property;
        bool ok;
        const char *vendor;
        const char *product;
    } cases[] = {
        {"7f3c/80f8/100", true, "7f3c", "80f8"},
        {"7F3C/80FA/0", true, "7f3c", "80fa"},
        {"403/6001/600", true, "0403", "6001"},
        {"7f3c/80f0", true, "7f3c", "80f0"},
        {"7f3c", false, "", ""},
        {"", false, "", ""},
        {"7f3cc/80f8/100", false, "", ""},
        {"7f3c/xyz/100", false, "", ""},
        {"/80f8/100", false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.property);
        QString vendor;
        QString product;
        EXPECT_EQ(usbIdsFromProductProperty(QString::fromLatin1(c.property), &vendor, &product), c.ok);
        EXPECT_EQ(vendor, QLatin1String(c.vendor));
        EXPECT_EQ(product, QLatin1String(c.product));
    }
}

TEST(HotplugRules, UdevEventsBecomeDeviceInterfacePaths)
{
    const QString probe = QStringLiteral("\\\\?\\USB#VID_7f3c&PID_80f8#B0001#{A5DCBF10-6530-11D2-901F-00C04FB951ED}");
    EXPECT_EQ(usbDeviceInterfacePath(QStringLiteral("7f3c"), QStringLiteral("80f8"), QStringLiteral("B0001")), probe);

    const UdevUsbEvent added{QStringLiteral("add"),  QStringLiteral("usb_device"), QStringLiteral("7f3c"),
                             QStringLiteral("80f8"), QStringLiteral("7f3c/80f8/100"), QStringLiteral("B0001"),
                             QStringLiteral("1-4")};
    EXPECT_EQ(arrivalPathForUdevEvent(added), probe);
    EXPECT_TRUE(isProbeDevicePath(arrivalPathForUdevEvent(added)));

    // Without the attributes the ids come from PRODUCT; without a serial the instance
    // is the device's sysfs name.
    UdevUsbEvent bare = added;
    bare.idVendor.clear();
    bare.idProduct.clear();
    bare.serial.clear();
    bare.product = QStringLiteral("7f3c/80fa/100");
    EXPECT_EQ(arrivalPathForUdevEvent(bare),
              QStringLiteral("\\\\?\\USB#VID_7f3c&PID_80fa#1-4#{A5DCBF10-6530-11D2-901F-00C04FB951ED}"));
    EXPECT_TRUE(isProbeDevicePath(arrivalPathForUdevEvent(bare)));

    // Nothing to go by: a path that names no probe.
    UdevUsbEvent unknown = bare;
    unknown.product.clear();
    EXPECT_FALSE(arrivalPathForUdevEvent(unknown).isNull());
    EXPECT_FALSE(isProbeDevicePath(arrivalPathForUdevEvent(unknown)));

    // Only the arrival of a whole device counts.
    for (const char *action : {"remove", "bind", "change", ""}) {
        SCOPED_TRACE(action);
        UdevUsbEvent other = added;
        other.action = QLatin1String(action);
        EXPECT_TRUE(arrivalPathForUdevEvent(other).isNull());
    }
    UdevUsbEvent usbInterface = added;
    usbInterface.devType = QStringLiteral("usb_interface");
    EXPECT_TRUE(arrivalPathForUdevEvent(usbInterface).isNull());
}

} // namespace
