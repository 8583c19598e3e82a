#include "views/TimeAxisFormat.h"

#include <QCoreApplication>
#include <QTime>

#include <cmath>

namespace {
const char *const kDateTimeFormat = "yyyy-MM-dd hh:mm:ss";
const int kSecondsPerDay = 86400;

// Clock text of s whole seconds after midnight; free of any time zone.
QString clockText(qint64 s, const QString &format)
{
    return QTime(0, 0).addSecs(static_cast<int>(s)).toString(format);
}
} // namespace

namespace TimeAxisFormat {

Choice choose(int mode, double u, bool startedToday)
{
    switch (mode) {
    case TimeInSeconds:
        return u < 10 ? Choice{QStringLiteral("sss"), 1} : Choice{QStringLiteral("ssssss"), 2};
    case TimeAsClock:
        if (u < 600)
            return {QStringLiteral("m:ss"), 12};
        if (u < 3600)
            return {QStringLiteral("mm:ss"), 13};
        if (u < 36000)
            return {QStringLiteral("h:mm:ss"), 14};
        return {QStringLiteral("hh:mm:ss"), 15};
    case TimeAsTimestamp:
        return startedToday ? Choice{QStringLiteral("hh:mm:ss"), 20}
                            : Choice{QString::fromLatin1(kDateTimeFormat), 21};
    default:
        return {QString(), 15};
    }
}

QString axisTitle(int mode, bool startedToday)
{
    switch (mode) {
    case TimeInSeconds:
        return QCoreApplication::translate("VelmoraGUI", "Time [s]");
    case TimeAsClock:
        return QCoreApplication::translate("VelmoraGUI", "Time [hh:mm:ss]");
    case TimeAsTimestamp:
        return startedToday ? QCoreApplication::translate("VelmoraGUI", "Time [hh:mm:ss]")
                            : QCoreApplication::translate("VelmoraGUI", "Time [YYYY-MM-DD hh:mm:ss]");
    default:
        return QString();
    }
}

QString label(const QString &format, double v, bool timestampMode, const QDateTime &base)
{
    const qint64 whole = static_cast<qint64>(std::trunc(v));
    if (timestampMode) {
        const QDateTime dt = base.addSecs(whole);
        const QString t = dt.time().toString(QStringLiteral("hh:mm:ss"));
        if (format == QLatin1String(kDateTimeFormat))
            return QStringLiteral("%1 %2").arg(dt.date().toString(QStringLiteral("yyyy-MM-dd")), t);
        return t;
    }
    if (format == QLatin1String("m:ss") || format == QLatin1String("mm:ss") || format == QLatin1String("h:mm:ss")
        || format == QLatin1String("hh:mm:ss") || format == QLatin1String("ss")) {
        if (v >= kSecondsPerDay) {
            const qint64 d = static_cast<qint64>(std::trunc(v / kSecondsPerDay));
            const qint64 rest = static_cast<qint64>(std::trunc(v - double(d) * kSecondsPerDay));
            return QStringLiteral("%1d %2").arg(d).arg(clockText(rest, format));
        }
        return clockText(whole, format);
    }
    if (format == QLatin1String("sss"))
        return QString::number(v, 'f', 1);
    return QString::number(v, 'f', 0);
}

QString tableTime(int mode, double x, const QDateTime &start)
{
    switch (mode) {
    case TimeInSeconds:
        return QString::number(x, 'f', 0);
    case TimeAsClock: {
        qint64 d = 0;
        if (x >= kSecondsPerDay) {
            d = static_cast<qint64>(x / kSecondsPerDay);
            x -= double(d) * kSecondsPerDay;
        }
        return QStringLiteral("%1d  %2").arg(d).arg(clockText(static_cast<qint64>(x), QStringLiteral("hh:mm:ss")));
    }
    case TimeAsTimestamp: {
        const QDateTime t = start.addSecs(static_cast<qint64>(x));
        return QStringLiteral("%1  %2").arg(t.date().toString(QStringLiteral("yyyy-MM-dd")),
                                            t.time().toString(QStringLiteral("hh:mm:ss")));
    }
    default:
        return QString();
    }
}

} // namespace TimeAxisFormat
