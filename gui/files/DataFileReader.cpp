/*
 * Reads a measurement data file or a configuration file from a device and decides whether it is
 * accepted. LineSource cuts the input into lines; each line up to the column title is split at the
 * delimiter and decoded into FileSettings by decodeAndSetApplicationData. At the title line a
 * configuration ends, while a data file has its settings checked for completeness first, because
 * SampleReader needs their interval and unit for the lines that follow. After the last sample,
 * checkMeasurementReadings compares the recorded time with the logging plan and shortens the plan
 * if logging ended early. The first failure ends the reading and leaves its message core in the
 * result.
 */
#include "files/DataFileReader.h"

#include "files/GuiSettings.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

using namespace DataFileFormat;

namespace {

// The channel as decoding errors name it, and as completeness errors name it.
QString channelWord(int channel)
{
    // Settings that belong to no channel carry channel 0 and get an empty word; their messages do
    // not use it.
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
    // An empty word has no first character to change.
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

// The sentence around "what" is translated, the inserted part is not.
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
    // The target is written only on success, so a refused value leaves the marker in FileSettings.
    // The text "nan" can convert successfully and is then stopped by the range test.
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !inRange(v, minimum, maximum))
        return false;
    *value = v;
    return true;
}

// A display range or window value: a temperature's limits hold in °C, whatever unit the
// file is written in (a block whose unit line is missing or comes later counts as °C).
bool readDisplayValue(const QString &text, int channel, int unit, double *value)
{
    // The limit is ±1000, in % for humidity and in °C for temperatures. In a °F file 1832 is
    // exactly 1000 °C and passes, 1833 is about 1000.56 °C and fails. The number is stored as
    // written, still in the file's unit.
    const double limit = 1000.0;
    if (channel == CHANNEL_HUMIDITY)
        return readNumber(text, -limit, limit, value);
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !temperatureWithin(v, unit, -limit, limit))
        return false;
    *value = v;
    return true;
}

bool readInteger(const QString &text, int minimum, int maximum, int *value)
{
    // A fraction such as "10.5" does not convert and is refused, not rounded.
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < minimum || v > maximum)
        return false;
    *value = v;
    return true;
}

