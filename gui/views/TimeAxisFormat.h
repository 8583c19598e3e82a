#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Index of the time axis scale box; selects the time-axis labels and the table's time
// column.
enum TimeScaleMode { TimeInSeconds = 0, TimeAsClock = 1, TimeAsTimestamp = 2 };

namespace TimeAxisFormat {

// The label format and its code for a mode and the upper bound of the time axis.
struct Choice {
    QString format;  // empty: the format stays as it is
    int code;
};
Choice choose(int mode, double upper, bool startedToday);

// Bottom axis title of a mode ("Time [s]", "Time [hh:mm:ss]", "Time [YYYY-MM-DD hh:mm:ss]");
// empty for an unknown mode.
QString axisTitle(int mode, bool startedToday);

// The label of the axis value v (seconds since the start). In timestamp mode the label
// is the local date and time base + v; otherwise it depends on v only, never on the
// time zone.
QString label(const QString &format, double v, bool timestampMode, const QDateTime &base);

// The time column of the value table: seconds, "%1d  %2" elapsed clock, or timestamp.
QString tableTime(int mode, double x, const QDateTime &start);

} // namespace TimeAxisFormat
