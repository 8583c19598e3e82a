#pragma once

// Device arrivals from udev: a monitor on the "usb", "iio" and "hwmon" subsystems, read
// in the GUI thread whenever its socket has data. Every "add" of a whole USB device (not
// of one of its interfaces) is reported as a device-interface arrival with a path built
// from the device's vendor id, product id and serial number; every "add" of a kernel
// temperature or humidity sensor that the kernel sensor filter offers
// (KernelSensorDiscovery.h) as one with the sensor's sysfs path. A sensor that goes is
// not reported: its next read fails and the connection's error rules take over.

#include "device/DeviceArrival.h"

#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;
struct udev_device;

// What the source reads of one udev event.
struct UdevUsbEvent {
    QString action;    // "add", "remove", "bind", …
    QString devType;   // "usb_device" or "usb_interface"
    QString idVendor;  // sysfs attributes, four hex digits (may be empty)
    QString idProduct;
    QString product;   // the PRODUCT property, "vendor/product/bcdDevice" in hex
    QString serial;    // sysfs attribute (may be empty)
    QString sysName;   // e.g. "1-4"
};

// Vendor and product id from a PRODUCT property ("7f3c/80f8/100"), each padded to four
// hex digits; false when the text does not hold two hex numbers of at most four digits.
bool usbIdsFromProductProperty(const QString &property, QString *vendor, QString *product);

// "\\?\USB#VID_<vendor>&PID_<product>#<instance>#{A5DCBF10-6530-11D2-901F-00C04FB951ED}".
QString usbDeviceInterfacePath(const QString &vendor, const QString &product, const QString &instance);

// The device path an event reports as an arrival, or a null string when it is none:
// only "add" of a "usb_device". The ids come from the sysfs attributes, or from the
// PRODUCT property when those are missing; the instance is the serial number, or the
// device's sysfs name when it has none.
QString arrivalPathForUdevEvent(const UdevUsbEvent &event);

// The device path a kernel sensor's event reports as an arrival ("/sys/devices/…"), or a
// null string: only "add" of an IIO or hwmon sensor node that reads a temperature or a
// humidity and that the filter of VELMORA_KERNEL_SENSORS offers.
QString arrivalPathForKernelSensor(const QString &action, const QString &sysPath);

class UdevArrivalSource : public DeviceArrivalSource
{
    Q_OBJECT
public:
    explicit UdevArrivalSource(QObject *parent = nullptr);
    ~UdevArrivalSource() override;

    // Opens the monitor (once); 0 or the errno of the step that failed.
    int start() override;

private:
    void readMonitor();
    void reportDevice(udev_device *device);

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};
