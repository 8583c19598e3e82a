#include "device/DeviceRules.h"

#include "device/driver/KernelSensorDriver.h"
#include "device/driver/ProbeDriverBackend.h"

#include <QCoreApplication>

bool isConnectedProbe(const QString &currentSerial, const QString &foundSerial)
{
    return !foundSerial.isEmpty() && currentSerial.contains(foundSerial);
}

bool isPreferredEntry(int listSize, const QString &serial, const QString &preferredSerial)
{
    return listSize == 1 || preferredSerial.isEmpty() || serial == preferredSerial;
}

bool isProbeDeviceName(const QString &deviceName)
{
    return deviceName.contains(QLatin1String("HQX_01")) || deviceName.contains(QLatin1String("HQX01"));
}

bool isServedDevice(int deviceType, const QString &deviceName)
{
    return deviceType == DEVICE_TYPE_KERNEL_SENSOR || isProbeDeviceName(deviceName);
}

QString deviceKindText(const DEVICE_SETTINGS &device)
{
    if (device.deviceType != DEVICE_TYPE_KERNEL_SENSOR)
        return QString();
    KernelSensors::Interface interface = KernelSensors::Interface::Iio;
    if (!KernelSensors::interfaceOfResource(device.resourceName, &interface))
        return QCoreApplication::translate("VelmoraGUI", "Linux kernel sensor");
    return interface == KernelSensors::Interface::Iio
               ? QCoreApplication::translate("VelmoraGUI", "Linux kernel sensor (IIO)")
               : QCoreApplication::translate("VelmoraGUI", "Linux kernel sensor (hwmon)");
}

QString driverBackendText(const DEVICE_SETTINGS &device)
{
    switch (device.deviceType) {
    case DEVICE_TYPE_HQX01:
        return ProbeDriverBackend::describe(ProbeRevision::First);
    case DEVICE_TYPE_HQX01B:
        return ProbeDriverBackend::describe(ProbeRevision::B);
    case DEVICE_TYPE_KERNEL_SENSOR:
        return KernelSensors::backendText(device.resourceName);
    default:
        return QString();
    }
}

bool isEntryOfCurrentDevice(const QString &entrySerial, const DEVICE_SETTINGS *current)
{
    return current && !entrySerial.isEmpty() && !current->resourceName.isEmpty() &&
           current->resourceName.contains(entrySerial) && current->handle != 0;
}

QString productPicture(int deviceType)
{
    switch (deviceType) {
    case DEVICE_TYPE_HQX01:
        return QStringLiteral(":/VelmoraGUI/Resources/HQX01_product.png");
    case DEVICE_TYPE_HQX01B:
        return QStringLiteral(":/VelmoraGUI/Resources/HQX01B_product.png");
    default:
        return QString();
    }
}

QString deviceFieldText(const DEVICE_SETTINGS &device)
{
    return QStringLiteral("%1 %2").arg(device.deviceName, device.serialNumber);
}

SensorRangeBounds sensorRangeBounds(SENSOR_CHANNEL channel)
{
    if (channel == CHANNEL_HUMIDITY)
        return {0.0, 100.0};
    return {ABSOLUTE_ZERO_CELSIUS, 999.0};
}

bool isSensorMinimumAccepted(SENSOR_CHANNEL channel, double minimum)
{
    const SensorRangeBounds b = sensorRangeBounds(channel);
    return b.lower <= minimum && minimum <= b.upper;
}

bool isSensorMaximumAccepted(SENSOR_CHANNEL channel, double acceptedMinimum, double maximum)
{
    return acceptedMinimum < maximum && maximum <= sensorRangeBounds(channel).upper;
}

QString sensorRangeWarningText(SENSOR_CHANNEL channel, bool maximum, double valueRead, double defaultUsed)
{
    // [channel][0 minimum, 1 maximum]
    static const char *const texts[CHANNEL_TABLE_SIZE][2] = {
        {nullptr, nullptr},
        {QT_TRANSLATE_NOOP("VelmoraGUI", "An Issue occured during reading data from device.\n\n"
                                         "Unexpected minimum temperature value %1 detected.\n\n"
                                         "Default value %2 used.\n"),
         QT_TRANSLATE_NOOP("VelmoraGUI", "An Issue occured during reading data from device.\n\n"
                                         "Unexpected maximum temperature value %1 detected.\n\n"
                                         "Default value %2 used.\n")},
        {QT_TRANSLATE_NOOP("VelmoraGUI", "An Issue occured during reading data from device.\n\n"
                                         "Unexpected minimum humidity value %1 detected.\n\n"
                                         "Default value %2 used.\n"),
         QT_TRANSLATE_NOOP("VelmoraGUI", "An Issue occured during reading data from device.\n\n"
                                         "Unexpected maximum humidity value %1 detected.\n\n"
                                         "Default value %2 used.\n")},
        {QT_TRANSLATE_NOOP("VelmoraGUI", "An Issue occured during reading data from device.\n\n"
                                         "Unexpected minimum temperature external 1 value %1 detected.\n\n"
                                         "Default value %2 used.\n"),
         QT_TRANSLATE_NOOP("VelmoraGUI", "An Issue occured during reading data from device.\n\n"
                                         "Unexpected maximum temperature external 1 value %1 detected.\n\n"
                                         "Default value %2 used.\n")},
        {QT_TRANSLATE_NOOP("VelmoraGUI", "An Issue occured during reading data from device.\n\n"
                                         "Unexpected minimum temperature external 2 value %1 detected.\n\n"
                                         "Default value %2 used.\n"),
         QT_TRANSLATE_NOOP("VelmoraGUI", "An Issue occured during reading data from device.\n\n"
                                         "Unexpected maximum temperature external 2 value %1 detected.\n\n"
                                         "Default value %2 used.\n")},
    };
    if (!isValidChannel(channel))
        return QString();
    return QCoreApplication::translate("VelmoraGUI", texts[channel][maximum ? 1 : 0])
        .arg(QString::number(valueRead, 'f', 2), QString::number(defaultUsed, 'f', 2));
}
