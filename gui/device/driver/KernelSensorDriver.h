#pragma once

// The third driver family: the kernel's temperature and humidity sensors (IIO, hwmon),
// served with the calling convention of the probe driver interface (ProbeDriver.h) so
// that the program reaches them the way it reaches a probe.
//
//   deviceCount / resourceName   the sensors KernelSensorDiscovery offers now; the
//                                resource string is the sensor's sysfs path
//                                ("/sys/devices/…/iio:device0", "…/hwmon/hwmon2")
//   init                         reads the sensor's layout (KernelSensorLayout.h)
//   identificationQuery          "Linux kernel", "bme280 on i2c-1", the place as serial
//                                number, the kernel release (uname) as firmware revision
//   revisionQuery                the kernel driver of the chip and the interface
//                                ("bmp280, IIO"), the kernel release
//   getTemperatureData           selector 1 internal temperature, 2 external 1,
//                                3 external 2; getHumidityData the humidity. The current
//                                value is read from sysfs at every call; minimum and
//                                maximum are the sensor's range. A slot without a reading
//                                answers KVHQX_WARN_NO_VALUE.
//   thermistor calls             KVHQX_ERROR_NOT_SUPPORTED
//   initiate                     success (the kernel measures on its own)
//
// A failed read answers the status of its errno (statusOfReadError). A slot whose reading
// took 20 ms or more is read ahead from then on by a thread of the family: a call answers
// at once with the reading taken since the last call (the last one while the next is
// under way), so a slow chip (a DS18B20 takes 750 ms) does not hold up the caller. Safe to
// call from any thread; a read holds no lock while it waits on sysfs.

#include "device/driver/KernelSensorLayout.h"
#include "device/driver/ProbeDriverFunctions.h"

#include <QString>
#include <QStringList>

namespace KernelSensors {

const ProbeDriverFunctions &driverFunctions();

// The status a read that failed with errno answers: the sensor gone (ENOENT, ENODEV,
// ENXIO) KVHQX_ERROR_CONNECTION_LOST, EIO KVHQX_ERROR_IO, ETIMEDOUT KVHQX_ERROR_TIMEOUT,
// EACCES/EPERM KVHQX_ERROR_ACCESS, EAGAIN/EBUSY KVHQX_WARN_NOT_READY; any other errno
// KVHQX_ERROR_IO. A text that is not a number (errno 0) is KVHQX_ERROR_NOT_VALID.
ViStatus statusOfReadError(int error);

// The interface a resource string names: IIO for ".../iio:deviceN", hwmon for
// ".../hwmonN". False for anything else.
bool interfaceOfResource(const QString &resource, Interface *interface);

// For the device information dialog: "Linux kernel IIO (/sys/devices/…)" or "Linux
// kernel hwmon (…)"; empty for a resource that names no sensor.
QString backendText(const QString &resource);
// How the sensor's readings map to the channels (SensorLayout::mappingLines); empty when
// its layout cannot be read.
QStringList channelMapping(const QString &resource);

// The kernel release (uname -r).
QString kernelRelease();

// From how long a reading on a slot is read ahead (SLOW_READING_MS); answers the value
// before. Tests on loaded machines raise it, so that a scheduling delay does not make a
// quick file slow.
constexpr int SLOW_READING_MS = 20;
int setSlowReadingMs(int ms);

int openSessionCount();

} // namespace KernelSensors