bool readVocabulary(const QStringList &list, const QString &text, int *value)
{
    // The match is exact, including case and blanks: "yes" is refused where the list holds "Yes".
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
    // Turns the channel into the 0-based index of the arrays for external sensors. Built-in
    // channels get 0, but the kinds that use this index, names and thermistor parameters, occur in
    // the key table with external channels only.
    const int ext = ch >= CHANNEL_EXT_TEMPERATURE_1 ? ch - CHANNEL_EXT_TEMPERATURE_1 : 0;
    // The line was split with empty parts dropped, so a label with nothing behind the delimiter
    // arrives as a single part.
    const bool hasValue = parts.size() > 1;
    const QString value = hasValue ? parts.at(1) : QString();
    const QString word = channelWord(ch);
    const double temperatureOffsetLimit = 500.0;
    const double humidityOffsetLimit = 10.0;

    // An external sensor's name may be empty: its value part is then missing. A longer
    // name than the name box takes is cut here, once, so that the dialog, the displays
    // and the files all use the same name.
    if (key.kind == SettingKind::Name) {
        // The read mark is set even for an empty name; without it the completeness check could not
        // tell an empty name from a missing line.
        s.extName[ext] = value.left(kMaxExtNameLength);
        s.extNameRead[ext] = true;
        return true;
    }

    // Starts as false when there is no value, and the "ok &&" in each case then skips the
    // conversion. The message is prepared in either case but handed out only on failure.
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
        // A temperature offset is a difference, so it is checked against ±500 as written, without
        // converting it from the file's unit; humidity allows ±10.
        const double limit = ch == CHANNEL_HUMIDITY ? humidityOffsetLimit : temperatureOffsetLimit;
        ok = ok && readNumber(value, -limit, limit, &s.offset[ch]);
        error = unacceptable(word + QStringLiteral(" offset value"));
        break;
    }
    case SettingKind::DisplayMinimum:
        // Uses the unit decoded so far, which is why the unit line has to come before the display
        // lines.
        ok = ok && readDisplayValue(value, ch, s.temperatureUnit, &s.scaleMinimum[ch]);
        error = unacceptable(QStringLiteral("display ") + word + QStringLiteral(" minimum value"));
        break;
    case SettingKind::DisplayMaximum:
        ok = ok && readDisplayValue(value, ch, s.temperatureUnit, &s.scaleMaximum[ch]);
        error = unacceptable(QStringLiteral("display ") + word + QStringLiteral(" maximum value"));
        break;
    case SettingKind::LimitLow:
        ok = ok && readDisplayValue(value, ch, s.temperatureUnit, &s.limitLow[ch]);
        error = unacceptable(QStringLiteral("display ") + word + QStringLiteral(" low value"));
        break;
    case SettingKind::LimitHigh:
        ok = ok && readDisplayValue(value, ch, s.temperatureUnit, &s.limitHigh[ch]);
        error = unacceptable(QStringLiteral("display ") + word + QStringLiteral(" high value"));
        break;
    case SettingKind::ThermistorR0:
        // Goes through a local number because readNumber cannot write into the optional; the
        // optional stays empty if the value is refused.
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
        // 1 is refused: a plan by samples needs at least 2.
        ok = ok && readInteger(value, 2, 1000000, &s.numberOfSamples);
        error = unacceptable(QStringLiteral("number of samples value"));
        break;
    case SettingKind::DurationOfLogging:
        // readNumber includes its lower limit, so 0 has to be excluded separately.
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
    // Handled before the switch; the case only keeps the list of kinds complete.
    case SettingKind::Name:
        break;
    }
    if (!ok)
        *errorCore = error;
    return ok;
}

// The lines of a device, each without its line end ("\r\n" or "\n"), read in large
// pieces so that a line costs no allocation of its own. A line longer than any a data
// file holds (a huge or binary file picked by mistake) ends the reading: the buffer
// stays small and its size far from the limits of an int.
class LineSource
{
public:
    // 16 << 20 is 16777216 bytes, that is 16 MiB; the error message in read() derives its number
    // from this constant.
    static constexpr int kMaxLineBytes = 16 << 20;

    explicit LineSource(QIODevice &in) : m_in(in) {}

    // The next line, valid until the next call; false at the end of the device and at
    // a line longer than kMaxLineBytes (then tooLong() is true).
    bool next(const char **line, int *length)
    {
        for (;;) {
            // The line start is computed anew in each round because refill() moves the buffer's
            // content and may reallocate it.
            const char *begin = m_buffer.constData() + m_pos;
            const int available = m_buffer.size() - m_pos;
            // The part searched before the last refill holds no line feed.
            const char *newline = static_cast<const char *>(
                memchr(begin + m_searched, '\n', static_cast<size_t>(available - m_searched)));
            // Either a complete line is there, or the device has ended and the rest without a line
            // feed counts as the last line. A file ending in a line feed therefore gives no extra
            // empty line.
            if (newline || (m_atEnd && available > 0)) {
                int size = newline ? static_cast<int>(newline - begin) : available;
                // Steps over the line feed too, which the returned length leaves out.
                m_pos += newline ? size + 1 : size;
                m_searched = 0;
                // Only a carriage return directly before a line feed belongs to the line end; one
                // at the end of an unfinished last line stays in the line.
                if (newline && size > 0 && begin[size - 1] == '\r')
                    --size;
                *line = begin;
                *length = size;
                return true;
            }
            if (m_atEnd)
                return false;
            // Tested only when no line feed was found and more input is needed, so the buffer can
            // exceed the limit by one piece at most: 17 MiB.
            if (available > kMaxLineBytes) {
                m_tooLong = true;
                return false;
            }
            // Counted from the start of the line, not of the buffer, so it stays right when
            // refill() removes the bytes before the line. Without it a long line would be searched
            // from its start after each piece.
            m_searched = available;
            refill();
        }
    }

