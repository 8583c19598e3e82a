#include "files/DataFileReader.h"

#include <QCoreApplication>
#include <QIODevice>

#include <new>

using namespace DataFileFormat;

namespace {

const char *const kContext = "VelmoraGUI";

QString tr(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

// The channel as decoding errors name it, and as completeness errors name it.
QString channelWord(int channel)
{
    switch (channel) {
    case CHANNEL_TEMPERATURE:
        return QStringLiteral("temperature");
    case CHANNEL_HUMIDITY:
        return QStringLiteral("humidity");
    case CHANNEL_EXT_TEMPERATURE_1:
        return QStringLiteral("temperature external 1");
    case CHANNEL_EXT_TEMPERATURE_2:
        return QStringLiteral("temperature external 2");
    }
    return QString();
}

QString channelTitle(int channel)
{
    QString word = channelWord(channel);
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

QString unacceptable(const QString &what)
{
    return tr("Unacceptable %1 detected.").arg(what);
}

bool inRange(double value, double minimum, double maximum)
{
    // Written so that a NaN is out of every range.
    return value >= minimum && value <= maximum;
}

// Reads a number of the settings block: the whole value text, blanks around it ignored.
bool readNumber(const QString &text, double minimum, double maximum, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !inRange(v, minimum, maximum))
        return false;
    *value = v;
    return true;
}

bool readInteger(const QString &text, int minimum, int maximum, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < minimum || v > maximum)
        return false;
    *value = v;
    return true;
}

bool readVocabulary(const QStringList &list, const QString &text, int *value)
{
    const int index = vocabularyIndex(list, text);
    if (index < 0)
        return false;
    *value = index;
    return true;
}

// Decodes the value of one setting key; false with *errorCore set when unacceptable.
bool decodeSetting(const SettingKey &key, const QStringList &parts, FileSettings &s, QString *errorCore)
{
    const int ch = key.channel;
    const int ext = ch >= CHANNEL_EXT_TEMPERATURE_1 ? ch - CHANNEL_EXT_TEMPERATURE_1 : 0;
    const bool hasValue = parts.size() > 1;
    const QString value = hasValue ? parts.at(1) : QString();
    const QString word = channelWord(ch);
    const double temperatureOffsetLimit = 500.0;
    const double humidityOffsetLimit = 10.0;
    const double displayLimit = 1000.0;

    // An external sensor's name may be empty: its value part is then missing.
    if (key.kind == SettingKind::Name) {
        s.extName[ext] = value;
        s.extNameRead[ext] = true;
        return true;
    }

    bool ok = hasValue;
    QString error;
    double number = 0.0;
    switch (key.kind) {
    case SettingKind::TemperatureUnit:
        ok = ok && readVocabulary(temperatureUnitTexts(), value, &s.temperatureUnit);
        error = unacceptable(QStringLiteral("temperature unit"));
        break;
    case SettingKind::Measured:
        ok = ok && readVocabulary(yesNoTexts(), value, &s.measured[ch]);
        error = unacceptable(word + QStringLiteral(" measured value"));
        break;
    case SettingKind::Displayed:
        ok = ok && readVocabulary(yesNoTexts(), value, &s.displayed[ch]);
        error = unacceptable(word + QStringLiteral(" displayed value"));
        break;
    case SettingKind::Offset: {
        const double limit = ch == CHANNEL_HUMIDITY ? humidityOffsetLimit : temperatureOffsetLimit;
        ok = ok && readNumber(value, -limit, limit, &s.offset[ch]);
        error = unacceptable(word + QStringLiteral(" offset value"));
        break;
    }
    case SettingKind::DisplayMinimum:
        ok = ok && readNumber(value, -displayLimit, displayLimit, &s.scaleMinimum[ch]);
        error = unacceptable(QStringLiteral("display ") + word + QStringLiteral(" minimum value"));
        break;
    case SettingKind::DisplayMaximum:
        ok = ok && readNumber(value, -displayLimit, displayLimit, &s.scaleMaximum[ch]);
        error = unacceptable(QStringLiteral("display ") + word + QStringLiteral(" maximum value"));
        break;
    case SettingKind::LimitLow:
        ok = ok && readNumber(value, -displayLimit, displayLimit, &s.limitLow[ch]);
        error = unacceptable(QStringLiteral("display ") + word + QStringLiteral(" low value"));
        break;
    case SettingKind::LimitHigh:
        ok = ok && readNumber(value, -displayLimit, displayLimit, &s.limitHigh[ch]);
        error = unacceptable(QStringLiteral("display ") + word + QStringLiteral(" high value"));
        break;
    case SettingKind::ThermistorR0:
        ok = ok && readNumber(value, 50.0, 250000.0, &number);
        if (ok)
            s.thermR0[ext] = number;
        error = unacceptable(QStringLiteral("thermistor external %1 R0 value").arg(ext + 1));
        break;
    case SettingKind::ThermistorT0:
        ok = ok && readNumber(value, -50.0, 150.0, &number);
        if (ok)
            s.thermT0[ext] = number;
        error = unacceptable(QStringLiteral("thermistor external %1 T0 value").arg(ext + 1));
        break;
    case SettingKind::ThermistorB:
        ok = ok && readNumber(value, 1000.0, 10000.0, &number);
        if (ok)
            s.thermBeta[ext] = number;
        error = unacceptable(QStringLiteral("thermistor external %1 B value").arg(ext + 1));
        break;
    case SettingKind::MeasurementInterval:
        ok = ok && readInteger(value, 1, 10000, &s.measurementInterval);
        error = unacceptable(QStringLiteral("measurement interval"));
        break;
    case SettingKind::Averaging:
        ok = ok && readVocabulary(averagingTexts(), value, &s.averaging);
        error = unacceptable(QStringLiteral("averaging value"));
        break;
    case SettingKind::LoggingControl:
        ok = ok && readVocabulary(loggingControlTexts(), value, &s.loggingControl);
        error = unacceptable(QStringLiteral("logging control value"));
        break;
    case SettingKind::NumberOfSamples:
        ok = ok && readInteger(value, 2, 1000000, &s.numberOfSamples);
        error = unacceptable(QStringLiteral("number of samples value"));
        break;
    case SettingKind::DurationOfLogging:
        ok = ok && readNumber(value, 0.0, 100000.0, &number) && number > 0.0;
        if (ok)
            s.durationOfLogging = number;
        error = unacceptable(QStringLiteral("duration of logging value"));
        break;
    case SettingKind::DurationUnit:
        ok = ok && readVocabulary(durationUnitTexts(), value, &s.durationUnit);
        error = unacceptable(QStringLiteral("duration unit value"));
        break;
    case SettingKind::TimeAxisScale:
        ok = ok && readVocabulary(timeScaleTexts(), value, &s.timeAxisScale);
        error = unacceptable(QStringLiteral("time axis scale value"));
        break;
    case SettingKind::Name:
        break;
    }
    if (!ok)
        *errorCore = error;
    return ok;
}

// The line without its line end, "\r\n" or "\n".
QByteArray withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\n')) {
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return line;
}

