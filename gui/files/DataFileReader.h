#pragma once

#include "files/DataFileFormat.h"
#include "measurement/LoggedData.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QIODevice;

// The strict reader of the measurement data file and of the configuration file. It
// decodes the settings block into FileSettings, checks that every setting is there and
// plausible, and in data mode reads the sample lines into a LoggedData of its own,
// which the caller takes over only when the whole file was accepted. A rejected file
// is reported by the error core of the first problem found.
namespace DataFileReader {

enum class Mode {
    Data,          // settings block, title line and sample lines
    Configuration, // settings block; a title line and what follows it are ignored
};

struct Result {
    enum Status { Accepted, Rejected, OutOfMemory };
    Status status = Rejected;
    // Core of the error message of a rejected file (see errorText).
    QString errorCore;
    FileSettings settings;
    // The samples (data mode): four series of equal length and one remark each.
    LoggedData data;
    // The file's logging was stopped early and the duration, or the number of
    // samples, in settings has been shrunk to what was recorded.
    bool durationShrunk = false;
    bool samplesShrunk = false;

    bool accepted() const { return status == Accepted; }
};

// The text of the error box for an error core.
QString errorText(const QString &core);

// Decodes one line of the settings block, split at the delimiter with empty parts
// dropped, into settings. now decides which dates and times lie in the future. False
// with *errorCore set when the line holds a key with an unacceptable value.
bool decodeAndSetApplicationData(const QStringList &parts, FileSettings &settings, const QDateTime &now,
                                 QString *errorCore);

// False with *errorCore set unless every setting was read and the ranges are ordered.
bool checkSettingsReadIn(const FileSettings &settings, QString *errorCore);

// False with *errorCore set unless the samples fit the file's logging control; a
// logging stopped early shrinks the duration or the number of samples in settings.
bool checkMeasurementReadings(const LoggedData &data, FileSettings &settings, QString *errorCore,
                              bool *durationShrunk = nullptr, bool *samplesShrunk = nullptr);

// Reads a whole file from in. delimiter splits the settings lines; sample lines are
// split at tabs. extNames are the names the external channels' errors use.
Result read(QIODevice &in, QChar delimiter, Mode mode, const QDateTime &now, const QString extNames[2]);

} // namespace DataFileReader
