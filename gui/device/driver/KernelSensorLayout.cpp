/*
 * Turns the sysfs folder of an IIO or hwmon device into a probe layout and later reads values
 * through it. readLayout matches the file names in the folder, sorts the hits and stores the full
 * paths of the chosen files in the slots. read needs just one such source and opens its files
 * afresh on each call, so a layout can be kept and polled. Bus and place come from the text of the
 * sysfs path alone, without file access.
 */
#include "device/driver/KernelSensorLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace KernelSensors {

namespace {

// A reading found in the device's folder, before the slots are handed out.
struct Found {
    ReadingSource source;
    int index = -1;       // the channel number; -1 when the name has none
    QString modifier;     // IIO modifier ("ambient", "object"); empty when none
};

// Compares numbers as integers, so temp2 comes before temp10, which the name order of the folder
// listing would reverse.
bool foundBefore(const Found &a, const Found &b)
{
    if (a.index != b.index)
        return a.index < b.index; // no number first, then by number
    return a.modifier < b.modifier;
}

// Fails with the errno of open or read in *error, which must not be null. An empty result alone
// does not mean failure: an empty file gives no bytes and *error 0.
QByteArray readSmallFile(const QString &path, int *error)
{
    *error = 0;
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = errno;
        return {};
    }
    // sysfs attributes are at most a page; a number is a few bytes.
    char buffer[128];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    // Saved before close, which may overwrite errno.
    const int readError = errno;
    ::close(fd);
    if (n < 0) {
        *error = readError;
        return {};
    }
    return QByteArray(buffer, static_cast<int>(n));
}

// A missing, unreadable or blank file gives an empty string, which callers take as the sign to use
// their fallback name.
QString readText(const QString &path)
{
    int error = 0;
    return QString::fromUtf8(readSmallFile(path, &error)).trimmed();
}

// *value is written only on success, so a default set by the caller survives a failure.
bool readNumberFile(const QString &path, double *value)
{
    int error = 0;
    const QByteArray text = readSmallFile(path, &error);
    return error == 0 && parseNumber(text, value);
}

// The first of the candidate files that exists in the folder; empty when none does.
QString firstExisting(const QDir &dir, const QStringList &names)
{
    for (const QString &name : names) {
        if (dir.exists(name))
            return dir.filePath(name);
    }
    return {};
}

// The quantity must be set before the call, since it picks the defaults. The device's limits count
// only as a pair: with -40000 and 85000 the range becomes -40 to 85, while one missing limit, or 0
// and 0, keeps both defaults.
void setRange(ReadingSource &source, const QString &minimumPath, const QString &maximumPath)
{
    const bool humidity = source.quantity == Quantity::Humidity;
    source.minimum = humidity ? DEFAULT_HUMIDITY_MIN : DEFAULT_TEMPERATURE_MIN;
    source.maximum = humidity ? DEFAULT_HUMIDITY_MAX : DEFAULT_TEMPERATURE_MAX;
    double low = 0;
    double high = 0;
    if (!minimumPath.isEmpty() && !maximumPath.isEmpty() && readNumberFile(minimumPath, &low)
        && readNumberFile(maximumPath, &high) && low < high) {
        source.minimum = low / 1000.0;
        source.maximum = high / 1000.0;
        source.rangeFromDevice = true;
    }
}

// The files of the folder whose names match, in name order.
std::vector<std::pair<QString, QRegularExpressionMatch>> matchingFiles(const QDir &dir,
                                                                      const QRegularExpression &pattern)
{
    std::vector<std::pair<QString, QRegularExpressionMatch>> files;
    for (const QString &name : dir.entryList(QDir::Files | QDir::System, QDir::Name)) {
        QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            files.emplace_back(name, match);
    }
    return files;
}