// The parts of a sample line split at tabs, empty parts dropped.
int splitAtTabs(const QByteArray &line, QByteArray parts[], int maxParts)
{
    int count = 0;
    int start = 0;
    const int size = line.size();
    while (start <= size && count < maxParts) {
        int end = line.indexOf('\t', start);
        if (end < 0)
            end = size;
        if (end > start)
            parts[count++] = line.mid(start, end - start);
        start = end + 1;
    }
    return count;
}

const char *const kManipulated = "Manipulated measurement data detected.\n\n";

struct SampleReader {
    int interval = 1;
    QString extNames[2];
    qint64 previousTime = 0; // P
    qint64 lastGoodTime = 0; // G
    bool first = true;

    // One sample line into data; false with *errorCore set when it is not acceptable.
    bool read(const QByteArray &line, LoggedData &data, QString *errorCore)
    {
        // Time, four values, remark; further parts are ignored.
        QByteArray parts[6];
        const int count = splitAtTabs(line, parts, 6);

        bool ok = count > 0;
        const qint64 t = ok ? parts[0].toLongLong(&ok) : 0;
        // A logging without averaging starts with a sample at 0; every other sample
        // follows the one before by the interval.
        const bool leadingZero = first && t == 0;
        if (!ok || (!leadingZero && t != previousTime + interval)) {
            *errorCore = QLatin1String(kManipulated) +
                         QStringLiteral("Location: Time value in line after %1 s").arg(lastGoodTime);
            return false;
        }
        first = false;
        previousTime = lastGoodTime = t;

        double values[CHANNEL_TABLE_SIZE] = {};
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
            if (!readValue(ch, ch < count ? &parts[ch] : nullptr, &values[ch])) {
                *errorCore = valueError(ch, t);
                return false;
            }
        }
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
            data.series[ch].append(QPointF(static_cast<double>(t), values[ch]));
        data.remarks.append(count > 5 ? QString::fromLatin1(parts[5]) : QString());
        return true;
    }

    static bool readValue(int channel, const QByteArray *part, double *value)
    {
        if (!part)
            return false;
        bool ok = false;
        // Values are held to single precision.
        const float v = part->toFloat(&ok);
        const bool humidity = channel == CHANNEL_HUMIDITY;
        if (ok && inRange(v, humidity ? 0.0 : ABSOLUTE_ZERO_CELSIUS, humidity ? 100.0 : 999.0)) {
            *value = v;
            return true;
        }
        if (part->contains("-.--")) {
            *value = ABSOLUTE_ZERO_CELSIUS;
            return true;
        }
        return false;
    }

    QString valueError(int channel, qint64 t) const
    {
        const QString location = QLatin1String(kManipulated) + QStringLiteral("Location: ");
        switch (channel) {
        case CHANNEL_TEMPERATURE:
            return location + QStringLiteral("Temperature value in line %1 s").arg(t);
        case CHANNEL_HUMIDITY:
            return location + QStringLiteral("Relative Humidity value in line %1 s").arg(t);
        default:
            return location + QStringLiteral("%1 value in line %2 s")
                                  .arg(extNames[channel - CHANNEL_EXT_TEMPERATURE_1])
                                  .arg(t);
        }
    }
};

} // namespace

