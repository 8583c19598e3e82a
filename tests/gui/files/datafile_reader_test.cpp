// The strict reader: round trips through the writer, manipulated files with the
// message of their first problem, files the writer makes that older readers refused,
// the sample count against the logging control, and configuration mode.
#include "datafile_fixture.h"

#include "channels/TemperatureUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace datafile_fixture;
using DataFileReader::Mode;
using DataFileReader::Result;

namespace {

// The settings block of a file that fills its one-minute plan: six samples 10 s apart.
const int kFullCount = 6;

// Base text for the edits below. Its six samples end at 60 s, exactly the one-minute plan, so a
// seventh at 70 s is already too much data.
QByteArray goodFile(QChar delimiter = '\t')
{
    return dataFile(block(), samples(kFullCount), delimiter);
}

// bytes with the one occurrence of from replaced by to.
QByteArray manipulated(const QByteArray &bytes, const char *from, const char *to)
{
    // Zero matches would hand back the file unchanged and several would change more than the case
    // means, so either one is reported here. EXPECT rather than ASSERT, because gtest's fatal
    // assertions need a function returning void; the edited copy is still returned.
    EXPECT_EQ(bytes.count(from), 1) << from;
    // QByteArray::replace works in place, and the caller goes on using its own bytes for other
    // cases.
    QByteArray copy = bytes;
    return copy.replace(from, to);
}

// As std::string, the message is printed readably by gtest when a comparison fails.
std::string core(const Result &r)
{
    return r.errorCore.toStdString();
}

// Writes a file, reads it, writes what was read and compares the two texts, for each of the six
// pairs of unit and delimiter.
TEST(DataFileRoundTrip, SaveLoadSaveGivesTheSameBytesForEveryUnitAndDelimiter)
{
    for (int unit : {Celsius, Fahrenheit, Kelvin}) {
        for (QChar delimiter : {QChar('\t'), QChar(';')}) {
            const DataFileFormat::SettingsBlock b = block(unit);
            const QByteArray first = dataFile(b, samplesIn(unit, kFullCount), delimiter);
            const Result r = read(first, delimiter);
            // Fatal, since the settings and series of a rejected file would make the comparisons
            // below meaningless.
            ASSERT_TRUE(r.accepted()) << unit << core(r);
            ASSERT_EQ(r.data.count(), kFullCount);
            // The five identity fields are taken from the first block, so the byte comparison says
            // nothing about whether the reader keeps them. Everything else in the block must
            // survive toBlock().
            DataFileFormat::SettingsBlock again = r.settings.toBlock();
            again.deviceName = b.deviceName;
            again.serialNumber = b.serialNumber;
            again.guiRevision = b.guiRevision;
            again.driverRevision = b.driverRevision;
            again.firmwareRevision = b.firmwareRevision;
            // r.data is written here, not the samples the first file was made from, so a value or
            // remark changed in reading shows up as a difference in the text.
            EXPECT_EQ(text(dataFile(again, r.data, delimiter)), text(first)) << unit << char(delimiter.unicode());
        }
    }
}

TEST(DataFileRoundTrip, ValuesRemarksAndSettingsAsWritten)
{
    const Result r = read(goodFile());
    ASSERT_TRUE(r.accepted()) << core(r);
    // Each value exactly as written, to double precision.
    EXPECT_EQ(r.data.series[CHANNEL_TEMPERATURE][1].x(), 20.0);
    // Compared without tolerance: the reader must return the double nearest to 24.41. A detour
    // through float would be off by up to about 1e-6 and fail.
    EXPECT_EQ(r.data.series[CHANNEL_TEMPERATURE][1].y(), 24.41);
    EXPECT_EQ(r.data.series[CHANNEL_HUMIDITY][1].y(), 44.2);
    // TH2 was not measured, yet its series still has a point at this index, holding the marker. A
    // series is not left shorter because its channel is off.
    EXPECT_EQ(r.data.series[CHANNEL_EXT_TEMPERATURE_2][1].y(), ABSOLUTE_ZERO_CELSIUS);
    // One entry per sample, empty ones included, so a remark is found by the index of its sample:
    // entry 1 belongs to the line at 20 s.
    EXPECT_EQ(r.data.remarks, (QStringList{"", "Temperature: value too high", "", "", "", ""}));
    const FileSettings &s = r.settings;
    EXPECT_EQ(s.measurementDate, QDate(2018, 3, 7));
    EXPECT_EQ(s.measurementTime, QTime(13, 59, 1));
    EXPECT_EQ(s.averaging, DataFileFormat::AveragingOnIndex);
    EXPECT_EQ(s.measured[CHANNEL_EXT_TEMPERATURE_2], 0);
    // The parameter is optional. If it was not read, value_or gives 0, which fails the comparison
    // instead of reading an empty optional.
    EXPECT_EQ(s.thermR0[1].value_or(0), 4700.5);
    EXPECT_EQ(s.offset[CHANNEL_HUMIDITY], -1.5);
    EXPECT_EQ(s.timeAxisScale, 2);
}

// Every file here is rejected with the message of its first problem.
TEST(DataFileManipulated, EachIsRejectedWithItsMessage)
{
    // Errors in the sample part carry this prefix; errors in a setting are reported by their
    // sentence alone.
    const char *const M = "Manipulated measurement data detected.\n\n";
    const QByteArray good = goodFile();
    // A bad time is located by the last good one ("after 20 s" when 30 becomes 35), a bad value by
    // the time of its own line. The date cases rely on read() taking a present moment on
    // 2018-03-07, after 13:59:01 and no later than the second 14:05:10. Removing two columns moves
    // the remark under TH1, which is why that channel is named.
    const struct {
        const char *what;
        QByteArray file;
        std::string core;
    } cases[] = {
        {"changed column title: no sample part", manipulated(good, "Time [s]\t", "Zeit [s]\t"),
         std::string(M) + "Insufficient number of measurement data read."},
        {"block line missing", manipulated(good, "Averaging:\t\xB0" "C\r\n", ""),
         "Averaging selection could not be read."},
        {"name line missing", manipulated(good, "Measurement Channel Temperature external 2 name:\tTH2\r\n", ""),
         "Temperature external 2 channel name could not be read."},
        {"block line after the title line",
         manipulated(manipulated(good, "Time Axis Scale:\ttimestamp\r\n", ""), "Remarks\r\n",
                     "Remarks\r\nTime Axis Scale:\ttimestamp\r\n"),
         "Time scale mode could not be read."},
        {"date line missing", manipulated(good, "Date (YYYY-MM-DD):\t2018-03-07\r\n", ""),
         "Date of measurement missed."},
        {"unknown unit", manipulated(good, "Temperature Unit:\t\xB0" "C", "Temperature Unit:\tC"),
         "Unacceptable temperature unit detected."},
        {"unknown averaging", manipulated(good, "Averaging:\t\xB0" "C", "Averaging:\tOn"),
         "Unacceptable averaging value detected."},
        {"duration unit from another list", manipulated(good, "Duration Unit:\tm", "Duration Unit:\tYes"),
         "Unacceptable duration unit value detected."},
        {"measured neither yes nor no",
         manipulated(good, "Humidity measured:\tYes", "Humidity measured:\tyes"),
         "Unacceptable humidity measured value detected."},
        {"offset out of range", manipulated(good, "Humidity Offset:\t-1.5", "Humidity Offset:\t-10.5"),
         "Unacceptable humidity offset value detected."},
        {"external offset out of range",
         manipulated(good, "external 2 Offset:\t0.25", "external 2 Offset:\t500.01"),
         "Unacceptable temperature external 2 offset value detected."},
        {"display minimum out of range",
         manipulated(good, "Humidity Minimum Value:\t20", "Humidity Minimum Value:\t-1001"),
         "Unacceptable display humidity minimum value detected."},
        {"R0 out of range", manipulated(good, "R0 Value:\t4700.5", "R0 Value:\t49.9"),
         "Unacceptable thermistor external 2 R0 value detected."},
        {"interval not an integer", manipulated(good, "Interval [s]:\t10", "Interval [s]:\t10.5"),
         "Unacceptable measurement interval detected."},
        {"number of samples out of range", manipulated(good, "Samples:\t100", "Samples:\t1"),
         "Unacceptable number of samples value detected."},
        {"duration zero", manipulated(good, "Duration of Logging:\t1", "Duration of Logging:\t0"),
         "Unacceptable duration of logging value detected."},
        {"scale maximum not above minimum",
         manipulated(good, "Humidity Maximum Value:\t80", "Humidity Maximum Value:\t20"),
         "Humidity scale maximum not greater than minimum."},
        {"limits not ordered", manipulated(good, "external 1 High Value:\t30", "external 1 High Value:\t10"),
         "Temperature external 1 limit high not greater than limit low."},
        {"impossible date", manipulated(good, "2018-03-07", "2018-02-30"), "Unacceptable measurement date detected."},
        {"date before 2012", manipulated(good, "2018-03-07", "2011-12-31"),
         "Unacceptable measurement date detected."},
        {"date in the future", manipulated(good, "2018-03-07", "2018-03-08"),
         "Unacceptable measurement date detected."},
        {"time later today", manipulated(good, "13:59:01", "14:05:10"), "Unacceptable measurement time detected."},
        {"bad time", manipulated(good, "13:59:01", "13:60:01"), "Unacceptable measurement time detected."},
        {"broken time field", manipulated(good, "      20\t", "      2x\t"),
         std::string(M) + "Location: Time value in line after 10 s"},
        {"time step breaks the interval", manipulated(good, "      30\t", "      35\t"),
         std::string(M) + "Location: Time value in line after 20 s"},
        {"first sample late", manipulated(good, "      10\t", "      20\t"),
         std::string(M) + "Location: Time value in line after 0 s"},
        {"broken value", manipulated(good, "24.41", "24.4x"),
         std::string(M) + "Location: Temperature value in line 20 s"},
        {"humidity below its lower limit", manipulated(good, " 44.20", " -0.01"),
         std::string(M) + "Location: Relative Humidity value in line 20 s"},
        {"temperature below absolute zero", manipulated(good, "  -4.00 ", "-273.16 "),
         std::string(M) + "Location: TH1 value in line 20 s"},
        {"temperature above its range", manipulated(good, "24.41", "999.1"),
         std::string(M) + "Location: Temperature value in line 20 s"},
        {"wrong column count", manipulated(good, "  -4.00 \t   -.-- \t", ""),
         std::string(M) + "Location: TH1 value in line 20 s"},
        {"too much data", dataFile(block(), samples(kFullCount + 1)),
         std::string(M) + "To much measurement data found."},
        {"semicolon file read with tabs", goodFile(QChar(';')), "Unacceptable measurement date detected."},
    };
    // Non-fatal checks let each case report on its own, and c.what tells which one failed.
    for (const auto &c : cases) {
        const Result r = read(c.file);
        EXPECT_EQ(r.status, Result::Rejected) << c.what;
        // The status alone would also pass for a file rejected for some other reason; the message
        // pins down which check stopped it.
        EXPECT_EQ(core(r), c.core) << c.what;
    }
}

TEST(DataFileManipulated, ErrorTextFramesTheCore)
{
    // errorText() adds the heading and the closing line, each set off by a blank line.
    // Result::errorCore holds only the middle, which is what the other tests here compare.
    EXPECT_EQ(DataFileReader::errorText(QStringLiteral("Date of measurement missed.")),
              QStringLiteral("An Error occured during reading data from file.\n\nDate of measurement missed."
                             "\n\nData import aborted.\n"));
}

// Files the writer makes, or that differ only where nothing depends on it.
TEST(DataFileAccepted, FilesTheWriterMakes)
{
    // Only the first external name is emptied; its line is still written, unlike the "name line
    // missing" case above, which is rejected.
    DataFileFormat::SettingsBlock unnamed = block();
    unnamed.extName[0] = QString();
    const QByteArray good = goodFile();
    // A separate copy, because the cases below still need the text with its \r\n line ends.
    QByteArray linuxLineEnds = good;
    linuxLineEnds.replace("\r\n", "\n");

    // Seven samples are accepted in the first case because they start at 0 and so end at 60 s. The
    // same number starting at 10 s ends at 70 s and is rejected as too much data.
    const struct {
        const char *what;
        QByteArray file;
        int count;
        double firstX;
    } cases[] = {
        {"first sample at 0 (logging without averaging)", dataFile(block(), samples(kFullCount + 1, 10, true)),
         kFullCount + 1, 0.0},
        {"empty external name", dataFile(unnamed, samples(kFullCount)), kFullCount, 10.0},
        {"lines ending in \\n only", linuxLineEnds, kFullCount, 10.0},
        {"no thermistor lines",
         manipulated(manipulated(good, "Thermistor Parameter external 2 R0 Value:\t4700.5\r\n", ""),
                     "Thermistor Parameter external 1 B Value:\t3988\r\n", ""),
         kFullCount, 10.0},
        {"changed title line (not read)", manipulated(good, "HQX01 Data Export", "Data"), kFullCount, 10.0},
        {"averaging Yes", manipulated(good, "Averaging:\t\xB0" "C", "Averaging:\tYes"), kFullCount, 10.0},
        {"last line without line end", good.left(good.size() - 2), kFullCount, 10.0},
    };
    for (const auto &c : cases) {
        const Result r = read(c.file);
        // Fatal, because first() below must not be called on the empty series of a rejected file.
        ASSERT_TRUE(r.accepted()) << c.what << ": " << core(r);
        EXPECT_EQ(r.data.count(), c.count) << c.what;
        EXPECT_EQ(r.data.series[CHANNEL_HUMIDITY].first().x(), c.firstX) << c.what;
    }
}

TEST(DataFileAccepted, EmptyNameIsAName)
{
    DataFileFormat::SettingsBlock b = block();
    b.extName[1] = QString();
    const Result r = read(dataFile(b, samples(kFullCount)));
    ASSERT_TRUE(r.accepted()) << core(r);
    // A name that was read as empty and a name never read compare equal as strings; extNameRead
    // tells them apart.
    EXPECT_TRUE(r.settings.extNameRead[1]);
    EXPECT_EQ(r.settings.extName[1], QString());
    EXPECT_EQ(r.settings.extName[0], QStringLiteral("TH1"));
}

TEST(DataFileAccepted, MissingThermistorLinesLeaveTheirParametersUnread)
{
    // Only T0 is removed. The parameters are optional one by one, so R0 of the same thermistor
    // keeps the value from its own line.
    const Result r = read(manipulated(goodFile(), "Thermistor Parameter external 2 T0 Value:\t0.5\r\n", ""));
    ASSERT_TRUE(r.accepted()) << core(r);
    EXPECT_FALSE(r.settings.thermT0[1].has_value());
    EXPECT_EQ(r.settings.thermR0[1].value_or(0), 4700.5);
}

TEST(DataFileAccepted, NoValueMarkersLoadAsUnmeasuredAndAbsoluteZeroIsInRange)
{
    const QByteArray good = goodFile();
    // The three steps around absolute zero: -273.14 is a reading, -273.15 is the no-value marker,
    // and -273.16 is rejected in the manipulated files above. The marker text -.-- is recognised
    // even with other characters around it in the field.
    const struct {
        const char *from, *to;
        int channel;
        double y;
    } cases[] = {{" 44.20", "  -.-- ", CHANNEL_HUMIDITY, ABSOLUTE_ZERO_CELSIUS},
                 {"  -4.00 ", "  x-.--x", CHANNEL_EXT_TEMPERATURE_1, ABSOLUTE_ZERO_CELSIUS},
                 // The marker written as a number is the marker, exactly.
                 {"  -4.00 ", "-273.15 ", CHANNEL_EXT_TEMPERATURE_1, ABSOLUTE_ZERO_CELSIUS},
                 {"  -4.00 ", "-273.150", CHANNEL_EXT_TEMPERATURE_1, ABSOLUTE_ZERO_CELSIUS},
                 {"24.41", "-273.15", CHANNEL_TEMPERATURE, ABSOLUTE_ZERO_CELSIUS},
                 // Any other value loads as it was written.
                 {"  -4.00 ", "-273.14 ", CHANNEL_EXT_TEMPERATURE_1, -273.14},
                 {"  -4.00 ", "  21.37 ", CHANNEL_EXT_TEMPERATURE_1, 21.37},
                 {" 44.20", "  99.99", CHANNEL_HUMIDITY, 99.99},
                 {" 44.20", "      0", CHANNEL_HUMIDITY, 0.0},
                 {"24.41", "999", CHANNEL_TEMPERATURE, 999.0}};
    for (const auto &c : cases) {
        // Each case edits the untouched good file. The replaced texts all stand in the line at 20
        // s, hence index 1 below.
        const Result r = read(manipulated(good, c.from, c.to));
        ASSERT_TRUE(r.accepted()) << c.to << core(r);
        EXPECT_EQ(r.data.series[c.channel][1].y(), c.y) << c.to;
    }
}

TEST(DataFileAccepted, SameTimeOnAnEarlierDay)
{
    // 23:59:59 would lie in the future on the present day. With the date one day back it is
    // accepted, so the time of day is only held against the present when the dates are equal.
    const Result r = read(manipulated(manipulated(goodFile(), "13:59:01", "23:59:59"), "2018-03-07", "2018-03-06"));
    EXPECT_TRUE(r.accepted()) << core(r);
}

// Calls the check directly. Control 0 sets no end, 1 plans by duration and 2 by number of samples.
// A recording that ends early is accepted and the plan is cut down to it; one that runs past the
// plan is rejected.
TEST(DataFileSampleCount, StoppedEarlyShrinksThePlanOtherwiseTheEndMustFit)
{
    // Units run from 0 to 3 as s, min, h, d. A shortened duration takes the largest unit that
    // gives at least 1: 90 s become 1.5 min, 7200 s become 2 h, 30 s stay seconds. With an
    // interval of 7 s, 56 s is the last step inside the minute (the next is 63 s), so that plan
    // counts as complete and stays 1 min.
    const struct {
        const char *what;
        int control, interval, samples;
        double duration;
        int unit;
        int lastX;
        bool accepted;
        int expectSamples;
        double expectDuration;
        int expectUnit;
    } cases[] = {
        {"manual", 0, 10, 5, 1.0, 0, 10000, true, 5, 1.0, 0},
        {"time complete", 1, 10, 5, 1.0, 1, 60, true, 5, 1.0, 1},
        {"time 90 s of 10 m", 1, 10, 5, 10.0, 1, 90, true, 5, 1.5, 1},
        {"time 2 h of 1 d", 1, 60, 5, 1.0, 3, 7200, true, 5, 2.0, 2},
        {"time 30 s of 1 m", 1, 10, 5, 1.0, 1, 30, true, 5, 30.0, 0},
        {"time rounded to the interval", 1, 7, 5, 1.0, 1, 56, true, 5, 1.0, 1},
        {"time over", 1, 10, 5, 1.0, 1, 70, false, 0, 0, 0},
        {"samples complete", 2, 10, 5, 1.0, 0, 50, true, 5, 1.0, 0},
        {"samples stopped early", 2, 10, 100, 1.0, 0, 500, true, 50, 1.0, 0},
        {"samples over", 2, 10, 5, 1.0, 0, 60, false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // New settings for each case, since the check writes the shortened plan back into them.
        FileSettings s;
        s.loggingControl = c.control;
        s.measurementInterval = c.interval;
        s.numberOfSamples = c.samples;
        s.durationOfLogging = c.duration;
        s.durationUnit = c.unit;
        // One point per channel is enough, because the count comes from the last time and the
        // interval: 500 s at 10 s gives 50 samples although the series holds a single point.
        LoggedData d;
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
            d.series[ch].append(QPointF(c.lastX, 1.0));
        QString error;
        EXPECT_EQ(DataFileReader::checkMeasurementReadings(d, s, &error), c.accepted) << c.what;
        // The expected plan of a rejected case is not filled in, so only its message is compared.
        if (!c.accepted) {
            EXPECT_EQ(error.toStdString(), "Manipulated measurement data detected.\n\nTo much measurement data found.");
            continue;
        }
        EXPECT_EQ(s.numberOfSamples, c.expectSamples) << c.what;
        EXPECT_DOUBLE_EQ(s.durationOfLogging, c.expectDuration) << c.what;
        EXPECT_EQ(s.durationUnit, c.expectUnit) << c.what;
    }
}

// --- limits in °C whatever the unit ---

// A block and samples in unit at the ends of what a temperature may be: bars and
// windows across -273.15 … 999 °C, readings at -273.14 and 999 °C.
struct EndsFile {
    DataFileFormat::SettingsBlock block;
    LoggedData data;
};
// Starts from the usual block and samples, keeping their times and humidity, and replaces the
// temperature settings and readings by the ends of the range in the given unit.
EndsFile endsFile(int unit)
{
    // Rounded to hundredths, the precision of the values in the file. 999 °C becomes 1830.2 °F or
    // 1272.15 K, and -273.15 °C becomes -459.67 °F or 0 K.
    auto in = [unit](double celsius) {
        return std::round(TemperatureUnits::convertTemperature(celsius, Celsius, unit) * 100.0) / 100.0;
    };
    EndsFile f{block(unit), samples(kFullCount)};
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        DataFileFormat::ChannelSettings &c = f.block.channel[ch];
        // The plain block leaves TH2 unmeasured, while here it gets real readings like the other
        // temperature channels.
        c.measured = true;
        c.displayMinimum = c.limitLow = in(ABSOLUTE_ZERO_CELSIUS);
        c.displayMaximum = c.limitHigh = in(999.0);
        // Low and high ends alternate from sample to sample. The low one is -273.14 because
        // -273.15 would load as the no-value marker.
        for (int i = 0; i < kFullCount; ++i)
            f.data.series[ch][i].setY(in(i % 2 ? 999.0 : -273.14));
    }
    return f;
}

TEST(DataFileLimits, FilesAtTheEndsOfTheRangesLoadInEveryUnit)
{
    for (int unit : {Celsius, Fahrenheit, Kelvin}) {
        const EndsFile f = endsFile(unit);
        for (QChar delimiter : {QChar('\t'), QChar(';')}) {
            const Result r = read(dataFile(f.block, f.data, delimiter), delimiter);
            ASSERT_TRUE(r.accepted()) << unit << " " << core(r);
            // The expected values are in the file's unit: the reader checks the limits in °C but
            // hands the settings back as they were written, without converting them.
            EXPECT_EQ(r.settings.scaleMaximum[CHANNEL_TEMPERATURE], f.block.channel[CHANNEL_TEMPERATURE].displayMaximum);
            EXPECT_EQ(r.settings.limitLow[CHANNEL_EXT_TEMPERATURE_1],
                      f.block.channel[CHANNEL_EXT_TEMPERATURE_1].limitLow);
            for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
                // The tolerance is a tenth of the file's smallest step of 0.01, so a value that
                // slipped to the next hundredth would fail.
                for (int i = 0; i < kFullCount; ++i)
                    EXPECT_NEAR(r.data.series[ch][i].y(), f.data.series[ch][i].y(), 1e-3) << unit << " " << i;
            }
            // The same block without samples must also pass in configuration mode, so both modes
            // have to accept the ends of the ranges.
            const Result config = read(DataFileWriter::settingsBlock(f.block, delimiter), delimiter, Mode::Configuration);
            EXPECT_TRUE(config.accepted()) << unit << " " << core(config);
        }
    }
}

