// The kernel sensor driver family (KernelSensorDriver.h).
#include "device/driver/KernelSensorDriver.h"

#include "device/driver/KernelSensorDiscovery.h"
#include "device/driver/ProbeStatusText.h"

#include <QFile>
#include <QRegularExpression>
#include <QtDebug>

#include <libudev.h>
#include <sys/utsname.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>

namespace KernelSensors {
namespace {

using Lock = std::lock_guard<std::mutex>;

// A reading that takes this long is worth a trace line.
constexpr long long kSlowReadMs = 20;

struct Session {
    SensorLayout layout;
    QString driver; // the kernel driver bound to the chip ("bmp280"); empty when none is known
};

// The sensors of the last count and the open sessions.
struct Bus {
    std::mutex mutex;
    QList<SensorLayout> listed;
    std::map<ViSession, Session> sessions;
    // Far from the values callers keep for "no probe" (255) and "suspended" (240).
    ViSession lastHandle = 1000;
};

Bus &bus()
{
    static Bus instance;
    return instance;
}

bool validAttribute(ViInt32 attribute)
{
    return attribute >= KVHQX_ATTR_CURRENT && attribute <= KVHQX_ATTR_MAXIMUM;
}

QString interfaceName(Interface interface)
{
    return interface == Interface::Iio ? QStringLiteral("IIO") : QStringLiteral("hwmon");
}

// The driver of the nearest device above the sensor node that has one.
QString boundDriver(const QString &sysPath)
{
    QString driver;
    udev *context = udev_new();
    if (!context)
        return driver;
    udev_device *device = udev_device_new_from_syspath(context, QFile::encodeName(sysPath).constData());
    for (udev_device *at = device; at && driver.isEmpty(); at = udev_device_get_parent(at)) {
        const char *name = udev_device_get_driver(at);
        if (!name)
            name = udev_device_get_property_value(at, "DRIVER");
        if (name)
            driver = QString::fromUtf8(name);
    }
    if (device)
        udev_device_unref(device);
    udev_unref(context);
    return driver;
}

// Runs action (Session & -> ViStatus) under the lock on the session's record.
template <typename Action>
ViStatus onSession(ViSession session, Action action)
{
    Lock lock(bus().mutex);
    const auto found = bus().sessions.find(session);
    if (found == bus().sessions.end())
        return KVHQX_ERROR_INVALID_SESSION;
    return action(found->second);
}

ViStatus readSlot(ViSession session, Slot slot, ViInt32 attribute, ViPReal64 value)
{
    if (!validAttribute(attribute) || !value)
        return KVHQX_ERROR_PARAMETER;
    ReadingSource source;
    QString device;
    const ViStatus found = onSession(session, [&](Session &s) {
        source = s.layout.readings[static_cast<size_t>(slot)];
        device = s.layout.displayName();
        return ViStatus(VI_SUCCESS);
    });
    if (found != VI_SUCCESS)
        return found;
    if (!source.isValid()) {
        if (attribute == KVHQX_ATTR_CURRENT)
            return KVHQX_WARN_NO_VALUE;
        const bool humidity = slot == Humidity;
        *value = attribute == KVHQX_ATTR_MINIMUM ? (humidity ? DEFAULT_HUMIDITY_MIN : DEFAULT_TEMPERATURE_MIN)
                                                 : (humidity ? DEFAULT_HUMIDITY_MAX : DEFAULT_TEMPERATURE_MAX);
        return VI_SUCCESS;
    }
    if (attribute != KVHQX_ATTR_CURRENT) {
        *value = attribute == KVHQX_ATTR_MINIMUM ? source.minimum : source.maximum;
        return VI_SUCCESS;
    }
    // The lock is not held here: a slow sensor keeps no other caller waiting. A reading
    // that keeps the caller waiting long is traced (the caller is the GUI thread).
    const auto started = std::chrono::steady_clock::now();
    const Reading reading = read(source);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (took.count() >= kSlowReadMs)
        qWarning("Kernel sensor %s: reading %s took %lld ms", qPrintable(device), qPrintable(source.channel),
                 static_cast<long long>(took.count()));
    if (reading.ok) {
        *value = reading.value;
        return VI_SUCCESS;
    }
    const ViStatus status = statusOfReadError(reading.error);
    qWarning("Kernel sensor %s: %s", qPrintable(device), qPrintable(reading.problem));
    return status;
}

ViStatus kInit(ViRsrc resource, ViBoolean, ViBoolean, ViPSession session)
{
    if (!resource || !session)
        return KVHQX_ERROR_PARAMETER;
    const QString sysPath = QString::fromUtf8(resource);
    Interface interface = Interface::Iio;
    Session opened;
    QString why;
    if (!interfaceOfResource(sysPath, &interface)
        || !readLayout(QString(), sysPath, interface, &opened.layout, &why)) {
        if (!why.isEmpty())
            qDebug("Kernel sensors: %s", qPrintable(why));
        *session = VI_NULL;
        return KVHQX_ERROR_RESOURCE_NOT_FOUND;
    }
    opened.driver = boundDriver(sysPath);
    Lock lock(bus().mutex);
    Bus &b = bus();
    do {
        ++b.lastHandle;
    } while (b.lastHandle == VI_NULL || b.sessions.count(b.lastHandle));
    b.sessions[b.lastHandle] = opened;
    *session = b.lastHandle;
    return VI_SUCCESS;
}

ViStatus kClose(ViSession session)
{
    Lock lock(bus().mutex);
    return bus().sessions.erase(session) ? VI_SUCCESS : KVHQX_ERROR_INVALID_SESSION;
}

ViStatus kIdentification(ViSession session, ViChar manufacturer[], ViChar deviceName[], ViChar serialNumber[],
                         ViChar firmwareRevision[])
{
    if (!manufacturer || !deviceName || !serialNumber || !firmwareRevision)
        return KVHQX_ERROR_PARAMETER;
    return onSession(session, [&](Session &s) {
        copyDriverText(QStringLiteral("Linux kernel"), manufacturer);
        copyDriverText(s.layout.displayName(), deviceName);
        copyDriverText(s.layout.place, serialNumber);
        copyDriverText(kernelRelease(), firmwareRevision);
        return ViStatus(VI_SUCCESS);
    });
}

ViStatus kRevisions(ViSession session, ViChar driverRevision[], ViChar firmwareRevision[])
{
    if (!driverRevision || !firmwareRevision)
        return KVHQX_ERROR_PARAMETER;
    return onSession(session, [&](Session &s) {
        const QString interface = interfaceName(s.layout.interface);
        copyDriverText(s.driver.isEmpty() ? interface : QStringLiteral("%1, %2").arg(s.driver, interface),
                       driverRevision);
        copyDriverText(kernelRelease(), firmwareRevision);
        return ViStatus(VI_SUCCESS);
    });
}

ViStatus kErrorMessage(ViSession, ViStatus status, ViChar message[])
{
    if (!message)
        return KVHQX_ERROR_PARAMETER;
    copyDriverText(probeStatusText(status), message);
    return VI_SUCCESS;
}

ViStatus kDeviceCount(ViSession, ViPUInt32 count)
{
    if (!count)
        return KVHQX_ERROR_PARAMETER;
    QStringList trace;
    const QList<SensorLayout> found = discover(filterFromEnvironment(), &trace);
    for (const QString &line : trace)
        qDebug("%s", qPrintable(line));
    Lock lock(bus().mutex);
    bus().listed = found;
    *count = static_cast<ViUInt32>(found.size());
    return VI_SUCCESS;
}

ViStatus kResourceName(ViSession, ViUInt32 index, ViChar resource[])
{
    if (!resource)
        return KVHQX_ERROR_PARAMETER;
    Lock lock(bus().mutex);
    if (index >= static_cast<ViUInt32>(bus().listed.size()))
        return KVHQX_ERROR_PARAMETER;
    copyDriverText(bus().listed.at(static_cast<int>(index)).sysPath, resource);
    return VI_SUCCESS;
}

ViStatus kTemperature(ViSession session, ViInt32 selector, ViInt32 attribute, ViPReal64 value)
{
    static const Slot bySelector[] = {InternalTemperature, External1, External2};
    if (selector < 1 || selector > 3)
        return KVHQX_ERROR_PARAMETER;
    return readSlot(session, bySelector[selector - 1], attribute, value);
}

ViStatus kHumidity(ViSession session, ViInt32 attribute, ViPReal64 value)
{
    return readSlot(session, Humidity, attribute, value);
}

ViStatus kGetThermistor(ViSession session, ViInt32, ViInt32, ViPReal64, ViPReal64, ViPReal64)
{
    return onSession(session, [](Session &) { return KVHQX_ERROR_NOT_SUPPORTED; });
}

ViStatus kSetThermistor(ViSession session, ViInt32, ViReal64, ViReal64, ViReal64)
{
    return onSession(session, [](Session &) { return KVHQX_ERROR_NOT_SUPPORTED; });
}

ViStatus kInitiate(ViSession session)
{
    return onSession(session, [](Session &) { return ViStatus(VI_SUCCESS); });
}

} // namespace

const ProbeDriverFunctions &driverFunctions()
{
    static const ProbeDriverFunctions functions = [] {
        ProbeDriverFunctions f;
        f.init = kInit;
        f.close = kClose;
        f.identificationQuery = kIdentification;
        f.revisionQuery = kRevisions;
        f.errorMessage = kErrorMessage;
        f.deviceCount = kDeviceCount;
        f.resourceName = kResourceName;
        f.getTemperatureData = kTemperature;
        f.getHumidityData = kHumidity;
        f.getThermistorExpParams = kGetThermistor;
        f.setThermistorExpParams = kSetThermistor;
        f.initiate = kInitiate;
        return f;
    }();
    return functions;
}

ViStatus statusOfReadError(int error)
{
    switch (error) {
    case 0:
        return KVHQX_ERROR_NOT_VALID;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return KVHQX_ERROR_CONNECTION_LOST;
    case ETIMEDOUT:
        return KVHQX_ERROR_TIMEOUT;
    case EACCES:
    case EPERM:
        return KVHQX_ERROR_ACCESS;
    case EAGAIN:
    case EBUSY:
        return KVHQX_WARN_NOT_READY;
    default:
        return KVHQX_ERROR_IO;
    }
}

bool interfaceOfResource(const QString &resource, Interface *interface)
{
    static const QRegularExpression iio(QStringLiteral("^/sys/.+/iio:device\\d+$"));
    static const QRegularExpression hwmon(QStringLiteral("^/sys/.+/hwmon\\d+$"));
    if (iio.match(resource).hasMatch()) {
        *interface = Interface::Iio;
        return true;
    }
    if (hwmon.match(resource).hasMatch()) {
        *interface = Interface::Hwmon;
        return true;
    }
    return false;
}

QString backendText(const QString &resource)
{
    Interface interface = Interface::Iio;
    if (!interfaceOfResource(resource, &interface))
        return QString();
    return QStringLiteral("Linux kernel %1 (%2)").arg(interfaceName(interface), resource);
}

QStringList channelMapping(const QString &resource)
{
    Interface interface = Interface::Iio;
    SensorLayout layout;
    if (!interfaceOfResource(resource, &interface) || !readLayout(QString(), resource, interface, &layout, nullptr))
        return {};
    return layout.mappingLines();
}

QString kernelRelease()
{
    struct utsname names;
    if (uname(&names) != 0)
        return QString();
    return QString::fromLocal8Bit(names.release);
}

int openSessionCount()
{
    Lock lock(bus().mutex);
    return static_cast<int>(bus().sessions.size());
}

} // namespace KernelSensors