    // next() returns false both here and at the end of the input, so a caller has to ask this
    // after its loop.
    bool tooLong() const { return m_tooLong; }

private:
    void refill()
    {
        // Keep the unfinished line, then append the next piece behind it.
        m_buffer.remove(0, m_pos);
        // The unfinished line now starts at the front of the buffer; a pointer handed out by
        // next() before is no longer valid.
        m_pos = 0;
        const int kept = m_buffer.size();
        // Makes room for a full piece, reads straight into it and then cuts the buffer back to
        // what really arrived.
        m_buffer.resize(kept + kPieceBytes);
        const qint64 got = m_in.read(m_buffer.data() + kept, kPieceBytes);
        // read() returns -1 on an error; it is taken as 0 bytes so that the size does not drop
        // below the kept part, and ends the input like a regular end.
        m_buffer.resize(kept + static_cast<int>(qMax<qint64>(got, 0)));
        if (got <= 0)
            m_atEnd = true;
    }

    static constexpr int kPieceBytes = 1 << 20;
    QIODevice &m_in;
    QByteArray m_buffer;
    int m_pos = 0;
    int m_searched = 0;
    bool m_atEnd = false;
    bool m_tooLong = false;
};

// Compares characters directly, so the result does not depend on the locale and bytes above 0x7F,
// negative where char is signed, cause no trouble.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The field between begin and end without surrounding blanks and without a leading
// "+", which the number parsers below do not take.
void trimNumber(const char *&begin, const char *&end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    // "+5" becomes "5". A lone "+" and "+-5" keep their sign, so that from_chars refuses them
    // instead of "+-5" being read as -5.
    if (end - begin > 1 && *begin == '+' && begin[1] != '-' && begin[1] != '+')
        ++begin;
}

// The whole field as a number; blanks around it are ignored, "." is the decimal point.
template <typename T> bool parseNumber(const char *begin, const char *end, T *value)
{
    // The pointers are copies, so the caller's field keeps its full extent.
    trimNumber(begin, end);
    if (begin == end)
        return false;
    // Needs no terminating zero and ignores the locale. The end must be reached as well: "12abc"
    // stops after 12 and "10.5" read as an integer stops at the point, and both are refused. The
    // target may already have been written then, so use it only when the result is true.
    const std::from_chars_result r = std::from_chars(begin, end, *value);
    return r.ec == std::errc() && r.ptr == end;
}

// A view into LineSource's buffer without a terminating zero, valid until the next line is
// fetched.
struct Field {
    const char *begin = nullptr;
    const char *end = nullptr;
    bool contains(const char *text) const
    {
        return std::search(begin, end, text, text + strlen(text)) != end;
    }
};

// The parts of a sample line split at tabs, empty parts dropped.
int splitAtTabs(const char *line, int length, Field parts[], int maxParts)
{
    int count = 0;
    const char *p = line;
    const char *const end = line + length;
    // "<=" lets a line ending in a tab go through one last, empty part, which is then dropped.
    // Since empty parts are dropped, "5", tab, tab, "21.3" gives two parts, and later columns move
    // up by one.
    while (p <= end && count < maxParts) {
        const char *tab = static_cast<const char *>(memchr(p, '\t', static_cast<size_t>(end - p)));
        const char *partEnd = tab ? tab : end;
        if (partEnd > p)
            parts[count++] = {p, partEnd};
        if (!tab)
            break;
        p = tab + 1;
    }
    return count;
}

// Start of the messages about sample data, followed by the place or the reason.
const char *const kManipulated = "Manipulated measurement data detected.\n\n";

