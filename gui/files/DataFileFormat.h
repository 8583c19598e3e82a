#pragma once

#include "channels/ChannelDefaults.h"
#include "measurement/ChannelTypes.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <vector>

// The measurement data file and the configuration file share one identity and settings
// block; the data file adds a column title line and one fixed-width line per sample.
// This header holds what writer and reader agree on: the vocabularies, the keys of
// the 44 setting lines, the number formats, the column widths and the records the
// block is written from and decoded into. Texts are QStrings here; the files hold
// them as Latin-1 bytes (the degree sign is the single byte 0xB0).
namespace DataFileFormat {

// A message text translated in the window's context, where the messages of both files
// are kept.
QString tr(const char *text);

// Value vocabularies (index → text).
const QStringList &temperatureUnitTexts(); // "°C", "°F", "K"
const QStringList &yesNoTexts();           // "No", "Yes"
// Indexed by the check state of the averaging box (unchecked 0, checked 2), so that
// averaging on is written "°C".
const QStringList &averagingTexts();      // "No", "Yes", "°C"
const QStringList &loggingControlTexts(); // "manual", "time", "samples"
const QStringList &durationUnitTexts();   // "s", "m", "h", "d"
const QStringList &timeScaleTexts();      // "seconds", "time", "timestamp"
// Index of text in list (exact equality), or -1.
int vocabularyIndex(const QStringList &list, const QString &text);
// Entry index of list, or empty for an index outside it.
QString vocabularyText(const QStringList &list, int index);

constexpr int AveragingOffIndex = 0;
constexpr int AveragingOnIndex = 2;
constexpr int LoggingControlManualIndex = 0;
constexpr int LoggingControlTimeIndex = 1;
constexpr int LoggingControlSamplesIndex = 2;

// "\t" when the lower-cased file name ends with ".txt", otherwise ";". Used for the
// settings block only; title and sample lines always use tabs.
QChar delimiterForFileName(const QString &fileName);

// At most 6 significant digits, "." as decimal point, exponent outside 1e-4 … 1e6
// with sign and two digits: 25, 0.5, 3988, -273.15, 1e+06.
QString generalNumber(double value);

// Whether a temperature written in unit lies within [minimumCelsius, maximumCelsius]
// °C. The limits of a file are the program's limits in °C, whatever unit the file was
// written in; the comparison is made at the hundredth of a degree, the resolution of
// the values, so that a limit converted into °F or K and written with two decimals is
// still within itself. A NaN is out of every range.
bool temperatureWithin(double value, int unit, double minimumCelsius, double maximumCelsius);

// What a setting line holds.
enum class SettingKind {
    TemperatureUnit,
    Measured,
    Displayed,
    Name,
    Offset,
    DisplayMinimum,
    DisplayMaximum,
    LimitLow,
    LimitHigh,
    ThermistorR0,
    ThermistorT0,
    ThermistorB,
    MeasurementInterval,
    Averaging,
    LoggingControl,
    NumberOfSamples,
    DurationOfLogging,
    DurationUnit,
    TimeAxisScale,
};

// One of the 44 setting lines: its label and, for channel settings, the channel.
struct SettingKey {
    const char *label;
    SettingKind kind;
    int channel; // 1 … 4 for channel settings, 0 otherwise
};
// The 44 setting lines in the order they are written.
const std::vector<SettingKey> &settingKeys();

// Labels of the identity part of the block.
extern const char *const TitleLine;
extern const char *const DateLabel;
extern const char *const TimeLabel;
extern const char *const DeviceNameLabel;
extern const char *const SerialNumberLabel;
extern const char *const GuiRevisionLabel;
extern const char *const DriverRevisionLabel;
extern const char *const FirmwareRevisionLabel;
extern const char *const ApplicationSettingsLabel;
// The first field of the column title line contains it; the sample lines follow.
extern const char *const TimeColumnTitle;

// One channel's settings as the block holds them (display unit; humidity %).
struct ChannelSettings {
    bool measured = false;
    bool displayed = false;
    double offset = 0.0;
    double displayMinimum = 0.0;
    double displayMaximum = 0.0;
    double limitLow = 0.0;
    double limitHigh = 0.0;
};

struct ThermistorSettings {
    double r0 = 10000.0;
    double t0 = 25.0;
    double beta = 3988.0;
};

// Everything the identity and settings block says.
struct SettingsBlock {
    QDate date;
    QTime time;
    QString deviceName;
    QString serialNumber;
    QString guiRevision;
    QString driverRevision;
    QString firmwareRevision;

