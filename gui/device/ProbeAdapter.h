#pragma once

// The program's one way to the probe drivers. Every driver call of the program is made
// here: the device type picks the driver family (KVHQX_* for the first revision,
// KVHQXB_* for revision B, the kernel sensor family of driver/KernelSensorDriver.h for
// DEVICE_TYPE_KERNEL_SENSOR), and the channel and thermistor selectors of each family
// are worked out here and nowhere else. A kernel sensor answers the thermistor calls
// with KVHQX_ERROR_NOT_SUPPORTED, which is no connection error. A foreign device
// (DEVICE_TYPE_OTHER) is served by no family: every call answers KVHQX_ERROR_PARAMETER
// without reaching a driver.

#include "device/DeviceSettings.h"
#include "measurement/SensorChannel.h"

#include <QString>

#include <optional>

namespace ProbeAdapter {

struct Identification {
    QString manufacturer;
    QString deviceName;
    QString serialNumber;
    QString firmwareRevision;
};

// Opens a session (first revision with id query and reset, revision B without).
ViStatus init(int deviceType, const QString &resourceName, ViSession *session);
ViStatus close(int deviceType, ViSession session);
ViStatus identify(int deviceType, ViSession session, Identification *identification);
ViStatus revisions(int deviceType, ViSession session, QString *driverRevision, QString *firmwareRevision);
// The driver's text for a status.
QString errorText(int deviceType, ViSession session, ViStatus status);

// A channel's reading of attribute (KVHQX_ATTR_*): temperatures by the channel's
// selector, humidity through the humidity reader.
ViStatus readChannel(int deviceType, ViSession session, SENSOR_CHANNEL channel, ViInt32 attribute,
                     double *value);

// Thermistor parameters of channel 3 or 4 for attribute (KVHQX_ATTR_*).
ViStatus thermistorParams(int deviceType, ViSession session, SENSOR_CHANNEL channel, ViInt32 attribute,
                          double *r0, double *t0, double *beta);
// The part of a setting that a reading of attribute (KVHQX_ATTR_*) gives: the current
// reading is the value, the minimum and maximum its limits. No part for an attribute
// the drivers do not know.
std::optional<SetupBox> boxOfAttribute(ViInt32 attribute);
// Sends the thermistor parameters of channel 3 or 4.
ViStatus setThermistorParams(int deviceType, ViSession session, SENSOR_CHANNEL channel, double r0, double t0,
                             double beta);

// Starts the measurement of a first-revision probe (revision B measures on its own:
// success without a driver call).
ViStatus startMeasurement(int deviceType, ViSession session);

// Probes of one family on the bus, and the resource string of the index-th of them.
ViStatus probeCount(int deviceType, ViUInt32 *count);
ViStatus probeResource(int deviceType, ViUInt32 index, QString *resource);

} // namespace ProbeAdapter
