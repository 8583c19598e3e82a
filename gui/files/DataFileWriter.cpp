/*
 * Turns settings and logged samples into the bytes of a data or configuration file and saves files
 * by way of a temporary one. The settings block gets one line per entry of settingKeys(), its
 * value chosen by settingValue. Single lines, the in-memory sample section and the streamed data
 * file all go through appendSampleLine, so a sample reads the same in each. The column widths are
 * worked out beforehand and passed in, and no state is kept between calls.
 */
#include "files/DataFileWriter.h"

#include "files/LoggingFormat.h"

#include <QIODevice>
#include <QSaveFile>

#include <charconv>
#include <cmath>

using namespace DataFileFormat;

namespace {

// Sample lines are handed to the device in pieces of about this size.
constexpr int kChunkBytes = 1 << 20;

// key.channel indexes b.channel before the switch, so it must be a valid table index even for
// settings that belong to no channel. A kind without a case yields an empty value after its label.
QString settingValue(const SettingsBlock &b, const SettingKey &key)
{
    const ChannelSettings &c = b.channel[key.channel];
    // Index into the arrays that exist for external channels only: the first external channel
    // gives 0, the next 1. Other channels get 0, which keeps the index in range.
    const int ext = key.channel >= CHANNEL_EXT_TEMPERATURE_1 ? key.channel - CHANNEL_EXT_TEMPERATURE_1 : 0;
    switch (key.kind) {
    case SettingKind::TemperatureUnit:
        return vocabularyText(temperatureUnitTexts(), b.temperatureUnit);
    case SettingKind::Measured:
        return vocabularyText(yesNoTexts(), c.measured ? 1 : 0);
    case SettingKind::Displayed:
        return vocabularyText(yesNoTexts(), c.displayed ? 1 : 0);
    case SettingKind::Name:
        return b.extName[ext];
    case SettingKind::Offset:
        return generalNumber(c.offset);
    case SettingKind::DisplayMinimum:
        return generalNumber(c.displayMinimum);
    case SettingKind::DisplayMaximum:
        return generalNumber(c.displayMaximum);
    case SettingKind::LimitLow:
        return generalNumber(c.limitLow);
    case SettingKind::LimitHigh:
        return generalNumber(c.limitHigh);
    case SettingKind::ThermistorR0:
        return generalNumber(b.thermistor[ext].r0);
    case SettingKind::ThermistorT0:
        return generalNumber(b.thermistor[ext].t0);
    case SettingKind::ThermistorB:
        return generalNumber(b.thermistor[ext].beta);
    case SettingKind::MeasurementInterval:
        return QString::number(b.measurementInterval);
    case SettingKind::Averaging:
        return vocabularyText(averagingTexts(), b.averaging ? AveragingOnIndex : AveragingOffIndex);
    case SettingKind::LoggingControl:
        return vocabularyText(loggingControlTexts(), b.loggingControl);
    case SettingKind::NumberOfSamples:
        return QString::number(b.numberOfSamples);
    case SettingKind::DurationOfLogging:
        return generalNumber(b.durationOfLogging);
    case SettingKind::DurationUnit:
        return vocabularyText(durationUnitTexts(), b.durationUnit);
    case SettingKind::TimeAxisScale:
        return vocabularyText(timeScaleTexts(), b.timeAxisScale);
    }
    return QString();
}

// A zero or negative count adds nothing, so a number wider than its column is written whole and
// shifts the rest of the line.
void appendSpaces(QByteArray &out, int count)
{
    if (count > 0)
        out.append(count, ' ');
}

// The time of a point: its x truncated toward zero (a NaN counts as 0).
long long wholeSeconds(double x)
{
    // Far beyond any logging (10^6 samples of 10^4 s), and inside long long.
    const double limit = 1e15;
    // Only a NaN differs from itself. It has to go before the cast, because converting a NaN to an
    // integer is undefined.
    if (!(x == x))
        return 0;
    // Clamping first keeps infinities and huge values convertible; 12.9 becomes 12 and -0.5
    // becomes 0.
    return static_cast<long long>(std::trunc(qBound(-limit, x, limit)));
}

struct LineLayout {
    ColumnWidth width[CHANNEL_TABLE_SIZE];
};

LineLayout lineLayout(const DataFileWriter::SampleColumns &columns)
{
    LineLayout layout;
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        layout.width[ch] = columnWidth(ch, columns.extName[0], columns.extName[1]);
    return layout;
}

// number right-aligned in width characters.
void appendRightAligned(QByteArray &out, const char *number, int length, int width)
{
    appendSpaces(out, width - length);
    out.append(number, length);
}

// The time comes from the temperature series whichever channels were measured; past the end of
// that series it is 0. i must not be negative, since remarks are checked only against their upper
// end.
void appendSampleLine(QByteArray &out, const LoggedData &data, int i, const DataFileWriter::SampleColumns &columns,
                      const LineLayout &layout)
{
    // Plain C++ number formatting: independent of the locale, shortest correct digits.
    char buffer[400]; // the widest double in fixed notation with two decimals fits
    const std::to_chars_result time =
        std::to_chars(buffer, buffer + sizeof buffer, wholeSeconds(data.series[CHANNEL_TEMPERATURE].value(i).x()));
    appendRightAligned(out, buffer, static_cast<int>(time.ptr - buffer), 8);
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const ColumnWidth &w = layout.width[ch];
        // A series too short for i yields absolute zero, which is written as no value. The plain
        // default point would have y = 0 and could pass for a reading.
        const double y = data.series[ch].value(i, QPointF(0.0, ABSOLUTE_ZERO_CELSIUS)).y();
        out.append('\t');
        appendSpaces(out, w.left);
        // "Not greater than" also catches a NaN, which is no value either.
        if (isNotMeasuredMarker(y) || !(y > columns.lowerLimit[ch])) {
            out.append(NoValueField);
        } else {
            // With two decimals 23.456 becomes "23.46", and a width of 6 puts one space before it.
            // Should the conversion fail, length 0 leaves a blank field of full width, so the
            // columns stay aligned.
            const std::to_chars_result number =
                std::to_chars(buffer, buffer + sizeof buffer, y, std::chars_format::fixed, 2);
            appendRightAligned(out, buffer, number.ec == std::errc() ? static_cast<int>(number.ptr - buffer) : 0,
                               w.number);
        }
        appendSpaces(out, w.right);
    }
    // This tab is written even without a remark, so each line has the same number of separators.
    out.append('\t');
    const QString &remark = i < data.remarks.size() ? data.remarks.at(i) : QString();
    if (!remark.isEmpty())
        out.append(remark.toLatin1());
}

} // namespace