namespace DataFileReader {

QString errorText(const QString &core)
{
    return tr("An Error occured during reading data from file.\n\n") + core + tr("\n\nData import aborted.\n");
}

bool decodeAndSetApplicationData(const QStringList &parts, FileSettings &s, const QDateTime &now, QString *errorCore)
{
    if (parts.isEmpty())
        return true;
    const QString &key = parts.at(0);
    const QString value = parts.size() > 1 ? parts.at(1) : QString();

    if (key.contains(tr(DateLabel))) {
        const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (parts.size() < 2 || !date.isValid() || date.year() < 2012 || date > now.date()) {
            *errorCore = unacceptable(QStringLiteral("measurement date"));
            return false;
        }
        s.measurementDate = date;
    }
    if (key.contains(tr(TimeLabel))) {
        const QTime time = QTime::fromString(value, QStringLiteral("hh:mm:ss"));
        if (parts.size() < 2 || !time.isValid() || (s.measurementDate == now.date() && !(time < now.time()))) {
            *errorCore = unacceptable(QStringLiteral("measurement time"));
            return false;
        }
        s.measurementTime = time;
    }
    for (const SettingKey &k : settingKeys()) {
        if (key.contains(tr(k.label)) && !decodeSetting(k, parts, s, errorCore))
            return false;
    }
    return true;
}

bool checkSettingsReadIn(const FileSettings &s, QString *errorCore)
{
    auto fail = [errorCore](const QString &core) {
        *errorCore = core;
        return false;
    };
    const int notInt = FileSettings::NotReadInt;
    const double notDouble = FileSettings::NotReadDouble;

    if (!s.measurementDate.isValid() || !s.measurementTime.isValid())
        return fail(QStringLiteral("Date of measurement missed."));
    if (s.temperatureUnit == -1)
        return fail(QStringLiteral("Temperature unit could not be read."));
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        if (s.measured[ch] == notInt)
            return fail(QStringLiteral("%1 channel measurement selection could not be read.").arg(channelTitle(ch)));
    }
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        if (s.displayed[ch] == notInt)
            return fail(QStringLiteral("%1 channel display selection could not be read.").arg(channelTitle(ch)));
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        if (!s.extNameRead[i])
            return fail(QStringLiteral("Temperature external %1 channel name could not be read.").arg(i + 1));
    }
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        if (s.offset[ch] == notDouble)
            return fail(QStringLiteral("%1 offset value could not be read.").arg(channelTitle(ch)));
    }
    const struct {
        const double *values;
        const char *what;
    } ranges[] = {{s.scaleMinimum, "scale minimum"},
                  {s.scaleMaximum, "scale maximum"},
                  {s.limitLow, "limit low"},
                  {s.limitHigh, "limit high"}};
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        for (const auto &range : ranges) {
            if (range.values[ch] == notDouble)
                return fail(QStringLiteral("%1 %2 value could not be read.")
                                .arg(channelTitle(ch), QLatin1String(range.what)));
        }
    }
    if (s.measurementInterval == notInt)
        return fail(QStringLiteral("Measurement interval could not be read."));
    if (s.averaging == notInt)
        return fail(QStringLiteral("Averaging selection could not be read."));
    if (s.loggingControl == notInt)
        return fail(QStringLiteral("Logging control mode could not be read."));
    if (s.numberOfSamples == notInt)
        return fail(QStringLiteral("Number of samples could not be read."));
    if (s.durationOfLogging == notDouble)
        return fail(QStringLiteral("Duration of logging could not be read."));
    if (s.durationUnit == notInt)
        return fail(QStringLiteral("Duration unit could not be read."));
    if (s.timeAxisScale == notInt)
        return fail(QStringLiteral("Time scale mode could not be read."));
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        if (!(s.scaleMaximum[ch] > s.scaleMinimum[ch]))
            return fail(QStringLiteral("%1 scale maximum not greater than minimum.").arg(channelTitle(ch)));
    }
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        if (!(s.limitHigh[ch] > s.limitLow[ch]))
            return fail(QStringLiteral("%1 limit high not greater than limit low.").arg(channelTitle(ch)));
    }
    return true;
}

