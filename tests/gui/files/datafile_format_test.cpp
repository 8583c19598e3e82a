// The measurement data file byte for byte: number format, vocabularies, delimiter,
// settings block, title and sample lines with their column widths, atomic saving.
#include "datafile_fixture.h"

#include "files/DataFileFormat.h"
#include "files/DataFileWriter.h"

#include "channels/TemperatureUnits.h"

#include <QDir>
#include <QLocale>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace datafile_fixture;
using namespace DataFileFormat;

namespace {

// Pins down the exported measurement file to the byte, from single numbers and column widths up to
// a complete file, and then how it is saved. The format tests feed small blocks and samples from
// datafile_fixture to the writer and compare the result with literal text, in which the degree
// sign is the single Latin-1 byte B0. The saving tests work on one file in a temporary folder and
// check its content after success, after failure and under restricted permissions. For the latter,
// two scope objects change process or folder state and restore it when they are destroyed.
QByteArray lines(std::initializer_list<const char *> list)
{
    QByteArray out;
    for (const char *line : list)
        out.append(line).append("\r\n");
    return out;
}

TEST(DataFileNumbers, GeneralFormatHasSixSignificantDigitsAndAPointWhateverTheLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept here to be restored at
    // the end. The checks are EXPECT, not ASSERT, so a mismatch cannot skip that restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The exponent form starts where six digits no longer hold the integer part: 999999 stays
    // plain, 1e6 becomes 1e+06, and 1234567 is rounded to 1.23457e+06. On the small side 0.0001 is
    // still plain and 0.00001 is not.
    const struct {
        double value;
        const char *text;
    } cases[] = {{25.0, "25"},      {0.5, "0.5"},         {3988.0, "3988"},   {-273.15, "-273.15"},
                 {1e6, "1e+06"},    {1234567.0, "1.23457e+06"}, {999999.0, "999999"}, {0.0001, "0.0001"},
                 {0.00001, "1e-05"}, {4700.5, "4700.5"},  {-0.25, "-0.25"},   {100000.0, "100000"}};
    for (const auto &c : cases)
        EXPECT_EQ(generalNumber(c.value), QLatin1String(c.text)) << c.value;
    QLocale::setDefault(saved);
}

// Temperature limits hold in °C in every unit, at the hundredth of a degree.
TEST(DataFileLimits, TemperaturesAreComparedInCelsiusAtTheHundredth)
{
    // The edges are the °C limits converted: 1830.2 °F is exactly 999 °C, while 1830.21 °F is
    // about 999.006 °C, which rounds to 999.01 and is out. 1000 °F passes because the bare number
    // is not what gets compared with 999. NaN and infinity are never within.
    const struct {
        int unit;
        double value;
        bool within; // [-273.15, 999] °C
    } cases[] = {
        {Celsius, -273.15, true},     {Celsius, -273.16, false},    {Celsius, 999.0, true},
        {Celsius, 999.01, false},     {Celsius, 21.5, true},        {Fahrenheit, -459.67, true},
        {Fahrenheit, -459.68, false}, {Fahrenheit, 1830.2, true},   {Fahrenheit, 1830.21, false},
        {Fahrenheit, 999.0, true},    {Fahrenheit, 1000.0, true},   {Kelvin, 0.0, true},
        {Kelvin, -0.01, false},       {Kelvin, 1272.15, true},      {Kelvin, 1272.16, false},
        {Kelvin, 999.5, true},        {Celsius, std::nan(""), false}, {Fahrenheit, HUGE_VAL, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(temperatureWithin(c.value, c.unit, ABSOLUTE_ZERO_CELSIUS, 999.0), c.within)
            << c.unit << " " << c.value;
        // Single precision, as sample values are read, changes nothing.
        EXPECT_EQ(temperatureWithin(double(float(c.value)), c.unit, ABSOLUTE_ZERO_CELSIUS, 999.0), c.within)
            << c.unit << " " << c.value;
    }
    // Across the range: every two-decimal value of a unit inside the limits converted
    // into it is within, the next hundredth outside is not.
    for (int unit : {Celsius, Fahrenheit, Kelvin}) {
        for (double celsius = -1000.0; celsius <= 1000.0; celsius += 0.37) {
            // Holds the limit in whole hundredths of the unit. For -999.63 °C the exact value is
            // -1767.334 °F, so -1767.33 is tested; converted back that is about -999.628 °C, above
            // the limit until it is rounded to -999.63.
            const double limit = std::round(TemperatureUnits::convertTemperature(celsius, Celsius, unit) * 100.0);
            EXPECT_TRUE(temperatureWithin(limit / 100.0, unit, celsius, 1000.0)) << unit << " " << celsius;
            // The same value now serves as the lower limit, so rounding must not push it out on
            // either side.
            EXPECT_TRUE(temperatureWithin(limit / 100.0, unit, -1000.0, celsius)) << unit << " " << celsius;
        }
        for (double celsius : {-273.15, -40.0, 0.0, 999.0}) {
            const double in = TemperatureUnits::convertTemperature(celsius, Celsius, unit);
            // 0.01 °F is only about 0.0056 °C. Two hundredths make about 0.011 °C, which is more
            // than the hundredth at which limits are compared.
            const double step = unit == Fahrenheit ? 0.02 : 0.01;
            // The opposite limit is far away, so only the limit under test can reject the value.
            EXPECT_FALSE(temperatureWithin(in + step, unit, -1000.0, celsius)) << unit << " " << celsius;
            EXPECT_FALSE(temperatureWithin(in - step, unit, celsius, 1000.0)) << unit << " " << celsius;
        }
    }
}

TEST(DataFileVocabularies, IndexesAndTextsAsWrittenAndRead)
{
    EXPECT_EQ(temperatureUnitTexts(), (QStringList{QStringLiteral("\u00B0C"), QStringLiteral("\u00B0F"), "K"}));
    EXPECT_EQ(yesNoTexts(), (QStringList{"No", "Yes"}));
    // The third text is the one written when averaging is on; "No" is written when it is off.
    EXPECT_EQ(averagingTexts(), (QStringList{"No", "Yes", QStringLiteral("\u00B0C")}));
    EXPECT_EQ(loggingControlTexts(), (QStringList{"manual", "time", "samples"}));
    EXPECT_EQ(durationUnitTexts(), (QStringList{"s", "m", "h", "d"}));
    EXPECT_EQ(timeScaleTexts(), (QStringList{"seconds", "time", "timestamp"}));
    // An index is the position in the list, which is also the number the settings block holds:
    // duration unit 1 is written as "m".
    EXPECT_EQ(vocabularyIndex(durationUnitTexts(), "h"), 2);
    // The lookup is case sensitive and gives -1 for an unknown text.
    EXPECT_EQ(vocabularyIndex(durationUnitTexts(), "H"), -1);
    // Index 4 is one past the last entry and gives an empty text.
    EXPECT_EQ(vocabularyText(durationUnitTexts(), 4), QString());
}

TEST(DataFileDelimiter, TabOnlyForNamesEndingInTxtInAnyCase)
{
    // Only the very end of the name counts, and the dot belongs to it: "a.txt.bak" and a file
    // named just "txt" both get the semicolon.
    const struct {
        const char *name;
        char delimiter;
    } cases[] = {{"/data/a.txt", '\t'}, {"/data/a.TXT", '\t'}, {"/data/a.Txt", '\t'},
                 {"/data/a.csv", ';'},  {"/data/a.txt.bak", ';'}, {"/data/txt", ';'}};
    for (const auto &c : cases)
        EXPECT_EQ(delimiterForFileName(QLatin1String(c.name)), QLatin1Char(c.delimiter)) << c.name;
}

TEST(DataFileColumns, WidthsFollowTheTitleWidthRule)
{
    // The title width is the length of the title with a two-character unit: "Garden [°C]" has 11.
    // The number takes 6 of it, or the whole title if that is shorter, and the rest is split
    // around it with the odd blank on the right: 11 - 6 = 5 gives 2 and 3. The first two channels
    // have fixed titles, so the name passed for them has no effect.
    const struct {
        int channel;
        const char *name;
        int title, number, left, right;
    } cases[] = {
        {CHANNEL_TEMPERATURE, "TH1", 16, 6, 5, 5},
        {CHANNEL_HUMIDITY, "TH1", 17, 6, 5, 6},
        {CHANNEL_EXT_TEMPERATURE_1, "TH1", 8, 6, 1, 1},
        {CHANNEL_EXT_TEMPERATURE_1, "", 5, 5, 0, 0},
        {CHANNEL_EXT_TEMPERATURE_1, "A", 6, 6, 0, 0},
        {CHANNEL_EXT_TEMPERATURE_1, "Garden", 11, 6, 2, 3},
    };
    for (const auto &c : cases) {
        const ColumnWidth w = columnWidth(c.channel, QLatin1String(c.name), QStringLiteral("TH2"));
        EXPECT_EQ(w.title, c.title) << c.channel << c.name;
        EXPECT_EQ(w.number, c.number) << c.channel << c.name;
        EXPECT_EQ(w.left, c.left) << c.channel << c.name;
        EXPECT_EQ(w.right, c.right) << c.channel << c.name;
    }
}

TEST(DataFileColumns, TitleLinePerUnit)
{
    // "[K]" is one character shorter than "[°C]". The humidity, TH1 and TH2 titles end in a blank
    // in that case, but the temperature title does not.
    const struct {
        int unit;
        const char *line;
    } cases[] = {
        {Celsius, "Time [s]\t  Temperature [\xB0" "C]\trel. Humidity [%]\tTH1 [\xB0" "C]\tTH2 [\xB0" "C]\tRemarks"},
        {Fahrenheit, "Time [s]\t  Temperature [\xB0" "F]\trel. Humidity [%]\tTH1 [\xB0" "F]\tTH2 [\xB0" "F]\tRemarks"},
        {Kelvin, "Time [s]\t  Temperature [K]\trel. Humidity [%] \tTH1 [K] \tTH2 [K] \tRemarks"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(columnTitleLine(c.unit, "TH1", "TH2").toLatin1()), c.line) << c.unit;
}

TEST(DataFileSamples, FixedWidthLinesWithNoValueMarkersAndRemarks)
{
    LoggedData d;
    // Element 0 is the time and the others are indexed by channel number, so the order of the
    // values must match the channel constants.
    const double rows[][5] = {{5, 23.41, 45.2, ABSOLUTE_ZERO_CELSIUS, ABSOLUTE_ZERO_CELSIUS},
                              {12345678, -5.456, 100, 123.456, -40.0}};
    for (const auto &r : rows) {
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
            d.series[ch].append(QPointF(r[0], r[ch]));
    }
    d.remarks << QString() << QStringLiteral("TH1: value too high");
    DataFileWriter::SampleColumns columns;
    columns.lowerLimit[CHANNEL_EXT_TEMPERATURE_2] = -40.0; // at the limit: no value

    EXPECT_EQ(text(DataFileWriter::sampleLine(d, 0, columns).toLatin1()),
              "       5\t      23.41     \t      45.20      \t   -.-- \t   -.-- \t");
    // Time is right-aligned to 8 characters and values are rounded to two decimals, so -5.456
    // becomes -5.46. In the last channel -40 equals its lower limit and is therefore written as no
    // value.
    EXPECT_EQ(text(DataFileWriter::sampleLine(d, 1, columns).toLatin1()),
              "12345678\t      -5.46     \t     100.00      \t 123.46 \t   -.-- \tTH1: value too high");

    // An empty name leaves no padding around the number, so the blank after the marker disappears.
    // The marker still takes six characters, although the number width of such a column is 5.
    columns.extName[0] = QString();
    EXPECT_EQ(text(DataFileWriter::sampleLine(d, 0, columns).toLatin1()),
              "       5\t      23.41     \t      45.20      \t  -.--\t   -.-- \t");
}

// Limits are in the display unit; the unmeasured marker is no value in any unit.
TEST(DataFileSamples, InFahrenheitTheMarkerIsNoValueAndAValueAboveTheLimitIsWritten)
{
    LoggedData d;
    // In order: the unmeasured marker, an ordinary value, and absolute zero in °F. As a plain
    // number -273.15 is greater than the limit of -459.67, so comparing with the limit would not
    // be enough to recognise the marker.
    for (double th1 : {ABSOLUTE_ZERO_CELSIUS, -58.0, -459.67}) {
        d.series[CHANNEL_TEMPERATURE].append(QPointF(d.count(), 70.0));
        d.series[CHANNEL_HUMIDITY].append(QPointF(d.count(), 45.0));
        d.series[CHANNEL_EXT_TEMPERATURE_1].append(QPointF(d.count(), th1));
        d.series[CHANNEL_EXT_TEMPERATURE_2].append(QPointF(d.count(), 70.0));
        d.remarks << QString();
    }
    DataFileWriter::SampleColumns columns;
    columns.temperatureUnit = Fahrenheit;
    // -273.15 °C in °F: the marker lies above it.
    columns.lowerLimit[CHANNEL_EXT_TEMPERATURE_1] = -459.67;

    const QStringList th1 = {QStringLiteral("   -.-- "), QStringLiteral(" -58.00 "), QStringLiteral("   -.-- ")};
    // Field 3 of the line is TH1, after time, temperature and humidity.
    for (int i = 0; i < th1.size(); ++i)
        EXPECT_EQ(DataFileWriter::sampleLine(d, i, columns).split(QLatin1Char('\t')).value(3), th1[i]) << i;
}

TEST(DataFileSamples, CountFollowsTheFirstMeasuredChannel)
{
    LoggedData d = samples(3);
    // Makes the channels differ in length, which shows whose length is used: 2 from temperature,
    // then 3 from humidity once temperature is unmeasured.
    d.series[CHANNEL_TEMPERATURE].removeLast();
    DataFileWriter::SampleColumns columns;
    EXPECT_EQ(DataFileWriter::sampleLineCount(d, columns), 2);
    columns.measured[CHANNEL_TEMPERATURE] = false;
    EXPECT_EQ(DataFileWriter::sampleLineCount(d, columns), 3);
    for (bool &m : columns.measured)
        m = false;
    // With no channel measured the count is 0 even though the series still hold points.
    EXPECT_EQ(DataFileWriter::sampleLineCount(d, columns), 0);
    // Block and title line, no sample line.
    EXPECT_TRUE(DataFileWriter::sampleSection(d, columns).endsWith("Remarks\r\n"));
}

TEST(DataFileWriter, WholeFileByteForByte)
{
    // TH2 is unmeasured in this block, yet its settings are written in full and its column stays
    // in the table, filled with markers. Thermistor 1 shows the defaults of the block, thermistor
    // 2 the values set by the fixture.
    const QByteArray expected = lines({
        "Korvane Temperature Sensor Probe HQX01 Data Export",
        "",
        "Date (YYYY-MM-DD):\t2018-03-07",
        "Time (HH:MM:SS):\t13:59:01",
        "Device Name:\tHQX01B",
        "Serial Number:\tSIM0001",
        "GUI Revision:\t1.4.0.1",
        "Driver Revision:\t2.1",
        "Firmware Revision:\t1.07",
        "",
        "Application settings:",
        "",
        "Temperature Unit:\t\xB0" "C",
        "Measurement Channel Temperature measured:\tYes",
        "Measurement Channel Temperature displayed:\tYes",
        "Measurement Channel Temperature Offset:\t0.25",
        "Display Channel Temperature Minimum Value:\t0",
        "Display Channel Temperature Maximum Value:\t50",
        "Display Channel Temperature Low Value:\t10",
        "Display Channel Temperature High Value:\t30",
        "Measurement Channel Humidity measured:\tYes",
        "Measurement Channel Humidity displayed:\tYes",
        "Measurement Channel Humidity Offset:\t-1.5",
        "Display Channel Humidity Minimum Value:\t20",
        "Display Channel Humidity Maximum Value:\t80",
        "Display Channel Humidity Low Value:\t30",
        "Display Channel Humidity High Value:\t60",
        "Measurement Channel Temperature external 1 measured:\tYes",
        "Measurement Channel Temperature external 1 displayed:\tYes",
        "Measurement Channel Temperature external 1 name:\tTH1",
        "Measurement Channel Temperature external 1 Offset:\t0.25",
        "Display Channel Temperature external 1 Minimum Value:\t0",
        "Display Channel Temperature external 1 Maximum Value:\t50",
        "Display Channel Temperature external 1 Low Value:\t10",
        "Display Channel Temperature external 1 High Value:\t30",
        "Thermistor Parameter external 1 R0 Value:\t10000",
        "Thermistor Parameter external 1 T0 Value:\t25",
        "Thermistor Parameter external 1 B Value:\t3988",
        "Measurement Channel Temperature external 2 measured:\tNo",
        "Measurement Channel Temperature external 2 displayed:\tNo",
        "Measurement Channel Temperature external 2 name:\tTH2",
        "Measurement Channel Temperature external 2 Offset:\t0.25",
        "Display Channel Temperature external 2 Minimum Value:\t0",
        "Display Channel Temperature external 2 Maximum Value:\t50",
        "Display Channel Temperature external 2 Low Value:\t10",
        "Display Channel Temperature external 2 High Value:\t30",
        "Thermistor Parameter external 2 R0 Value:\t4700.5",
        "Thermistor Parameter external 2 T0 Value:\t0.5",
        "Thermistor Parameter external 2 B Value:\t3435",
        "Measurement Interval [s]:\t10",
        "Averaging:\t\xB0" "C",
        "Logging Control:\ttime",
        "Number of Samples:\t100",
        "Duration of Logging:\t1",
        "Duration Unit:\tm",
        "Time Axis Scale:\ttimestamp",
        "",
        "Time [s]\t  Temperature [\xB0" "C]\trel. Humidity [%]\tTH1 [\xB0" "C]\tTH2 [\xB0" "C]\tRemarks",
        "      10\t      23.41     \t      45.20      \t   1.50 \t   -.-- \t",
        "      20\t      24.41     \t      44.20      \t  -4.00 \t   -.-- \tTemperature: value too high",
    });
    // The second sample follows from samples() with i = 1: time 20, 23.41 + 1 = 24.41, 45.2 - 1 =
    // 44.20 and 1.5 - 5.5 = -4.00, together with the only remark.
    EXPECT_EQ(text(dataFile(block(), samples(2))), text(expected));
}

TEST(DataFileWriter, SemicolonOnlyInTheSettingsBlockAndAveragingOffIsNo)
{
    DataFileFormat::SettingsBlock b = block(Kelvin);
    b.averaging = false;
    // The sample values are written as they are: 23.41 stays 23.41 under a Kelvin title, so a
    // caller has to supply them in the unit of the block.
    const QByteArray bytes = dataFile(b, samples(1), QLatin1Char(';'));
    EXPECT_TRUE(bytes.contains("\r\nTemperature Unit:;K\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nAveraging:;No\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nDate (YYYY-MM-DD):;2018-03-07\r\n"));
    // The table keeps its tabs whatever the delimiter of the block is.
    EXPECT_TRUE(bytes.contains("\r\nTime [s]\t  Temperature [K]\trel. Humidity [%] \t"));
    EXPECT_TRUE(bytes.endsWith("\r\n      10\t      23.41     \t      45.20      \t   1.50 \t   -.-- \t\r\n"));
    // No line may start with the delimiter; in particular the blank lines stay empty.
    EXPECT_FALSE(bytes.contains('\n' + QByteArray(";")));
}

TEST(DataFileWriter, BlockAloneIsTheConfigurationFile)
{
    const QByteArray config = DataFileWriter::settingsBlock(block(), QLatin1Char('\t'));
    // The export begins with exactly these bytes, so a change to the block changes both kinds of
    // file.
    EXPECT_TRUE(dataFile(block(), samples(2)).startsWith(config));
    EXPECT_TRUE(config.endsWith("Time Axis Scale:\ttimestamp\r\n\r\n"));
    // 56 lines of block plus the blank line that closes it.
    EXPECT_EQ(config.count("\r\n"), 57);
    // The same count as for CR LF proves that no line ends in a bare LF.
    EXPECT_EQ(config.count('\n'), 57);
}

// --- atomic saving ---

class AtomicSave : public ::testing::Test
{
protected:
    // Gives "<missing>" if the file cannot be opened, so that this case differs from an empty
    // file.
    QByteArray content() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void writeOld()
    {
        QFile file(path);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old content\r\n");
    }
    // Must stay declared before path, whose initializer uses it. Its destructor removes the folder
    // with everything in it.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("data.txt"));
};

TEST_F(AtomicSave, ReplacesTheFileWhenEveryByteWasWritten)
{
    writeOld();
    // The callback reports success itself, here by comparing the bytes written with the expected
    // 5.
    EXPECT_TRUE(DataFileWriter::saveAtomically(path, [](QIODevice &out) { return out.write("new\r\n") == 5; }));
    EXPECT_EQ(content(), QByteArray("new\r\n"));
    // Nothing else may be listed, so a temporary file left behind under a visible name would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.txt"});
}

TEST_F(AtomicSave, AFailedWriteKeepsTheOldFile)
{
    writeOld();
    EXPECT_FALSE(DataFileWriter::saveAtomically(path, [](QIODevice &out) {
        // Some bytes do reach the device before the callback returns false, and they must not show
        // up in the target file.
        out.write("half");
        return false;
    }));
    EXPECT_EQ(content(), QByteArray("old content\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.txt"});
}

// The permission checks of a user without privileges, also for root: the capabilities
// that let root pass them are dropped from this thread's effective set while the
// scope lasts (they stay permitted and come back at its end).
class UserPermissions
{
public:
    UserPermissions()
    {
        // Version 3 spreads the capability sets over two 32-bit words, hence the arrays of two
        // structures.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        // Process id 0 stands for the calling thread.
        m_header.pid = 0;
        // If the current sets cannot be read, nothing is changed and m_active stays false, so the
        // destructor leaves them alone too.
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // The quotient picks the word and the remainder the bit. These three capabilities are
        // numbers 1, 2 and 3, so bits 1 to 3 of the first word are cleared.
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~UserPermissions()
    {
        // Raising the effective set again is allowed because the permitted set was never reduced.
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    // A copy would restore the capabilities a second time, possibly while another scope still
    // needs them dropped.
    UserPermissions(const UserPermissions &) = delete;
    UserPermissions &operator=(const UserPermissions &) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// A folder that takes no new file, for the scope's lifetime.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(QFile::encodeName(path))
    {
        // Mode 0500 lets the owner list and enter the folder but not create, rename or delete
        // entries. Files already in it remain writable according to their own mode.
        chmod(m_path.constData(), 0500);
    }
    // Gives write permission back, without which the temporary folder could not be emptied
    // afterwards.
    ~ReadOnlyFolder() { chmod(m_path.constData(), 0700); }
    // Finds out by really creating a file, since the mode bits alone do not tell whether this
    // process is bound by them. The probe is removed again so that folder listings stay exact.
    bool takesNewFiles() const
    {
        QFile probe(QString::fromLocal8Bit(m_path) + QStringLiteral("/probe"));
        const bool made = probe.open(QIODevice::WriteOnly);
        if (made)
            probe.remove();
        return made;
    }

private:
    QByteArray m_path;
};

TEST_F(AtomicSave, InAFolderThatTakesNoNewFileAWritableFileIsWrittenInPlace)
{
    // The old file has to exist before the folder is closed to new ones.
    writeOld();
    UserPermissions user;
    // Declared after user and so destroyed first. Changing the mode works without the dropped
    // capabilities because the process owns the folder it created.
    ReadOnlyFolder folder(dir.path());
    if (folder.takesNewFiles())
        GTEST_SKIP() << "this process writes into read-only folders";
    // No second file can be created here to take the place of the old one, so success means the
    // existing file was opened and overwritten.
    EXPECT_TRUE(DataFileWriter::saveAtomically(path, [](QIODevice &out) { return out.write("new\r\n") == 5; }));
    EXPECT_EQ(content(), QByteArray("new\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.txt"});
}

TEST_F(AtomicSave, AReadOnlyFileInAReadOnlyFolderKeepsTheOldContent)
{
    writeOld();
    // Done after writeOld(), which needs write access; the owner may still read, as content()
    // requires.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0400), 0);
    UserPermissions user;
    ReadOnlyFolder folder(dir.path());
    if (folder.takesNewFiles())
        GTEST_SKIP() << "this process writes into read-only folders";
    // Neither way is open here: no new file in the folder and no writing to the old one. The save
    // has to report failure.
    EXPECT_FALSE(DataFileWriter::saveAtomically(path, [](QIODevice &out) { return out.write("new") == 3; }));
    EXPECT_EQ(content(), QByteArray("old content\r\n"));
}

TEST_F(AtomicSave, AMissingFolderFails)
{
    // The folder "gone" does not exist, and saving must fail because of that.
    EXPECT_FALSE(DataFileWriter::saveAtomically(dir.filePath(QStringLiteral("gone/data.txt")),
                                                [](QIODevice &out) { return out.write("new") == 3; }));
}

} // namespace
