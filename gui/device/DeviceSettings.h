#pragma once

#include "device/driver/ProbeDriver.h"

#include <QList>
#include <QMetaType>
#include <QString>

// Which driver family serves a probe: the two probe revisions, or a temperature and
// humidity sensor of the Linux kernel (IIO, hwmon) read through sysfs.
enum DeviceTypes {
    DEVICE_TYPE_OTHER = 0,
    DEVICE_TYPE_HQX01 = 1,
    DEVICE_TYPE_HQX01B = 2,
    DEVICE_TYPE_KERNEL_SENSOR = 3
};

// Handle values of the current device record that are not driver sessions.
constexpr ViSession HANDLE_NONE = 255;
constexpr ViSession HANDLE_SUSPENDED = 240;

// One probe as discovery found it.
struct DEVICE_SETTINGS {
    QString resourceName;
    ViSession handle = HANDLE_NONE;
    QString manufacturer;
    int deviceType = DEVICE_TYPE_OTHER;
    QString deviceName;
    bool connected = false;
    QString serialNumber;
    QString firmwareRevision;
    QString driverRevision;
};

typedef QList<DEVICE_SETTINGS> DeviceList;

// Records travel between the device dialog and the main window by pointer.
Q_DECLARE_METATYPE(const DEVICE_SETTINGS *)
