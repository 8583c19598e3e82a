#include "device/DeviceArrival.h"

#include "device/DeviceArrivalUdev.h"
#include "device/driver/KernelSensorDriver.h"

#include <QStringList>

namespace {
DeviceArrivalFactory &installedFactory()
{
    static DeviceArrivalFactory factory;
    return factory;
}
} // namespace

bool isProbeDevicePath(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('#'), Qt::KeepEmptyParts);
    if (parts.size() <= 1)
        return false;
    const QStringList ids = parts.at(1).split(QLatin1Char('&'), Qt::KeepEmptyParts);
    if (ids.size() != 2)
        return false;
    const QString vendor = ids.at(0).toUpper();
    const QString product = ids.at(1).toUpper();
    if (!vendor.contains(QLatin1String("7F3C")))
        return false;
    return product.contains(QLatin1String("80F8")) || product.contains(QLatin1String("80F0")) ||
           product.contains(QLatin1String("80FA"));
}

bool isKernelSensorDevicePath(const QString &path)
{
    KernelSensors::Interface interface = KernelSensors::Interface::Iio;
    return KernelSensors::interfaceOfResource(path, &interface);
}

bool isArrivalOfProbe(const QString &path)
{
    return isProbeDevicePath(path) || isKernelSensorDevicePath(path);
}

void setDeviceArrivalFactory(DeviceArrivalFactory factory)
{
    installedFactory() = std::move(factory);
}

DeviceArrivalSource *createDeviceArrivalSource(QObject *parent)
{
    const DeviceArrivalFactory &factory = installedFactory();
    if (factory)
        return factory(parent);
    return new UdevArrivalSource(parent);
}