    int temperatureUnit = Celsius;
    ChannelSettings channel[CHANNEL_TABLE_SIZE]; // index 1 … 4
    QString extName[EXTERNAL_CHANNEL_COUNT] = {ChannelDefaults::extName(0), ChannelDefaults::extName(1)};
    ThermistorSettings thermistor[EXTERNAL_CHANNEL_COUNT];
    int measurementInterval = 1;
    bool averaging = false;
    int loggingControl = 0;
    int numberOfSamples = 100;
    double durationOfLogging = 10.0;
    int durationUnit = 0;
    int timeAxisScale = 0;
};

// Settings decoded from a file. Every field starts at its "not read" marker
// (clearFileSettings); a field counts as read when it differs from it. Names and the
// thermistor parameters carry their own read marks, since an empty name is a name
// and a file need not carry thermistor lines.
struct FileSettings {
    static constexpr int NotReadInt = -100000;
    static constexpr double NotReadDouble = -100000.0;

    QDate measurementDate;
    QTime measurementTime;
    int temperatureUnit = -1;
    int measured[CHANNEL_TABLE_SIZE];
    int displayed[CHANNEL_TABLE_SIZE];
    QString extName[EXTERNAL_CHANNEL_COUNT];
    bool extNameRead[EXTERNAL_CHANNEL_COUNT];
    double offset[CHANNEL_TABLE_SIZE];
    double scaleMinimum[CHANNEL_TABLE_SIZE];
    double scaleMaximum[CHANNEL_TABLE_SIZE];
    double limitLow[CHANNEL_TABLE_SIZE];
    double limitHigh[CHANNEL_TABLE_SIZE];
    std::optional<double> thermR0[EXTERNAL_CHANNEL_COUNT];
    std::optional<double> thermT0[EXTERNAL_CHANNEL_COUNT];
    std::optional<double> thermBeta[EXTERNAL_CHANNEL_COUNT];
    int measurementInterval;
    int averaging;
    int loggingControl;
    int numberOfSamples;
    double durationOfLogging;
    int durationUnit;
    int timeAxisScale;

    FileSettings() { clear(); }
    // Every field back to its marker.
    void clear();
    // The decoded settings as a block (identity texts empty; thermistor parameters not
    // read keep the block's defaults). Meaningful once every check has passed.
    SettingsBlock toBlock() const;
};

// Width of one value column of the sample lines: title width T, number width W and
// the padding left and right of the number (L + W + R = T).
struct ColumnWidth {
    int title = 0;
    int number = 0;
    int left = 0;
    int right = 0;
};
// T = 16 for temperature, 17 for humidity, name length + 5 for the externals;
// W = 6, or T when T is below 6; L = (T − W) / 2, R = T − W − L.
ColumnWidth columnWidth(int channel, const QString &extName1, const QString &extName2);

// The column title line without its line end, for the unit's template.
QString columnTitleLine(int temperatureUnit, const QString &extName1, const QString &extName2);

// Marker of a value that is not greater than the channel's lower valid limit (the
// unmeasured marker -273.15 always is one), padded like a number.
extern const char *const NoValueField;

} // namespace DataFileFormat

// The main window keeps the record of the last file read under this name.
using DataFileFormat::FileSettings;
