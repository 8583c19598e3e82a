/*
 * Holds the texts and layout rules shared by the measurement data file and the configuration file:
 * value words, setting labels, column widths and the title line. Value words and list indexes are
 * turned into each other by vocabularyIndex and vocabularyText, so the order of a list is part of
 * the meaning of a stored setting. A reader goes through settingKeys and fills a FileSettings
 * record whose fields start at their markers; once that record is checked, toBlock turns it into a
 * SettingsBlock. The lists and the key table are built at the first call and shared from then on.
 */
#include "files/DataFileFormat.h"

#include "channels/TemperatureUnits.h"
#include "files/LoggingFormat.h"

#include <QCoreApplication>
#include <QLatin1String>

#include <cmath>

namespace DataFileFormat {

QString tr(const char *text)
{
    // A text without a translation comes back unchanged, so labels passed through here still match
    // when no translation is loaded.
    return QCoreApplication::translate("VelmoraGUI", text);
}

namespace {
QStringList withDegree(std::initializer_list<const char *> texts)
{
    QStringList list;
    // "~" stands for the degree sign in the lists below: "~C" becomes "°C", while texts without it
    // pass unchanged.
    for (const char *t : texts)
        list << QString::fromLatin1(t).replace(QLatin1Char('~'), LoggingFormat::DegreeSign);
    return list;
}
} // namespace

const QStringList &temperatureUnitTexts()
{
    // The index is used directly as the unit number given to convertTemperature and compared with
    // Kelvin, so the order must stay that of the unit constants.
    static const QStringList list = withDegree({"~C", "~F", "K"});
    return list;
}

const QStringList &yesNoTexts()
{
    // toBlock tests for index 1, so "Yes" has to stay second.
    static const QStringList list = withDegree({"No", "Yes"});
    return list;
}

const QStringList &averagingTexts()
{
    // Index 1 is accepted when reading as well; toBlock takes "Yes" and "°C" alike as averaging
    // on.
    static const QStringList list = withDegree({"No", "Yes", "~C"});
    return list;
}

const QStringList &loggingControlTexts()
{
    // The order is that of the LoggingControl…Index constants in the header; change both together.
    static const QStringList list = withDegree({"manual", "time", "samples"});
    return list;
}

const QStringList &durationUnitTexts()
{
    // The reader's table of seconds per unit (1, 60, 3600, 86400) is indexed the same way, so a
    // new or moved unit must be changed there too.
    static const QStringList list = withDegree({"s", "m", "h", "d"});
    return list;
}

const QStringList &timeScaleTexts()
{
    static const QStringList list = withDegree({"seconds", "time", "timestamp"});
    return list;
}

int vocabularyIndex(const QStringList &list, const QString &text)
{
    return list.indexOf(text);
}

QString vocabularyText(const QStringList &list, int index)
{
    // The index may be the "not read" marker -1 or -100000; both give an empty text instead of an
    // access outside the list.
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

QChar delimiterForFileName(const QString &fileName)
{
    // The comparison ignores case: "RUN.TXT" gives a tab, "run.csv" and a name without an
    // extension give a semicolon.
    return fileName.toLower().endsWith(QLatin1String(".txt")) ? QLatin1Char('\t') : QLatin1Char(';');
}

QString generalNumber(double value)
{
    return LoggingFormat::generalNumber(value);
}

bool temperatureWithin(double value, int unit, double minimumCelsius, double maximumCelsius)
{
    // Value and limits are both rounded to whole hundredths before they are compared. With a
    // maximum of 1000 °C, 1000.004 °C becomes 100000 and passes, 1000.006 °C becomes 100001 and
    // fails. A NaN stays NaN through the rounding and fails both comparisons.
    const double hundredths = std::round(TemperatureUnits::convertTemperature(value, unit, Celsius) * 100.0);
    return hundredths >= std::round(minimumCelsius * 100.0) && hundredths <= std::round(maximumCelsius * 100.0);
}

const char *const TitleLine = "Korvane Temperature Sensor Probe HQX01 Data Export";
const char *const DateLabel = "Date (YYYY-MM-DD):";
const char *const TimeLabel = "Time (HH:MM:SS):";
const char *const DeviceNameLabel = "Device Name:";
const char *const SerialNumberLabel = "Serial Number:";
const char *const GuiRevisionLabel = "GUI Revision:";
const char *const DriverRevisionLabel = "Driver Revision:";
const char *const FirmwareRevisionLabel = "Firmware Revision:";
const char *const ApplicationSettingsLabel = "Application settings:";
const char *const TimeColumnTitle = "Time [s]";
// Six characters, the usual number width of columnWidth, so it fills the place of a number without
// further padding.
const char *const NoValueField = "  -.--";

const std::vector<SettingKey> &settingKeys()
{
    using K = SettingKind;
    // The unit line comes first because the reader judges the display ranges and limits that
    // follow by the unit read so far. Labels are searched for inside a line's first field, and
    // each line is tested against all of them, so no label may be contained in another; the word
    // "external 1" inside the label is what keeps the external channels apart from the built-in
    // one.
    static const std::vector<SettingKey> keys = {
        {"Temperature Unit:", K::TemperatureUnit, 0},
        {"Measurement Channel Temperature measured:", K::Measured, CHANNEL_TEMPERATURE},
        {"Measurement Channel Temperature displayed:", K::Displayed, CHANNEL_TEMPERATURE},
        {"Measurement Channel Temperature Offset:", K::Offset, CHANNEL_TEMPERATURE},
        {"Display Channel Temperature Minimum Value:", K::DisplayMinimum, CHANNEL_TEMPERATURE},
        {"Display Channel Temperature Maximum Value:", K::DisplayMaximum, CHANNEL_TEMPERATURE},
        {"Display Channel Temperature Low Value:", K::LimitLow, CHANNEL_TEMPERATURE},
        {"Display Channel Temperature High Value:", K::LimitHigh, CHANNEL_TEMPERATURE},
        {"Measurement Channel Humidity measured:", K::Measured, CHANNEL_HUMIDITY},
        {"Measurement Channel Humidity displayed:", K::Displayed, CHANNEL_HUMIDITY},
        {"Measurement Channel Humidity Offset:", K::Offset, CHANNEL_HUMIDITY},
        {"Display Channel Humidity Minimum Value:", K::DisplayMinimum, CHANNEL_HUMIDITY},
        {"Display Channel Humidity Maximum Value:", K::DisplayMaximum, CHANNEL_HUMIDITY},
        {"Display Channel Humidity Low Value:", K::LimitLow, CHANNEL_HUMIDITY},
        {"Display Channel Humidity High Value:", K::LimitHigh, CHANNEL_HUMIDITY},
        {"Measurement Channel Temperature external 1 measured:", K::Measured, CHANNEL_EXT_TEMPERATURE_1},
        {"Measurement Channel Temperature external 1 displayed:", K::Displayed, CHANNEL_EXT_TEMPERATURE_1},
        {"Measurement Channel Temperature external 1 name:", K::Name, CHANNEL_EXT_TEMPERATURE_1},
        {"Measurement Channel Temperature external 1 Offset:", K::Offset, CHANNEL_EXT_TEMPERATURE_1},
        {"Display Channel Temperature external 1 Minimum Value:", K::DisplayMinimum, CHANNEL_EXT_TEMPERATURE_1},
        {"Display Channel Temperature external 1 Maximum Value:", K::DisplayMaximum, CHANNEL_EXT_TEMPERATURE_1},
        {"Display Channel Temperature external 1 Low Value:", K::LimitLow, CHANNEL_EXT_TEMPERATURE_1},
        {"Display Channel Temperature external 1 High Value:", K::LimitHigh, CHANNEL_EXT_TEMPERATURE_1},
        {"Thermistor Parameter external 1 R0 Value:", K::ThermistorR0, CHANNEL_EXT_TEMPERATURE_1},
        {"Thermistor Parameter external 1 T0 Value:", K::ThermistorT0, CHANNEL_EXT_TEMPERATURE_1},
        {"Thermistor Parameter external 1 B Value:", K::ThermistorB, CHANNEL_EXT_TEMPERATURE_1},
        {"Measurement Channel Temperature external 2 measured:", K::Measured, CHANNEL_EXT_TEMPERATURE_2},
        {"Measurement Channel Temperature external 2 displayed:", K::Displayed, CHANNEL_EXT_TEMPERATURE_2},
        {"Measurement Channel Temperature external 2 name:", K::Name, CHANNEL_EXT_TEMPERATURE_2},
        {"Measurement Channel Temperature external 2 Offset:", K::Offset, CHANNEL_EXT_TEMPERATURE_2},
        {"Display Channel Temperature external 2 Minimum Value:", K::DisplayMinimum, CHANNEL_EXT_TEMPERATURE_2},
        {"Display Channel Temperature external 2 Maximum Value:", K::DisplayMaximum, CHANNEL_EXT_TEMPERATURE_2},
        {"Display Channel Temperature external 2 Low Value:", K::LimitLow, CHANNEL_EXT_TEMPERATURE_2},
        {"Display Channel Temperature external 2 High Value:", K::LimitHigh, CHANNEL_EXT_TEMPERATURE_2},
        {"Thermistor Parameter external 2 R0 Value:", K::ThermistorR0, CHANNEL_EXT_TEMPERATURE_2},
        {"Thermistor Parameter external 2 T0 Value:", K::ThermistorT0, CHANNEL_EXT_TEMPERATURE_2},
        {"Thermistor Parameter external 2 B Value:", K::ThermistorB, CHANNEL_EXT_TEMPERATURE_2},
        {"Measurement Interval [s]:", K::MeasurementInterval, 0},
        {"Averaging:", K::Averaging, 0},
        {"Logging Control:", K::LoggingControl, 0},
        {"Number of Samples:", K::NumberOfSamples, 0},
        {"Duration of Logging:", K::DurationOfLogging, 0},
        {"Duration Unit:", K::DurationUnit, 0},
        {"Time Axis Scale:", K::TimeAxisScale, 0},
    };
    return keys;
}

void FileSettings::clear()
{
    measurementDate = QDate();
    measurementTime = QTime();
    // The unit has its own marker, -1, which checkSettingsReadIn tests for; the other integers use
    // NotReadInt.
    temperatureUnit = -1;
    // Runs over the whole table, including entry 0, which belongs to no channel: the arrays have
    // no initializers, and the constructor relies on this function to give them defined values.
    // The markers lie far outside the ranges the reader accepts, so a value from a file cannot be
    // mistaken for one.
    for (int ch = 0; ch < CHANNEL_TABLE_SIZE; ++ch) {
        measured[ch] = NotReadInt;
        displayed[ch] = NotReadInt;
        offset[ch] = NotReadDouble;
        scaleMinimum[ch] = NotReadDouble;
        scaleMaximum[ch] = NotReadDouble;
        limitLow[ch] = NotReadDouble;
        limitHigh[ch] = NotReadDouble;
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        extName[i].clear();
        extNameRead[i] = false;
        // An empty optional is the marker here; toBlock fills it with a default.
        thermR0[i].reset();
        thermT0[i].reset();
        thermBeta[i].reset();
    }
    measurementInterval = NotReadInt;
    averaging = NotReadInt;
    loggingControl = NotReadInt;
    numberOfSamples = NotReadInt;
    durationOfLogging = NotReadDouble;
    durationUnit = NotReadInt;
    timeAxisScale = NotReadInt;
}

SettingsBlock FileSettings::toBlock() const
{
    SettingsBlock b;
    b.date = measurementDate;
    b.time = measurementTime;
    b.temperatureUnit = temperatureUnit;
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        ChannelSettings &c = b.channel[ch];
        // 1 is the index of "Yes"; "No" and an unread marker both become false.
        c.measured = measured[ch] == 1;
        c.displayed = displayed[ch] == 1;
        c.offset = offset[ch];
        c.displayMinimum = scaleMinimum[ch];
        c.displayMaximum = scaleMaximum[ch];
        c.limitLow = limitLow[ch];
        c.limitHigh = limitHigh[ch];
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        b.extName[i] = extName[i];
        // The new block already holds the default thermistor (10000, 25, 3988), so a parameter
        // missing from the file keeps that value while the others are taken over.
        b.thermistor[i].r0 = thermR0[i].value_or(b.thermistor[i].r0);
        b.thermistor[i].t0 = thermT0[i].value_or(b.thermistor[i].t0);
        b.thermistor[i].beta = thermBeta[i].value_or(b.thermistor[i].beta);
    }
    b.measurementInterval = measurementInterval;
    // Anything but index 0 counts as on, the unread marker included, which is one reason to call
    // this only after the completeness check.
    b.averaging = averaging != AveragingOffIndex;
    b.loggingControl = loggingControl;
    b.numberOfSamples = numberOfSamples;
    b.durationOfLogging = durationOfLogging;
    b.durationUnit = durationUnit;
    b.timeAxisScale = timeAxisScale;
    return b;
}

ColumnWidth columnWidth(int channel, const QString &extName1, const QString &extName2)
{
    ColumnWidth w;
    switch (channel) {
    case CHANNEL_TEMPERATURE:
        w.title = 16;
        break;
    case CHANNEL_HUMIDITY:
        w.title = 17;
        break;
    case CHANNEL_EXT_TEMPERATURE_1:
        // The 5 characters are what columnTitleLine puts behind the name: " [°C]" or " [°F]", and
        // for kelvin " [K]" with its extra blank.
        w.title = extName1.size() + 5;
        break;
    case CHANNEL_EXT_TEMPERATURE_2:
        w.title = extName2.size() + 5;
        break;
    default:
        // An unknown channel gets a width of 0 throughout.
        return w;
    }
    // An external channel with an empty name has a title of 5 characters, so the number width
    // shrinks to 5 and no padding is left.
    w.number = w.title < 6 ? w.title : 6;
    w.left = (w.title - w.number) / 2;
    // The right side takes the odd character: a title of 17 gives 5 left, 6 number, 6 right; a
    // title of 16 gives 5, 6, 5.
    w.right = w.title - w.number - w.left;
    return w;
}

QString columnTitleLine(int temperatureUnit, const QString &extName1, const QString &extName2)
{
    // The templates differ by unit: the kelvin one has a blank after the humidity
    // title and after each unit.
    const QString unit = vocabularyText(temperatureUnitTexts(), temperatureUnit);
    // Makes up for "K" being one character shorter than "°C", so an external title keeps the width
    // name length + 5 that columnWidth counts on.
    const QString afterUnit = temperatureUnit == Kelvin ? QStringLiteral(" ") : QString();
    const QLatin1Char tab('\t');
    // The reader recognizes this line by TimeColumnTitle, which is used untranslated on both
    // sides. An external name "Probe" gives "Probe [°C]" in Celsius and "Probe [K] " in kelvin.
    return QLatin1String(TimeColumnTitle) + tab + QLatin1String("  Temperature [") + unit + QLatin1String("]") +
           tab + QLatin1String("rel. Humidity [%]") + afterUnit + tab + extName1 + QLatin1String(" [") + unit +
           QLatin1Char(']') + afterUnit + tab + extName2 + QLatin1String(" [") + unit + QLatin1Char(']') +
           afterUnit + tab + QLatin1String("Remarks");
}

} // namespace DataFileFormat