std::vector<Found> findIio(const QDir &dir)
{
    // in_temp1_ambient_raw splits into temp, 1, _ambient and raw. Names with another ending, such
    // as in_temp_scale, do not match and so never become readings.
    static const QRegularExpression pattern(
        QStringLiteral("^in_(temp|humidityrelative)(\\d*)((?:_[a-z]+)*?)_(input|raw)$"));
    std::vector<Found> found;
    for (const auto &[name, match] : matchingFiles(dir, pattern)) {
        const QString type = match.captured(1);
        const QString number = match.captured(2);
        const QString modifier = match.captured(3).mid(1);
        const QString channel = type + number + match.captured(3);
        const bool processed = match.captured(4) == QLatin1String("input");
        // The channel text joins the _input and _raw files of one channel; as separate entries
        // they would fill two slots.
        auto same = std::find_if(found.begin(), found.end(),
                                 [&](const Found &f) { return f.source.channel == channel; });
        if (same != found.end()) {
            // The processed value wins over the raw one.
            if (processed) {
                same->source.inputPath = dir.filePath(name);
                same->source.rawPath.clear();
                same->source.scalePath.clear();
                same->source.offsetPath.clear();
            }
            continue;
        }
        Found reading;
        // -1 keeps the unnumbered channel apart from channel 0 and sorts it in front.
        reading.index = number.isEmpty() ? -1 : number.toInt();
        reading.modifier = modifier;
        ReadingSource &source = reading.source;
        source.quantity = type == QLatin1String("temp") ? Quantity::Temperature : Quantity::Humidity;
        source.channel = channel;
        source.label = QStringLiteral("in_") + channel;
        if (processed) {
            source.inputPath = dir.filePath(name);
        } else {
            source.rawPath = dir.filePath(name);
            // A scale or offset of the channel itself, else the one shared by its type.
            const QStringList prefixes = {QStringLiteral("in_") + channel,
                                          QStringLiteral("in_") + type + number,
                                          QStringLiteral("in_") + type};
            // For in_temp1_ambient_raw the scale is looked for as in_temp1_ambient_scale,
            // in_temp1_scale and in_temp_scale, in that order. Scale and offset are searched
            // separately, so they may come from different levels.
            QStringList scales;
            QStringList offsets;
            for (const QString &prefix : prefixes) {
                scales << prefix + QStringLiteral("_scale");
                offsets << prefix + QStringLiteral("_offset");
            }
            source.scalePath = firstExisting(dir, scales);
            source.offsetPath = firstExisting(dir, offsets);
        }
        setRange(source, {}, {});
        found.push_back(reading);
    }
    return found;
}

// For temp2_input the channel is temp2, and its companions are temp2_label, temp2_min and
// temp2_max.
std::vector<Found> findHwmon(const QDir &dir)
{
    static const QRegularExpression pattern(QStringLiteral("^(temp|humidity)(\\d+)_input$"));
    std::vector<Found> found;
    for (const auto &[name, match] : matchingFiles(dir, pattern)) {
        const QString channel = match.captured(1) + match.captured(2);
        Found reading;
        reading.index = match.captured(2).toInt();
        ReadingSource &source = reading.source;
        source.quantity = match.captured(1) == QLatin1String("temp") ? Quantity::Temperature
                                                                     : Quantity::Humidity;
        source.channel = channel;
        source.inputPath = dir.filePath(name);
        const QString label = readText(dir.filePath(channel + QStringLiteral("_label")));
        source.label = label.isEmpty() ? channel : label;
        const QString minimum = dir.filePath(channel + QStringLiteral("_min"));
        const QString maximum = dir.filePath(channel + QStringLiteral("_max"));
        setRange(source, dir.exists(minimum) ? minimum : QString(), dir.exists(maximum) ? maximum : QString());
        found.push_back(reading);
    }
    return found;
}

