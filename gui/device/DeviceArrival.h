#pragma once

// Device arrivals: the source that tells the main window a USB device has been plugged
// in, and the rule that decides whether the device path names one of our probes.
//
// An arrival is reported as a broadcast type and a device-interface path of the form
// "\\?\USB#VID_7F3C&PID_80F8#<instance>#{<interface class>}", or, for a kernel sensor,
// its sysfs path. The window reacts only to device-interface broadcasts whose path names
// the probe's vendor id and one of its product ids, or a kernel sensor.

#include <QObject>
#include <QString>

#include <functional>

// Broadcast type of a device-interface arrival; every other type is ignored.
constexpr int kDeviceInterfaceBroadcast = 5;

// True when the second "#"-separated part of path consists of exactly two
// "&"-separated pieces, the first containing the vendor id 7F3C and the second one of
// the product ids 80F8, 80F0 or 80FA (case does not matter).
bool isProbeDevicePath(const QString &path);

// True for the arrival path of a kernel temperature or humidity sensor: its sysfs path,
// "/sys/…/iio:deviceN" or "/sys/…/hwmonN".
bool isKernelSensorDevicePath(const QString &path);
// An arrival that may connect: a probe's or a kernel sensor's.
bool isArrivalOfProbe(const QString &path);

// Reports device arrivals. start() begins listening and answers 0, or the system error
// that kept it from listening.
class DeviceArrivalSource : public QObject
{
    Q_OBJECT
public:
    explicit DeviceArrivalSource(QObject *parent = nullptr) : QObject(parent) {}
    ~DeviceArrivalSource() override = default;

    virtual int start() = 0;

signals:
    void deviceArrived(int deviceType, const QString &devicePath);
};

// Makes the source the main window listens to. An empty factory (the default) makes
// the udev source; tests install one that makes a source they trigger themselves.
typedef std::function<DeviceArrivalSource *(QObject *parent)> DeviceArrivalFactory;
void setDeviceArrivalFactory(DeviceArrivalFactory factory);
DeviceArrivalSource *createDeviceArrivalSource(QObject *parent);
