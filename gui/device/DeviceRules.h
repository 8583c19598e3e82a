#pragma once

// Rules of discovery and of the connection lifecycle that need neither a window nor a
// probe: which record stands for the connected probe, which probe is preferred, whether
// a device is one of ours, which readings of a sensor range are accepted and the texts
// shown about them.

#include "device/DeviceSettings.h"
#include "measurement/SensorChannel.h"

#include <QString>

// A handle that stands for an open driver session (neither "no probe" nor "suspended").
inline bool isOpenHandle(ViSession handle)
{
    return handle != HANDLE_NONE && handle != HANDLE_SUSPENDED;
}

// The connected probe is found again by discovery: foundSerial is not empty and the
// serial number of the current record contains it.
bool isConnectedProbe(const QString &currentSerial, const QString &foundSerial);

// Whether a list entry is the one to connect automatically: the only entry of the list,
// or no preferred serial is stored, or its serial number equals the preferred one.
bool isPreferredEntry(int listSize, const QString &serial, const QString &preferredSerial);

// A device of the probe family: its name contains "HQX_01" or "HQX01" (case-sensitive).
bool isProbeDeviceName(const QString &deviceName);
// A device the program reads: a kernel sensor, or a device of the probe family.
bool isServedDevice(int deviceType, const QString &deviceName);

// What kind of device a record is, for people: empty for the probes (their picture says
// it), "Linux kernel sensor (IIO)" or "Linux kernel sensor (hwmon)" for a kernel sensor.
QString deviceKindText(const DEVICE_SETTINGS &device);

// What serves a record, for people: "Library <path>" or "Simulated probes" for the
// probes, "Linux kernel IIO (/sys/devices/…)" or "Linux kernel hwmon (…)" for a kernel
// sensor; empty for a foreign device.
QString driverBackendText(const DEVICE_SETTINGS &device);

// The device dialog checks the button of the connected probe: the entry has a serial
// number, the current record (may be null) has a resource name that contains it and a
// handle other than 0.
bool isEntryOfCurrentDevice(const QString &entrySerial, const DEVICE_SETTINGS *current);

// Product picture of a probe revision in the resources; empty for a foreign device.
QString productPicture(int deviceType);

// Text of the status-bar device field: device name and serial number.
QString deviceFieldText(const DEVICE_SETTINGS &device);

// The widest range a probe may report for a channel: temperatures -273.15 … 999 °C,
// humidity 0 … 100 %.
struct SensorRangeBounds {
    double lower;
    double upper;
};
SensorRangeBounds sensorRangeBounds(SENSOR_CHANNEL channel);

// A minimum is accepted within the bounds (both included); a maximum above the accepted
// minimum up to the upper bound.
bool isSensorMinimumAccepted(SENSOR_CHANNEL channel, double minimum);
bool isSensorMaximumAccepted(SENSOR_CHANNEL channel, double acceptedMinimum, double maximum);

// Warning shown when a range limit read from the probe is replaced by its default.
QString sensorRangeWarningText(SENSOR_CHANNEL channel, bool maximum, double valueRead, double defaultUsed);

// Grace period of a suspended connection: a reconnection is tried once more than this
// many milliseconds have passed since the suspend.
constexpr qint64 SUSPEND_GRACE_PERIOD_MS = 10000;
inline bool isSuspendGracePeriodOver(qint64 suspendedAtMs, qint64 nowMs)
{
    return nowMs - suspendedAtMs > SUSPEND_GRACE_PERIOD_MS;
}