// Carries the time sequence from one sample line to the next; interval and unit have to be set
// from the checked settings before the first read().
struct SampleReader {
    int interval = 1;
    int unit = Celsius;
    QString extNames[2];
    qint64 previousTime = 0; // P
    qint64 lastGoodTime = 0; // G
    bool first = true;

    // One sample line into data; false with *errorCore set when it is not acceptable.
    bool read(const char *line, int length, LoggedData &data, QString *errorCore)
    {
        // Time, four values, remark; further parts are ignored.
        Field parts[6];
        // An empty line gives no parts and is refused below like a bad time.
        const int count = splitAtTabs(line, length, parts, 6);

        long long t = 0;
        bool ok = count > 0 && parseNumber(parts[0].begin, parts[0].end, &t);
        // A logging without averaging starts with a sample at 0; every other sample
        // follows the one before by the interval.
        const bool leadingZero = first && ok && t == 0;
        // previousTime starts at 0, so with an interval of 5 both 0, 5, 10 and 5, 10, 15 are
        // accepted, while a second 0 or a jump from 5 to 15 is not. This is also what finds
        // removed or inserted lines.
        if (!ok || (!leadingZero && t != previousTime + interval)) {
            *errorCore = QLatin1String(kManipulated) +
                         QStringLiteral("Location: Time value in line after %1 s").arg(lastGoodTime);
            return false;
        }
        first = false;
        // Set before the values are checked; a bad value is reported with its own time t instead.
        previousTime = lastGoodTime = t;

        double values[CHANNEL_TABLE_SIZE] = {};
        // Part 0 is the time, so the channel numbers 1 to 4 are also the part indexes. All values
        // are read into a local array first, so that a line refused halfway adds no point to some
        // of the series and leaves them unequal in length.
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
            if (!readValue(ch, ch < count ? &parts[ch] : nullptr, &values[ch])) {
                *errorCore = valueError(ch, t);
                return false;
            }
        }
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
            data.series[ch].append(QPointF(static_cast<double>(t), values[ch]));
        // Each accepted sample adds a remark, an empty one if need be, so that remarks and points
        // share their index.
        data.remarks.append(count > 5 ? QString::fromLatin1(parts[5].begin, static_cast<int>(parts[5].end - parts[5].begin))
                                      : QString());
        return true;
    }

    bool readValue(int channel, const Field *part, double *value) const
    {
        if (!part)
            return false;
        // Read to double precision: a value loads back exactly as it was logged, and
        // "-273.15" is the marker of a channel that was not measured.
        double v = 0.0;
        const bool humidity = channel == CHANNEL_HUMIDITY;
        // A temperature is checked in °C but stored in the file's unit: 77 in a °F file is tested
        // as 25 °C and kept as 77.
        if (parseNumber(part->begin, part->end, &v) &&
            (humidity ? inRange(v, 0.0, 100.0) : temperatureWithin(v, unit, ABSOLUTE_ZERO_CELSIUS, 999.0))) {
            *value = v;
            return true;
        }
        // Looked at only when the field is no acceptable number. Searching inside the field allows
        // for the padding the value columns carry.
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
            // The remaining channels are the two external ones, named as the caller of read()
            // passed them, not as the file names them.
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
    // Puts the frame around a message core. The functions below hand out bare cores, so apply this
    // once, when the message is shown.
    return tr("An Error occured during reading data from file.\n\n") + core + tr("\n\nData import aborted.\n");
}