// The path below /sys/devices, split; empty when sysPath is not there.
QStringList deviceComponents(const QString &sysPath)
{
    static const QString devices = QStringLiteral("/sys/devices/");
    const int at = sysPath.indexOf(devices);
    if (at < 0)
        return {};
    return sysPath.mid(at + devices.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The components of the device that owns the sensor node: without "iio:deviceN", or
// without "[hwmon/]hwmonN". A node that no device owns ("virtual/hwmon/hwmonN") keeps
// its own components.
QStringList ownerComponents(const QString &sysPath)
{
    // platform/i2c-1/1-0048/hwmon/hwmon2 loses hwmon2, then hwmon, and ends at 1-0048.
    // virtual/hwmon/hwmon2 would shrink to virtual alone, so the size test returns all three
    // components instead.
    const QStringList all = deviceComponents(sysPath);
    QStringList parts = all;
    if (!parts.isEmpty())
        parts.removeLast();
    if (!parts.isEmpty() && parts.last() == QLatin1String("hwmon"))
        parts.removeLast();
    return parts.size() > 1 ? parts : all;
}

int busComponent(const QStringList &parts)
{
    static const QRegularExpression bus(QStringLiteral("^(i2c-\\d+|spi\\d+|w1_bus_master\\d+|usb\\d+)$"));
    // Walks from the sensor upwards so that the nearest bus wins: usb1/1-2/i2c-5/5-0040 gives
    // i2c-5, not usb1.
    for (int i = parts.size() - 1; i >= 0; --i) {
        if (bus.match(parts.at(i)).hasMatch())
            return i;
    }
    return -1;
}

} // namespace

QString SensorLayout::displayName() const
{
    return bus.isEmpty() ? name : QStringLiteral("%1 on %2").arg(name, bus);
}

QStringList SensorLayout::mappingLines() const
{
    // The texts must stay in the order of the Slot enum, because one index serves both this table
    // and readings.
    static const char *const slotNames[SLOT_COUNT] = {"Internal temperature", "Humidity", "External 1",
                                                      "External 2"};
    QStringList lines;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const ReadingSource &source = readings[static_cast<size_t>(slot)];
        const QString file = QFileInfo(source.inputPath.isEmpty() ? source.rawPath : source.inputPath).fileName();
        const QString what = source.isValid() ? QStringLiteral("%1 (%2)").arg(source.label, file)
                                              : QStringLiteral("not available");
        lines << QStringLiteral("%1: %2").arg(QLatin1String(slotNames[slot]), what);
    }
    return lines;
}

