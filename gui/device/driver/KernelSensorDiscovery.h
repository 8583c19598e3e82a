#pragma once

// Finds the kernel's temperature and humidity sensors (udev subsystems "iio" and
// "hwmon") that can serve as probes, and decides which of them to offer.
//
// Which are offered, from the environment variable VELMORA_KERNEL_SENSORS:
//   unset or empty   the default below
//   "all"            every device with a temperature or humidity reading
//   "none" or "off"  none
//   "a,b,…"          the devices whose chip name (the sysfs "name") is in the list
// The default offers every IIO device with a temperature or humidity reading (IIO
// drivers of such sensors are for room and weather sensors), and a hwmon device only
// when it reads humidity or its chip is a known room sensor. PCs list many hwmon
// temperatures of their own (processor, disks, graphics, chipset); offering those as
// probes by default would bury the one sensor the user plugged in.

#include "device/driver/KernelSensorLayout.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace KernelSensors {

struct Filter {
    enum Mode { Default, All, None, Names };
    Mode mode = Default;
    QStringList names;
};

constexpr const char *FILTER_VARIABLE = "VELMORA_KERNEL_SENSORS";

Filter filterFrom(const QByteArray &value);
Filter filterFromEnvironment();

// hwmon chips that measure a room, not a part of the computer.
const QStringList &knownRoomSensors();

bool offered(const SensorLayout &layout, const Filter &filter);

// The sensors udev lists now that pass the filter, ordered by place. Devices that are
// no probe are left out; why goes to trace, one line each, when it is given.
QList<SensorLayout> discover(const Filter &filter, QStringList *trace = nullptr);

} // namespace KernelSensors
