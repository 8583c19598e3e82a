#pragma once

#include "files/DataFileFormat.h"
#include "measurement/LoggedData.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// The bytes of the measurement data file and of the configuration file: Latin-1,
// every line ending in "\r\n".
namespace DataFileWriter {

// The identity and settings block with its labels, the delimiter between label and
// value ("\t" or ";").
QByteArray settingsBlock(const DataFileFormat::SettingsBlock &block, QChar delimiter);

// What the column title and the sample lines are made from besides the samples.
struct SampleColumns {
    int temperatureUnit = Celsius;
    QString extName[EXTERNAL_CHANNEL_COUNT] = {QStringLiteral("TH1"), QStringLiteral("TH2")};
    // A value not greater than its channel's lower limit (display unit; humidity %) is
    // written as "  -.--", and so is the unmeasured marker -273.15 in every unit.
    double lowerLimit[CHANNEL_TABLE_SIZE] = {0.0, ABSOLUTE_ZERO_CELSIUS, 0.0, ABSOLUTE_ZERO_CELSIUS,
                                             ABSOLUTE_ZERO_CELSIUS};
    // Channels measured when the data were logged; the sample count is the length of
    // the first such channel's series, none gives no sample lines.
    bool measured[CHANNEL_TABLE_SIZE] = {false, true, true, false, false};
};

// Number of sample lines written for data: the length of the series of the first
// measured channel, or 0.
int sampleLineCount(const LoggedData &data, const SampleColumns &columns);

// One sample line (without its line end) for point i of data.
QString sampleLine(const LoggedData &data, int i, const SampleColumns &columns);

// The column title line and the sample lines, "\r\n" after each.
QByteArray sampleSection(const LoggedData &data, const SampleColumns &columns);

// Writes the whole data file (block, title line, sample lines) to out; false when a
// write failed.
bool writeDataFile(QIODevice &out, const DataFileFormat::SettingsBlock &block, QChar delimiter,
                   const LoggedData &data, const SampleColumns &columns);

// Writes a file through write into a temporary file beside path and puts it in place
// of path only when every byte was written; on any failure the file at path is left
// as it was. In a folder that takes no new file, an existing writable file at path is
// written in place instead (a failure then may leave it incomplete). Answers whether
// path now holds the new content.
bool saveAtomically(const QString &path, const std::function<bool(QIODevice &)> &write);

} // namespace DataFileWriter