bool decodeAndSetApplicationData(const QStringList &parts, FileSettings &s, const QDateTime &now, QString *errorCore)
{
    // An empty line, or one made of delimiters only, is skipped.
    if (parts.isEmpty())
        return true;
    const QString &key = parts.at(0);
    const QString value = parts.size() > 1 ? parts.at(1) : QString();

    // A label only has to occur somewhere in the first field, so text around it does no harm.
    // Lines matching no label, such as the title or the device name, pass without effect.
    if (key.contains(tr(DateLabel))) {
        // Dates before 2012 or after the current day are refused; today itself is allowed.
        const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (parts.size() < 2 || !date.isValid() || date.year() < 2012 || date > now.date()) {
            *errorCore = unacceptable(QStringLiteral("measurement date"));
            return false;
        }
        s.measurementDate = date;
    }
    if (key.contains(tr(TimeLabel))) {
        const QTime time = QTime::fromString(value, QStringLiteral("hh:mm:ss"));
        // The file holds whole seconds: the current second, whatever its milliseconds,
        // is not earlier than now.
        const QTime nowTime = now.time();
        const QTime currentSecond(nowTime.hour(), nowTime.minute(), nowTime.second());
        // The comparison with the clock applies only if the date read before is today, so it
        // depends on the date line coming first. With now at 12:00:05.300, a file of today with
        // 12:00:04 passes and one with 12:00:05 does not.
        if (parts.size() < 2 || !time.isValid() || (s.measurementDate == now.date() && !(time < currentSecond))) {
            *errorCore = unacceptable(QStringLiteral("measurement time"));
            return false;
        }
        s.measurementTime = time;
    }
    // The search goes on after a match, so each label is compared with the line; a failing value
    // ends it at once.
    for (const SettingKey &k : settingKeys()) {
        if (key.contains(tr(k.label)) && !decodeSetting(k, parts, s, errorCore))
            return false;
    }
    return true;
}

bool checkSettingsReadIn(const FileSettings &s, QString *errorCore)
{
    // Always returns false, so that a check can store its message and leave in one statement.
    auto fail = [errorCore](const QString &core) {
        *errorCore = core;
        return false;
    };
    // The markers were assigned, not computed, so even the double one can be compared for
    // equality.
    const int notInt = FileSettings::NotReadInt;
    const double notDouble = FileSettings::NotReadDouble;

    // A missing time is reported with the same message as a missing date. The checks run in a
    // fixed order and stop at the first gap, which decides the message the user sees. Thermistor
    // parameters are not asked for, since a file may lack them.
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
    // Points to the four value tables, each indexed by channel, so that the gaps of one channel
    // are reported together before those of the next.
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
    // Comparisons between two values come last, when both are known to have been read; a marker
    // would otherwise give a misleading result. Equal values are refused too.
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
    // Logging by hand has no planned end to compare with.
    if (s.loggingControl == LoggingControlManualIndex)
        return true;

    // The time of the last sample. The series all receive the same times, so the temperature
    // series can speak for the others.
    const qint64 x = static_cast<qint64>(data.series[CHANNEL_TEMPERATURE].last().x());
    const qint64 interval = s.measurementInterval;
    // Indexed by duration unit: s, m, h, d. 64 bits are needed, as 100000 days are 8640000000
    // seconds.
    static const qint64 unitSeconds[] = {1, 60, 3600, 86400};
    qint64 expectedEnd = 0;
    if (s.loggingControl == LoggingControlTimeIndex) {
        const int unit = qBound(0, s.durationUnit, 3);
        const qint64 seconds = static_cast<qint64>(s.durationOfLogging * static_cast<double>(unitSeconds[unit]));
        // The last sample falls on a multiple of the interval: 10 minutes at an interval of 7 s
        // end at 7 * (600 / 7) = 595, not at 600. The interval is at least 1 once decodeSetting
        // has accepted it, so the division is defined.
        expectedEnd = interval * (seconds / interval);
    } else {
        // A sample at time 0 is not counted: 100 samples at an interval of 5 s end at 500 s, with
        // or without it.
        expectedEnd = static_cast<qint64>(s.numberOfSamples) * interval;
    }

    if (x < expectedEnd) {
        // Logging was stopped early: the plan shrinks to what was recorded.
        if (s.loggingControl == LoggingControlTimeIndex) {
            int unit = 0;
            // Looks for the largest unit, from the planned one downwards, that the recorded time
            // fills at least once. Of a plan of 2 h, 5400 s recorded become 1.5 h, 1800 s become
            // 30 m and 45 s stay in seconds.
            for (int u = qBound(0, s.durationUnit, 3); u >= 1; --u) {
                if (x >= unitSeconds[u]) {
                    unit = u;
                    break;
                }
            }
            s.durationUnit = unit;
            s.durationOfLogging = static_cast<double>(x) / static_cast<double>(unitSeconds[unit]);
            // The flags may be null and are only ever set to true, so the caller has to start them
            // at false.
            if (durationShrunk)
                *durationShrunk = true;
        } else {
            // 250 s recorded at an interval of 5 s make 50 samples.
            s.numberOfSamples = static_cast<int>(x / interval);
            if (samplesShrunk)
                *samplesShrunk = true;
        }
        return true;
    }
    // More than planned cannot come from a regular logging; a last sample exactly at the planned
    // end is the normal case and falls through.
    if (x > expectedEnd) {
        *errorCore = QLatin1String(kManipulated) + QStringLiteral("To much measurement data found.");
        return false;
    }
    return true;
}