// Bars and windows may reach from -1000 to 1000 °C, readings only from absolute zero to 999 °C.
// Each case pushes one value just past its end and expects the message naming that value.
TEST(DataFileLimits, BeyondTheEndsInCelsiusIsRejectedInEveryUnit)
{
    const char *const M = "Manipulated measurement data detected.\n\n";
    for (int unit : {Celsius, Fahrenheit, Kelvin}) {
        // A hundredth of a degree Celsius beyond, rounded up to the file's hundredths.
        auto beyond = [unit](double celsius, double direction) {
            const double v = TemperatureUnits::convertTemperature(celsius + direction * 0.01, Celsius, unit);
            // Rounding away from the range keeps the value outside it: 1000.01 °C is 1832.018 °F
            // and becomes 1832.02, and -273.16 °C is -459.688 °F and becomes -459.69.
            return direction > 0 ? std::ceil(v * 100.0) / 100.0 : std::floor(v * 100.0) / 100.0;
        };
        // The lambdas capture nothing, so they convert to plain function pointers and get the
        // value as an argument. The sample index gives the time in the message: index 2 is the
        // line at 30 s, index 3 the one at 40 s.
        const struct {
            const char *what;
            void (*change)(EndsFile &, double);
            double value;
            std::string core;
        } cases[] = {
            {"bar maximum", [](EndsFile &f, double v) { f.block.channel[CHANNEL_TEMPERATURE].displayMaximum = v; },
             beyond(1000.0, 1), "Unacceptable display temperature maximum value detected."},
            {"bar minimum",
             [](EndsFile &f, double v) { f.block.channel[CHANNEL_EXT_TEMPERATURE_1].displayMinimum = v; },
             beyond(-1000.0, -1), "Unacceptable display temperature external 1 minimum value detected."},
            {"window high", [](EndsFile &f, double v) { f.block.channel[CHANNEL_EXT_TEMPERATURE_2].limitHigh = v; },
             beyond(1000.0, 1), "Unacceptable display temperature external 2 high value detected."},
            {"window low", [](EndsFile &f, double v) { f.block.channel[CHANNEL_TEMPERATURE].limitLow = v; },
             beyond(-1000.0, -1), "Unacceptable display temperature low value detected."},
            {"reading above", [](EndsFile &f, double v) { f.data.series[CHANNEL_TEMPERATURE][2].setY(v); },
             beyond(999.0, 1), std::string(M) + "Location: Temperature value in line 30 s"},
            // Written as text: the writer makes no value of a reading below absolute zero.
            {"reading below", [](EndsFile &f, double) { f.data.series[CHANNEL_EXT_TEMPERATURE_1][3].setY(12.34); },
             beyond(ABSOLUTE_ZERO_CELSIUS, -1), std::string(M) + "Location: TH1 value in line 40 s"},
        };
        for (const auto &c : cases) {
            // Built anew for each case, so that only one value at a time is out of range.
            EndsFile f = endsFile(unit);
            c.change(f, c.value);
            QByteArray bytes = dataFile(f.block, f.data);
            // Takes effect in the "reading below" case, where 12.34 marks the field to overwrite
            // in the finished text. In Kelvin, for example, it becomes -0.01.
            bytes.replace(" 12.34 ", " " + QByteArray::number(c.value, 'f', 2) + " ");
            const Result r = read(bytes);
            EXPECT_EQ(r.status, Result::Rejected) << unit << " " << c.what;
            EXPECT_EQ(core(r), c.core) << unit << " " << c.what << " " << c.value;
        }
    }
}

