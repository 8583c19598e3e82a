#pragma once

// Temperature and humidity sensors that the Linux kernel publishes in sysfs, read the
// way the kernel's sysfs ABI documents them (docs/kernel-sensors.md):
//
//   IIO  (/sys/bus/iio/devices/iio:deviceN)
//     in_temp[N][_modifier]_input            milli °C, processed
//     in_temp[N][_modifier]_raw              with _scale and _offset (falling back to the
//                                            shared in_temp_scale / in_temp_offset):
//                                            (raw + offset) × scale, in milli °C
//     in_humidityrelative[N]_input / _raw    the same in milli percent
//   hwmon (/sys/class/hwmon/hwmonN)
//     tempN_input, tempN_min, tempN_max      milli °C; tempN_label names the sensor
//     humidityN_input, humidityN_min/_max    milli percent
//   both: name, the driver's name for the chip.
//
// A device becomes a probe with four slots: the first temperature is the probe's
// internal temperature, the first humidity its humidity, the second and third
// temperatures are the external channels 1 and 2. Slots without a reading are not
// available; a device with neither a temperature nor a humidity is not a probe.
//
// Files are read with open/read so that the kernel's error numbers (EIO, ENODEV, …)
// reach the caller. Every path is the device's sysfs path as udev names it
// ("/sys/devices/…") put behind a root folder: empty on a real system, a test bed's
// root folder in the tests. Needs Qt Core only.

#include <QString>
#include <QStringList>

#include <array>

namespace KernelSensors {

enum class Interface { Iio, Hwmon };

enum class Quantity { Temperature, Humidity };

// The probe's four slots, in channel order.
enum Slot { InternalTemperature = 0, Humidity = 1, External1 = 2, External2 = 3 };
constexpr int SLOT_COUNT = 4;

// Where one reading comes from. Paths are absolute file paths (root folder included).
struct ReadingSource {
    Quantity quantity = Quantity::Temperature;
    QString channel;      // the sysfs channel: "temp", "temp1", "temp_ambient", "humidityrelative"
    QString label;        // for people: tempN_label, or the channel
    QString inputPath;    // processed value in milli-units; empty when read raw
    QString rawPath;      // raw value, with the scale and offset below
    QString scalePath;    // empty: scale 1
    QString offsetPath;   // empty: offset 0
    double minimum = 0;   // the sensor's range in °C or %
    double maximum = 0;
    bool rangeFromDevice = false; // the driver published the range (hwmon _min/_max)

    bool isValid() const { return !inputPath.isEmpty() || !rawPath.isEmpty(); }
};

struct SensorLayout {
    Interface interface = Interface::Iio;
    QString sysPath;      // "/sys/devices/…" as udev names it
    QString name;         // the driver's chip name ("bme280"); the sysfs name when it has none
    QString bus;          // "i2c-1", "spi0", "w1_bus_master1", "" when none is in the path
    QString place;        // stable for the same place across reboots ("i2c-1/1-0076")
    std::array<ReadingSource, SLOT_COUNT> readings;

    // "bme280 on i2c-1", or the name alone without a bus.
    QString displayName() const;
    bool available(Slot slot) const { return readings[slot].isValid(); }
    // One line per slot for the device information dialog: "Internal temperature:
    // in_temp_input", "External 2: not available".
    QStringList mappingLines() const;
};

// The ranges used when the driver publishes none.
constexpr double DEFAULT_TEMPERATURE_MIN = -40.0;
constexpr double DEFAULT_TEMPERATURE_MAX = 125.0;
constexpr double DEFAULT_HUMIDITY_MIN = 0.0;
constexpr double DEFAULT_HUMIDITY_MAX = 100.0;

// Reads the layout of the device at sysPath under root. False (with why) when the
// device has neither a temperature nor a humidity reading, or cannot be listed.
bool readLayout(const QString &root, const QString &sysPath, Interface interface, SensorLayout *layout,
                QString *why);

// The bus and the stable place of a device, from its sysfs path alone.
QString busOf(const QString &sysPath);
QString placeOf(const QString &sysPath);

// A sysfs number: an integer or a decimal ("23450", "0.010000000", "-2000.5"), with
// the trailing line feed the kernel writes. False for anything else.
bool parseNumber(const QByteArray &text, double *value);

struct Reading {
    bool ok = false;
    double value = 0;     // °C or %
    int error = 0;        // errno of the failing read; 0 when the text was not a number
    QString problem;      // for the trace line
};

// Reads a value in °C or % (the milli-units divided by 1000).
Reading read(const ReadingSource &source);

} // namespace KernelSensors