Result read(QIODevice &in, QChar delimiter, Mode mode, const QDateTime &now, const QString extNames[2])
{
    Result result;
    // Set first, so that each early return below reports a refusal; only the last lines turn it
    // into acceptance.
    result.status = Result::Rejected;
    // Settings and error are references into the result, so whatever the helpers write is already
    // in what is returned.
    FileSettings &s = result.settings;
    QString &error = result.errorCore;
    try {
        bool samplesPhase = false;
        SampleReader samples;
        samples.extNames[0] = extNames[0];
        samples.extNames[1] = extNames[1];
        LineSource lines(in);
        const char *line = nullptr;
        int length = 0;
        while (lines.next(&line, &length)) {
            // Once the title line was seen, lines bypass the key search and the conversion to
            // QString, and are split at tabs whatever the delimiter is.
            if (samplesPhase) {
                if (!samples.read(line, length, result.data, &error))
                    return result;
                continue;
            }
            const QStringList parts = QString::fromLatin1(line, length).split(delimiter, Qt::SkipEmptyParts);
            if (!decodeAndSetApplicationData(parts, s, now, &error))
                return result;
            // With ";" as delimiter the tab-separated title line stays a single part, so the title
            // is searched for inside the first part instead of being compared with it.
            if (!parts.isEmpty() && parts.at(0).contains(QLatin1String(TimeColumnTitle))) {
                // The sample lines of a data file carry no keys: a configuration ends here.
                if (mode == Mode::Configuration)
                    break;
                // Has to come before the first sample: the interval and unit copied below would
                // otherwise still be markers.
                if (!checkSettingsReadIn(s, &error))
                    return result;
                samplesPhase = true;
                samples.interval = s.measurementInterval;
                samples.unit = s.temperatureUnit;
            }
        }
        // The loop ends in the same way at the end of the input and at an overlong line; without
        // this test the lines read so far would be judged as a complete file.
        if (lines.tooLong()) {
            error = QStringLiteral("Unacceptable line detected: more than %1 MiB without a line end.")
                        .arg(LineSource::kMaxLineBytes >> 20);
            return result;
        }
        if (mode == Mode::Configuration) {
            // Checked here for a configuration, whether it ended at a title line or at the end of
            // the file. A data file without a title line has no samples and is refused by the
            // count in checkMeasurementReadings.
            if (!checkSettingsReadIn(s, &error))
                return result;
        } else if (!checkMeasurementReadings(result.data, s, &error, &result.durationShrunk,
                                             &result.samplesShrunk)) {
            return result;
        }
    } catch (const std::bad_alloc &) {
        // A large file can exhaust memory while buffer or series grow. The samples gathered so far
        // are dropped and no message core is left, so the caller has to go by the status.
        result.status = Result::OutOfMemory;
        result.errorCore.clear();
        result.data = LoggedData();
        return result;
    }
    result.status = Result::Accepted;
    return result;
}

} // namespace DataFileReader
