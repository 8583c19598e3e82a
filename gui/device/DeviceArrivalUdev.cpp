#include "device/DeviceArrivalUdev.h"

#include "device/driver/KernelSensorDiscovery.h"
#include "device/driver/KernelSensorDriver.h"

#include <QSocketNotifier>
#include <QStringList>

#include <libudev.h>

#include <cerrno>

namespace {
const char *const kUsbDeviceInterfaceClass = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// A sysfs attribute without the line end the kernel may leave on it.
QString attribute(udev_device *device, const char *name)
{
    return text(udev_device_get_sysattr_value(device, name)).trimmed();
}

bool isHexId(const QString &id)
{
    if (id.isEmpty() || id.size() > 4)
        return false;
    bool ok = false;
    id.toUInt(&ok, 16);
    return ok;
}

int errnoOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}
} // namespace

bool usbIdsFromProductProperty(const QString &property, QString *vendor, QString *product)
{
    const QStringList parts = property.split(QLatin1Char('/'));
    if (parts.size() < 2 || !isHexId(parts.at(0)) || !isHexId(parts.at(1)))
        return false;
    if (vendor)
        *vendor = parts.at(0).rightJustified(4, QLatin1Char('0')).toLower();
    if (product)
        *product = parts.at(1).rightJustified(4, QLatin1Char('0')).toLower();
    return true;
}

QString usbDeviceInterfacePath(const QString &vendor, const QString &product, const QString &instance)
{
    return QStringLiteral("\\\\?\\USB#VID_%1&PID_%2#%3#%4")
        .arg(vendor, product, instance, QLatin1String(kUsbDeviceInterfaceClass));
}

QString arrivalPathForUdevEvent(const UdevUsbEvent &event)
{
    if (event.action != QLatin1String("add") || event.devType != QLatin1String("usb_device"))
        return QString();
    QString vendor = event.idVendor;
    QString product = event.idProduct;
    if (vendor.isEmpty() || product.isEmpty())
        usbIdsFromProductProperty(event.product, &vendor, &product);
    const QString instance = event.serial.isEmpty() ? event.sysName : event.serial;
    return usbDeviceInterfacePath(vendor, product, instance);
}

QString arrivalPathForKernelSensor(const QString &action, const QString &sysPath)
{
    KernelSensors::Interface interface = KernelSensors::Interface::Iio;
    if (action != QLatin1String("add") || !KernelSensors::interfaceOfResource(sysPath, &interface))
        return QString();
    KernelSensors::SensorLayout layout;
    if (!KernelSensors::readLayout(QString(), sysPath, interface, &layout, nullptr)
        || !KernelSensors::offered(layout, KernelSensors::filterFromEnvironment()))
        return QString();
    return sysPath;
}

UdevArrivalSource::UdevArrivalSource(QObject *parent) : DeviceArrivalSource(parent) {}

UdevArrivalSource::~UdevArrivalSource()
{
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

int UdevArrivalSource::start()
{
    if (m_notifier)
        return 0;
    errno = 0;
    if (!m_udev)
        m_udev = udev_new();
    if (!m_udev)
        return errnoOr(ENOMEM);
    // Events as udev hands them on once its rules have run, so that the device node is
    // ready when the window opens it.
    if (!m_monitor)
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor)
        return errnoOr(ENODEV);
    int result = udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device");
    // The kernel's temperature and humidity sensors.
    for (const char *subsystem : {"iio", "hwmon"}) {
        if (result >= 0)
            result = udev_monitor_filter_add_match_subsystem_devtype(m_monitor, subsystem, nullptr);
    }
    if (result >= 0)
        result = udev_monitor_enable_receiving(m_monitor);
    if (result < 0) {
        udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        return -result;
    }
    const int fd = udev_monitor_get_fd(m_monitor);
    if (fd < 0)
        return -fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevArrivalSource::readMonitor);
    return 0;
}

void UdevArrivalSource::readMonitor()
{
    // The monitor's socket does not block: take every event that is waiting.
    while (udev_device *device = udev_monitor_receive_device(m_monitor)) {
        reportDevice(device);
        udev_device_unref(device);
    }
}

void UdevArrivalSource::reportDevice(udev_device *device)
{
    const QString subsystem = text(udev_device_get_subsystem(device));
    if (subsystem == QLatin1String("iio") || subsystem == QLatin1String("hwmon")) {
        const QString path = arrivalPathForKernelSensor(text(udev_device_get_action(device)),
                                                        text(udev_device_get_syspath(device)));
        if (!path.isNull())
            emit deviceArrived(kDeviceInterfaceBroadcast, path);
        return;
    }
    UdevUsbEvent event;
    event.action = text(udev_device_get_action(device));
    event.devType = text(udev_device_get_devtype(device));
    if (event.action == QLatin1String("add")) {
        event.idVendor = attribute(device, "idVendor");
        event.idProduct = attribute(device, "idProduct");
        event.serial = attribute(device, "serial");
    }
    event.product = text(udev_device_get_property_value(device, "PRODUCT"));
    event.sysName = text(udev_device_get_sysname(device));
    const QString path = arrivalPathForUdevEvent(event);
    if (!path.isNull())
        emit deviceArrived(kDeviceInterfaceBroadcast, path);
}