bool checkMeasurementReadings(const LoggedData &data, FileSettings &s, QString *errorCore, bool *durationShrunk,
                              bool *samplesShrunk)
{
    const int n = data.count();
    if (n < 1) {
        *errorCore = QLatin1String(kManipulated) + QStringLiteral("Insufficient number of measurement data read.");
        return false;
    }
    if (s.loggingControl == LoggingControlManualIndex)
        return true;

    const qint64 x = static_cast<qint64>(data.series[CHANNEL_TEMPERATURE].last().x());
    const qint64 interval = s.measurementInterval;
    static const qint64 unitSeconds[] = {1, 60, 3600, 86400};
    qint64 expectedEnd = 0;
    if (s.loggingControl == LoggingControlTimeIndex) {
        const int unit = qBound(0, s.durationUnit, 3);
        const qint64 seconds = static_cast<qint64>(s.durationOfLogging * static_cast<double>(unitSeconds[unit]));
        expectedEnd = interval * (seconds / interval);
    } else {
        expectedEnd = static_cast<qint64>(s.numberOfSamples) * interval;
    }

    if (x < expectedEnd) {
        // Logging was stopped early: the plan shrinks to what was recorded.
        if (s.loggingControl == LoggingControlTimeIndex) {
            int unit = 0;
            for (int u = qBound(0, s.durationUnit, 3); u >= 1; --u) {
                if (x >= unitSeconds[u]) {
                    unit = u;
                    break;
                }
            }
            s.durationUnit = unit;
            s.durationOfLogging = static_cast<double>(x) / static_cast<double>(unitSeconds[unit]);
            if (durationShrunk)
                *durationShrunk = true;
        } else {
            s.numberOfSamples = static_cast<int>(x / interval);
            if (samplesShrunk)
                *samplesShrunk = true;
        }
        return true;
    }
    if (x > expectedEnd) {
        *errorCore = QLatin1String(kManipulated) + QStringLiteral("To much measurement data found.");
        return false;
    }
    return true;
}

Result read(QIODevice &in, QChar delimiter, Mode mode, const QDateTime &now, const QString extNames[2])
{
    Result result;
    result.status = Result::Rejected;
    FileSettings &s = result.settings;
    QString &error = result.errorCore;
    try {
        bool samplesPhase = false;
        SampleReader samples;
        samples.extNames[0] = extNames[0];
        samples.extNames[1] = extNames[1];
        while (!in.atEnd()) {
            const QByteArray line = withoutLineEnd(in.readLine());
            if (samplesPhase) {
                if (!samples.read(line, result.data, &error))
                    return result;
                continue;
            }
            const QStringList parts = QString::fromLatin1(line).split(delimiter, Qt::SkipEmptyParts);
            if (!decodeAndSetApplicationData(parts, s, now, &error))
                return result;
            if (!parts.isEmpty() && parts.at(0).contains(QLatin1String(TimeColumnTitle))) {
                // The sample lines of a data file carry no keys: a configuration ends here.
                if (mode == Mode::Configuration)
                    break;
                if (!checkSettingsReadIn(s, &error))
                    return result;
                samplesPhase = true;
                samples.interval = s.measurementInterval;
            }
        }
        if (mode == Mode::Configuration) {
            if (!checkSettingsReadIn(s, &error))
                return result;
        } else if (!checkMeasurementReadings(result.data, s, &error, &result.durationShrunk,
                                             &result.samplesShrunk)) {
            return result;
        }
    } catch (const std::bad_alloc &) {
        result.status = Result::OutOfMemory;
        result.errorCore.clear();
        result.data = LoggedData();
        return result;
    }
    result.status = Result::Accepted;
    return result;
}

} // namespace DataFileReader
