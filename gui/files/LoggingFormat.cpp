#include "files/LoggingFormat.h"

#include <QLatin1String>

#include <climits>
#include <cmath>

namespace {

// Whole part of value (toward zero), kept inside the range of int.
int truncatedToInt(double value)
{
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    if (whole <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (whole >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(whole);
}

// "MMM dd yyyy" with the month name from the locale and ASCII digits.
QString dateText(const QDate &date, const QLocale &monthNames)
{
    return monthNames.monthName(date.month(), QLocale::ShortFormat) +
           QString::asprintf(" %02d %04d", date.day(), date.year());
}

QString timeText(const QTime &time, bool withSeconds)
{
    return withSeconds ? QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second())
                       : QString::asprintf("%02d:%02d", time.hour(), time.minute());
}

QString externalField(bool measured, double value)
{
    return measured ? LoggingFormat::fixed2(value) : QStringLiteral("--");
}

QString externalBlock(int number, const LoggingExternalChannel &channel)
{
    QString block = QStringLiteral("Exernal Temperature Channel %1: ").arg(number) + channel.name + QLatin1Char('\n');
    block += QLatin1String("\tMin ") + LoggingFormat::DegreeSign + QLatin1String("C: ") +
             LoggingFormat::generalNumber(channel.minimumCelsius) + QLatin1Char('\n');
    block += QLatin1String("\tMax ") + LoggingFormat::DegreeSign + QLatin1String("C: ") +
             LoggingFormat::generalNumber(channel.maximumCelsius) + QLatin1Char('\n');
    block += QLatin1String("\tR0: ") + LoggingFormat::generalNumber(channel.r0) + QLatin1Char('\n');
    block += QLatin1String("\tT0: ") + LoggingFormat::generalNumber(channel.t0) + QLatin1Char('\n');
    block += QLatin1String("\tBeta: ") + LoggingFormat::generalNumber(channel.beta) + QLatin1Char('\n');
    return block;
}

} // namespace

namespace LoggingFormat {

LoggingLayout layoutForFilter(const QString &filter)
{
    if (filter.contains(QLatin1String("wxnow")))
        return LoggingLayout::Wxnow;
    if (filter.contains(QLatin1String("(*.txt)")))
        return LoggingLayout::Text;
    if (filter.contains(QLatin1String("(*.csv)")))
        return LoggingLayout::Semicolon;
    return LoggingLayout::None;
}

QString generalNumber(double value)
{
    return QString::number(value, 'g', 6);
}

QString fixed2(double value)
{
    return QString::number(value, 'f', 2);
}

QString unitText(int unit)
{
    switch (unit) {
    case 0:
        return DegreeSign + QLatin1String("C");
    case 1:
        return DegreeSign + QLatin1String("F");
    case 2:
        return QStringLiteral("K");
    default:
        return QString();
    }
}

QByteArray header(LoggingLayout layout, const LoggingHeaderInfo &info)
{
    if (layout != LoggingLayout::Text && layout != LoggingLayout::Semicolon)
        return QByteArray();
    const QString sep = layout == LoggingLayout::Text ? QStringLiteral("\t") : QStringLiteral(";");
    const QString unit = unitText(info.temperatureUnit);

    QString text = QStringLiteral("Korvane Environment Measurement\n");
    text += QLatin1String("Device:") + info.deviceName + QLatin1Char('\n');
    text += QLatin1String("S/N:") + info.serialNumber + QLatin1Char('\n');
    text += QLatin1String("Measurement Interval:") + QString::number(info.measurementInterval) + QLatin1Char('\n');
    text += QLatin1String("Averaging:") + QLatin1String(info.averaging ? "ON" : "OFF") + QLatin1Char('\n');
    for (int k = 0; k < 2; ++k) {
        if (info.external[k].displayed)
            text += externalBlock(k + 1, info.external[k]);
    }
    text += QLatin1String("Time [s]") + sep + QLatin1String("Date") + sep + QLatin1String("Time") + sep +
            QLatin1String("Temperature[") + unit + QLatin1Char(']') + sep + QLatin1String("Humidity[%]") + sep +
            info.external[0].name + QLatin1Char('[') + unit + QLatin1Char(']') + sep + info.external[1].name +
            QLatin1Char('[') + unit + QLatin1String("]\n");
    return toFileBytes(text);
}

QByteArray record(LoggingLayout layout, const LoggingSample &sample, const QDateTime &now,
                  const QLocale &monthNames)
{
    const QString date = dateText(now.date(), monthNames);
    const QString ext1 = externalField(sample.external1Measured && !sample.probeAway, sample.external1);
    const QString ext2 = externalField(sample.external2Measured && !sample.probeAway, sample.external2);
    const auto away = [&](const QString &field) { return sample.probeAway ? QStringLiteral("--") : field; };
    QString text;
    switch (layout) {
    case LoggingLayout::Text:
        text = QString::number(sample.sampleTime) + QLatin1Char('\t') + date + QLatin1Char('\t') +
               timeText(now.time(), true) + QLatin1Char('\t') + away(fixed2(sample.temperature)) +
               QLatin1Char('\t') + away(fixed2(sample.humidity)) + QLatin1Char('\t') + ext1 + QLatin1Char('\t') +
               ext2 + QLatin1Char('\n');
        break;
    case LoggingLayout::Semicolon:
        text = QString::number(sample.sampleTime) + QLatin1Char(';') + date + QLatin1Char(';') +
               timeText(now.time(), true) + QLatin1Char(';') + away(generalNumber(sample.temperature)) +
               QLatin1Char(';') + away(generalNumber(sample.humidity)) + QLatin1Char(';') + ext1 +
               QLatin1Char(';') + ext2 + QLatin1Char('\n');
        break;
    case LoggingLayout::Wxnow:
        // Wind, gust, rain and pressure fields are not measured and stay zero.
        text = date + QLatin1Char(' ') + timeText(now.time(), false) + QLatin1Char('\n') +
               (sample.probeAway ? QStringLiteral("000/000g000t...r000p000P000h..b%1\n").arg(0, 5, 10, QLatin1Char('0'))
                                 : QString::asprintf("000/000g000t%03dr000p000P000h%02db%05d\n",
                                                     truncatedToInt(sample.temperature),
                                                     truncatedToInt(sample.humidity), 0));
        break;
    case LoggingLayout::None:
        break;
    }
    return toFileBytes(text);
}

QByteArray toFileBytes(const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return lines.toLatin1();
}

} // namespace LoggingFormat