// --- what else a file may hold ---

TEST(DataFileTime, AStartInTheCurrentSecondIsNotEarlierWhateverTheMilliseconds)
{
    // The file holds whole seconds only. Compared directly, 13:59:01 would count as earlier than
    // 13:59:01.500, so the outcome must not depend on the milliseconds of the present moment.
    for (int ms : {0, 1, 500, 999}) {
        const QDateTime at(QDate(2018, 3, 7), QTime(13, 59, 1, ms));
        // A settings line as the decoder takes it, already split into its title and its value.
        const QStringList parts = {QStringLiteral("Time (HH:MM:SS):"), QStringLiteral("13:59:01")};
        const QStringList earlier = {QStringLiteral("Time (HH:MM:SS):"), QStringLiteral("13:59:00")};
        FileSettings s;
        // The date has to be set before the time line is decoded, since the time is only compared
        // with the present when the measurement is from the same day.
        s.measurementDate = at.date();
        QString error;
        EXPECT_FALSE(DataFileReader::decodeAndSetApplicationData(parts, s, at, &error)) << ms;
        EXPECT_EQ(error, QStringLiteral("Unacceptable measurement time detected.")) << ms;
        // Emptied so that the message of the refused start does not linger into the accepted one,
        // which uses the same settings object.
        error.clear();
        EXPECT_TRUE(DataFileReader::decodeAndSetApplicationData(earlier, s, at, &error)) << ms;
        EXPECT_EQ(s.measurementTime, QTime(13, 59, 0)) << ms;
    }
}

