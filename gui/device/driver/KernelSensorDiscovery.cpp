#include "device/driver/KernelSensorDiscovery.h"

#include <libudev.h>

#include <algorithm>

namespace KernelSensors {

Filter filterFrom(const QByteArray &value)
{
    Filter filter;
    const QString text = QString::fromUtf8(value).trimmed();
    if (text.isEmpty())
        return filter;
    if (text.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        filter.mode = Filter::All;
    } else if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0
               || text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        filter.mode = Filter::None;
    } else {
        filter.mode = Filter::Names;
        for (const QString &name : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!name.trimmed().isEmpty())
                filter.names << name.trimmed();
        }
        if (filter.names.isEmpty())
            filter.mode = Filter::None;
    }
    return filter;
}

Filter filterFromEnvironment()
{
    return filterFrom(qgetenv(FILTER_VARIABLE));
}

const QStringList &knownRoomSensors()
{
    static const QStringList names = {
        QStringLiteral("sht3x"),  QStringLiteral("sht4x"),  QStringLiteral("sht21"),   QStringLiteral("sht15"),
        QStringLiteral("shtc1"),  QStringLiteral("htu21"),  QStringLiteral("hih6130"), QStringLiteral("aht10"),
        QStringLiteral("lm75"),   QStringLiteral("tmp102"), QStringLiteral("tmp108"),  QStringLiteral("adt7410"),
        QStringLiteral("w1_slave_temp"),
    };
    return names;
}

bool offered(const SensorLayout &layout, const Filter &filter)
{
    switch (filter.mode) {
    case Filter::All:
        return true;
    case Filter::None:
        return false;
    case Filter::Names:
        return filter.names.contains(layout.name, Qt::CaseInsensitive);
    case Filter::Default:
        break;
    }
    if (layout.interface == Interface::Iio)
        return true;
    return layout.available(Humidity) || knownRoomSensors().contains(layout.name, Qt::CaseInsensitive);
}

QList<SensorLayout> discover(const Filter &filter, QStringList *trace)
{
    QList<SensorLayout> found;
    if (filter.mode == Filter::None)
        return found;
    udev *context = udev_new();
    if (context == nullptr) {
        if (trace)
            *trace << QStringLiteral("Kernel sensors: udev is not available");
        return found;
    }
    const struct {
        const char *subsystem;
        Interface interface;
    } kinds[] = {{"iio", Interface::Iio}, {"hwmon", Interface::Hwmon}};
    for (const auto &kind : kinds) {
        udev_enumerate *enumerate = udev_enumerate_new(context);
        if (enumerate == nullptr)
            continue;
        udev_enumerate_add_match_subsystem(enumerate, kind.subsystem);
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry *entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            const QString sysPath = QString::fromUtf8(udev_list_entry_get_name(entry));
            SensorLayout layout;
            QString why;
            if (!readLayout(QString(), sysPath, kind.interface, &layout, &why)) {
                if (trace)
                    *trace << QStringLiteral("Kernel sensors: %1").arg(why);
                continue;
            }
            if (!offered(layout, filter)) {
                if (trace)
                    *trace << QStringLiteral("Kernel sensors: %1 (%2) not offered").arg(layout.displayName(), sysPath);
                continue;
            }
            found << layout;
        }
        udev_enumerate_unref(enumerate);
    }
    udev_unref(context);
    std::stable_sort(found.begin(), found.end(),
                     [](const SensorLayout &a, const SensorLayout &b) { return a.place < b.place; });
    return found;
}

} // namespace KernelSensors
