#pragma once

// The command line of velmora-logger, parsed and checked before anything else runs.
// Values outside their range are refused with a message, never clamped, so a typo
// cannot start a run that logs something other than what was asked.

#include "MetricsServer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace LoggerOptions {

// The program's exit codes (also in --help and the manual).
enum ExitCode {
    EXIT_FINISHED = 0,           // samples or duration reached, or ended by a signal
    EXIT_BAD_COMMAND_LINE = 1,   // bad option or value, or an unreadable configuration
    EXIT_NO_PROBE = 2,           // no probe found, or not the one asked for
    EXIT_OUTPUT_UNWRITABLE = 3,  // an output file cannot be written
};

enum class Action { Run, List, Help, Version, Invalid };

// Layouts of the live logging file.
enum class LogFormat { Text, Csv, Wxnow };

// Ranges of the values (the desktop program's boxes allow the same).
constexpr int INTERVAL_MIN = 1;
constexpr int INTERVAL_MAX = 10000;
constexpr int SAMPLES_MIN = 2;
constexpr int SAMPLES_MAX = 1000000;
constexpr qint64 DURATION_MIN = 1;
constexpr qint64 DURATION_MAX = 100000LL * 3600; // 100000 hours

struct Options {
    Action action = Action::Run;
    QString text;                        // Help/Version: what to print; Invalid: the problem
    QString probeSerial;                 // empty: the probe the desktop program would prefer
    QString configFile;
    std::optional<int> interval;         // seconds
    bool averaging = false;              // --average given
    std::optional<int> unit;             // 0 °C, 1 °F, 2 K
    std::optional<int> samples;          // logging control "samples"
    std::optional<qint64> duration;      // logging control "time", seconds
    QString logFile;
    LogFormat logFormat = LogFormat::Text;
    QString dataFile;
    std::optional<MetricsServer::ListenAddress> metrics;
    int verbosity = 0;                   // -1 with -q, 1 with -v

    // Without any output each sample goes to standard output.
    bool samplesToStandardOutput() const { return logFile.isEmpty() && dataFile.isEmpty() && !metrics; }
};

// The layout a logging file name stands for when --format is not given: "*.csv" the
// csv layout, a file named "wxnow.txt" the wxnow layout, anything else text.
LogFormat formatForName(const QString &path);

// Parses the arguments (the program name first).
Options parse(const QStringList &arguments);

// "velmora-logger <version>".
QString versionText();

} // namespace LoggerOptions