TEST(DataFileNames, ALongerNameThanTheBoxTakesIsCutOnReading)
{
    DataFileFormat::SettingsBlock b = block();
    // The limit is 25 characters: this name is cut after "shaded", which is its 25th. The second
    // name has exactly 25 and must come back whole.
    b.extName[0] = QStringLiteral("Garden north wall, shaded side");
    b.extName[1] = QString(25, QLatin1Char('x'));
    const Result r = read(dataFile(b, samples(kFullCount)));
    ASSERT_TRUE(r.accepted()) << core(r);
    EXPECT_EQ(r.settings.extName[0], QStringLiteral("Garden north wall, shaded"));
    EXPECT_EQ(r.settings.extName[1], b.extName[1]);
}

TEST(DataFileConfiguration, BlockAloneAndDataFileAlikeGiveTheSettings)
{
    const QByteArray config = DataFileWriter::settingsBlock(block(Fahrenheit), QLatin1Char(';'));
    // The second file also has samples. In configuration mode they are passed over, so its data
    // must be as empty as those of the block alone.
    for (const QByteArray &file : {config, dataFile(block(Fahrenheit), samples(2), QLatin1Char(';'))}) {
        const Result r = read(file, QLatin1Char(';'), Mode::Configuration);
        ASSERT_TRUE(r.accepted()) << core(r);
        EXPECT_EQ(r.settings.temperatureUnit, Fahrenheit);
        EXPECT_EQ(r.settings.thermBeta[1].value_or(0), 3435.0);
        EXPECT_TRUE(r.data.isEmpty());
    }
}

TEST(DataFileConfiguration, MissingSettingLineNamesWhatCouldNotBeRead)
{
    const QByteArray config = DataFileWriter::settingsBlock(block(), QLatin1Char('\t'));
    // The delimiter must be the one the block was written with. The message names the setting in
    // the reader's own words, not by the title of the missing line.
    const Result r = read(manipulated(config, "Display Channel Humidity Maximum Value:\t80\r\n", ""), '\t',
                          Mode::Configuration);
    EXPECT_EQ(core(r), "Humidity scale maximum value could not be read.");
}

} // namespace