namespace DataFileWriter {

QByteArray settingsBlock(const SettingsBlock &b, QChar delimiter)
{
    QString text;
    auto line = [&](const char *label, const QString &value) {
        text += tr(label) + delimiter + value + QLatin1String("\r\n");
    };
    text += tr(TitleLine) + QLatin1String("\r\n\r\n");
    line(DateLabel, b.date.toString(QStringLiteral("yyyy-MM-dd")));
    line(TimeLabel, b.time.toString(QStringLiteral("hh:mm:ss")));
    line(DeviceNameLabel, b.deviceName);
    line(SerialNumberLabel, b.serialNumber);
    line(GuiRevisionLabel, b.guiRevision);
    line(DriverRevisionLabel, b.driverRevision);
    line(FirmwareRevisionLabel, b.firmwareRevision);
    text += QLatin1String("\r\n") + tr(ApplicationSettingsLabel) + QLatin1String("\r\n\r\n");
    // The order of settingKeys() is the order of the lines. A new setting needs an entry there and
    // a case in settingValue.
    for (const SettingKey &key : settingKeys())
        line(key.label, settingValue(b, key));
    text += QLatin1String("\r\n");
    return text.toLatin1();
}

int sampleLineCount(const LoggedData &data, const SampleColumns &columns)
{
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        if (columns.measured[ch])
            return data.series[ch].size();
    }
    return 0;
}

// Works out the column widths anew on each call, which suits single lines; loops over many samples
// should share one layout as sampleSection does.
QString sampleLine(const LoggedData &data, int i, const SampleColumns &columns)
{
    QByteArray bytes;
    appendSampleLine(bytes, data, i, columns, lineLayout(columns));
    return QString::fromLatin1(bytes);
}

QByteArray sampleSection(const LoggedData &data, const SampleColumns &columns)
{
    QByteArray out = columnTitleLine(columns.temperatureUnit, columns.extName[0], columns.extName[1]).toLatin1();
    out.append("\r\n");
    const LineLayout layout = lineLayout(columns);
    const int n = sampleLineCount(data, columns);
    for (int i = 0; i < n; ++i) {
        appendSampleLine(out, data, i, columns, layout);
        out.append("\r\n");
    }
    return out;
}

bool writeDataFile(QIODevice &out, const SettingsBlock &block, QChar delimiter, const LoggedData &data,
                   const SampleColumns &columns)
{
    QByteArray chunk = settingsBlock(block, delimiter);
    chunk.append(columnTitleLine(columns.temperatureUnit, columns.extName[0], columns.extName[1]).toLatin1());
    chunk.append("\r\n");
    // The extra room takes the line that crosses the threshold, normally without a reallocation.
    chunk.reserve(kChunkBytes + 4096);
    const LineLayout layout = lineLayout(columns);
    const int n = sampleLineCount(data, columns);
    for (int i = 0; i < n; ++i) {
        appendSampleLine(chunk, data, i, columns, layout);
        chunk.append("\r\n");
        // Tested after a complete line, so no sample line is split between two writes.
        if (chunk.size() >= kChunkBytes) {
            // A short count is a failure just like -1; the remainder is not retried.
            if (out.write(chunk) != chunk.size())
                return false;
            // Empties the chunk but keeps its reserved memory for the next round, which clear()
            // would release.
            chunk.resize(0);
        }
    }
    // Writes what is left below the threshold; for a short logging this is the only write,
    // settings block included.
    return out.write(chunk) == chunk.size();
}

// write gets the open device and must not close it, because QSaveFile is finished through commit()
// only. It is not called at all when opening fails.
bool saveAtomically(const QString &path, const std::function<bool(QIODevice &)> &write)
{
    QSaveFile file(path);
    // In a folder that takes no new file (no temporary file beside the target), a
    // writable file is written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!write(file)) {
        // After cancelWriting(), commit() discards the temporary file instead of renaming it over
        // path. Its result is known to be false and is not looked at.
        file.cancelWriting();
        file.commit();
        return false;
    }
    // Buffered data may reach the disk only here, so this can still fail after write reported
    // success.
    return file.commit();
}

} // namespace DataFileWriter
