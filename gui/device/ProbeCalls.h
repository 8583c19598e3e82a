#pragma once

// Driver calls made for one device record: the record's device type picks the driver
// family (KVHQX_* for the first revision, KVHQXB_* for revision B). A foreign device
// (DEVICE_TYPE_OTHER) is served by neither family: every call answers
// KVHQX_ERROR_PARAMETER without reaching a driver.

#include "device/DeviceSettings.h"
#include "measurement/SensorChannel.h"

#include <QString>

namespace ProbeCalls {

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

} // namespace ProbeCalls