bool parseNumber(const QByteArray &text, double *value)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?\\d+(\\.\\d+)?$"));
    const QString trimmed = QString::fromLatin1(text).trimmed();
    if (!number.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    const double parsed = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

QString busOf(const QString &sysPath)
{
    const QStringList parts = ownerComponents(sysPath);
    const int at = busComponent(parts);
    return at < 0 ? QString() : parts.at(at);
}

// For /sys/devices/platform/i2c-1/1-0076/iio:device0 busOf gives i2c-1 and placeOf gives
// i2c-1/1-0076. The node's own name is left out because its number can change between boots. A
// path outside /sys/devices comes back unchanged.
QString placeOf(const QString &sysPath)
{
    const QStringList parts = ownerComponents(sysPath);
    if (parts.isEmpty())
        return sysPath;
    const int at = busComponent(parts);
    // From the bus on, the path names the same socket or address after every boot;
    // without a bus the owner and its parent do (a PCI function, a platform device).
    const int from = at >= 0 ? at : std::max(0, static_cast<int>(parts.size()) - 2);
    // Without a bus, pci0000:00/0000:00:18.3 is kept whole, and virtual/hwmon/hwmon2 is reduced to
    // hwmon/hwmon2.
    return parts.mid(from).join(QLatin1Char('/'));
}

// *layout is written only on success and must not be null then; why may be null.
bool readLayout(const QString &root, const QString &sysPath, Interface interface, SensorLayout *layout,
                QString *why)
{
    QDir dir(root + sysPath);
    if (!dir.exists()) {
        if (why)
            *why = QStringLiteral("%1: no such folder").arg(sysPath);
        return false;
    }
    std::vector<Found> found = interface == Interface::Iio ? findIio(dir) : findHwmon(dir);
    // Older hwmon drivers keep their attributes in the device's own folder.
    if (found.empty() && interface == Interface::Hwmon && dir.exists(QStringLiteral("device"))) {
        // Only the folder searched for readings changes; sysPath and the name file below still
        // refer to the node itself.
        dir.setPath(dir.filePath(QStringLiteral("device")));
        found = findHwmon(dir);
    }
    if (found.empty()) {
        if (why)
            *why = QStringLiteral("%1: no temperature or humidity reading").arg(sysPath);
        return false;
    }
    // This order decides the slots: temp_ambient sorts before temp_object, so the ambient value
    // becomes the internal temperature and the object value External 1. Stability keeps equal
    // entries in name order.
    std::stable_sort(found.begin(), found.end(), foundBefore);

    SensorLayout result;
    result.interface = interface;
    result.sysPath = sysPath;
    result.name = readText(QDir(root + sysPath).filePath(QStringLiteral("name")));
    if (result.name.isEmpty())
        result.name = QFileInfo(sysPath).fileName();
    result.bus = busOf(sysPath);
    result.place = placeOf(sysPath);
    const Slot temperatureSlots[] = {InternalTemperature, External1, External2};
    size_t temperatures = 0;
    for (const Found &reading : found) {
        if (reading.source.quantity == Quantity::Humidity) {
            // An untouched slot has no paths, so isValid tells whether it is still free; a second
            // humidity is dropped.
            if (!result.readings[Humidity].isValid())
                result.readings[Humidity] = reading.source;
        } else if (temperatures < std::size(temperatureSlots)) {
            // With temp1 to temp4 the first three fill the internal slot, External 1 and External
            // 2, and temp4 is dropped.
            result.readings[temperatureSlots[temperatures++]] = reading.source;
        }
    }
    *layout = result;
    return true;
}

Reading read(const ReadingSource &source)
{
    Reading reading;
    const QString &valuePath = source.inputPath.isEmpty() ? source.rawPath : source.inputPath;
    if (valuePath.isEmpty()) {
        // An unassigned slot answers like a missing file, without touching the disk.
        reading.error = ENOENT;
        reading.problem = QStringLiteral("no reading");
        return reading;
    }
    const QByteArray text = readSmallFile(valuePath, &reading.error);
    if (reading.error != 0) {
        reading.problem = QStringLiteral("%1: %2").arg(valuePath, QString::fromLocal8Bit(strerror(reading.error)));
        return reading;
    }
    double value = 0;
    if (!parseNumber(text, &value)) {
        // error stays 0 here, which tells bad text from a failed read. The quoted text is limited
        // to 32 characters to keep the trace line short.
        reading.problem = QStringLiteral("%1: not a number: \"%2\"")
                              .arg(valuePath, QString::fromLatin1(text.left(32)).trimmed());
        return reading;
    }
    if (source.inputPath.isEmpty()) {
        double scale = 1.0;
        double offset = 0.0;
        // An empty path means scale 1, but a scale file that exists and cannot be read fails the
        // whole reading; carrying on with 1 would give a plausible but wrong value.
        if (!source.scalePath.isEmpty() && !readNumberFile(source.scalePath, &scale)) {
            reading.problem = QStringLiteral("%1: unreadable scale").arg(source.scalePath);
            return reading;
        }
        if (!source.offsetPath.isEmpty() && !readNumberFile(source.offsetPath, &offset)) {
            reading.problem = QStringLiteral("%1: unreadable offset").arg(source.offsetPath);
            return reading;
        }
        // The offset is in raw units, so it is added before scaling: raw 2450, offset -100 and
        // scale 10 give 23500, which becomes 23.5 below.
        value = (value + offset) * scale;
    }
    reading.ok = true;
    reading.value = value / 1000.0;
    return reading;
}

} // namespace KernelSensors
