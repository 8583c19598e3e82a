// Texts of the live logging file, byte for byte: header and records of the text,
// ";" and wxnow layouts, number formats and the layout chosen by a dialog filter.
#include "files/LoggingFormat.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pins LoggingFormat's output by comparing complete byte strings, so a changed space, separator or
// digit fails a test. Nothing here opens a file: each test hands LoggingFormat a filled-in struct
// or plain value and checks what comes back. Header tests vary one shared LoggingHeaderInfo,
// record tests run a table of samples through one parameterized body, and the rest check the
// number, unit, encoding and filter helpers. Locale and time are passed to the record calls as
// arguments, which keeps the expected dates independent of the machine.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
// The single-digit day, minute and second make missing zero padding show up in the expected text.
const QDateTime kNow(QDate(2018, 3, 7), QTime(14, 5, 9));

// Sets no display flag and no sensor constants for the external channels; tests that want a
// channel's block fill in its whole entry.
LoggingHeaderInfo defaultHeaderInfo()
{
    LoggingHeaderInfo info;
    info.deviceName = QStringLiteral("HQX01B");
    info.serialNumber = QStringLiteral("SIM0001");
    info.measurementInterval = 10;
    info.averaging = true;
    info.temperatureUnit = 0;
    info.external[0].name = QStringLiteral("TH1");
    info.external[1].name = QStringLiteral("TH2");
    return info;
}

// The struct is filled by position, so the parameter order has to follow the member order of
// LoggingSample. A swap among the four doubles would still compile.
LoggingSample sample(int t, double temperature, double humidity, double e1, double e2, bool m1, bool m2)
{
    return LoggingSample{t, temperature, humidity, e1, e2, m1, m2};
}

TEST(LogfileHeader, TextLayoutWithDefaultsAndNoExternalChannelShown)
{
    // TH1 and TH2 keep their columns although neither channel is displayed, so the column count
    // stays fixed. The literals are split after \xB0 because a hex escape takes in every hex digit
    // that follows, and C is one.
    EXPECT_EQ(text(LoggingFormat::header(LoggingLayout::Text, defaultHeaderInfo())),
              text("Korvane Environment Measurement\r\n"
                         "Device:HQX01B\r\n"
                         "S/N:SIM0001\r\n"
                         "Measurement Interval:10\r\n"
                         "Averaging:ON\r\n"
                         "Time [s]\tDate\tTime\tTemperature[\xB0"
                         "C]\tHumidity[%]\tTH1[\xB0"
                         "C]\tTH2[\xB0"
                         "C]\r\n"));
}

TEST(LogfileHeader, SemicolonLayoutWithBothExternalBlocksInFahrenheit)
{
    LoggingHeaderInfo info = defaultHeaderInfo();
    info.averaging = false;
    info.measurementInterval = 1;
    info.temperatureUnit = 1;
    // The leading true is what makes the channel's block appear. Values are chosen for the general
    // number format: whole numbers lose their decimals, 4700.5 keeps one and 1e6 turns into 1e+06.
    info.external[0] = {true, QStringLiteral("Garden"), -55.0, 150.0, 10000.0, 25.0, 3988.0};
    info.external[1] = {true, QStringLiteral("Cellar"), -273.15, 999.0, 4700.5, 0.5, 1e6};
    // Only the column heads follow the chosen unit: the Min and Max lines stay in °C, with
    // unconverted values, while the columns say °F.
    EXPECT_EQ(text(LoggingFormat::header(LoggingLayout::Semicolon, info)),
              text("Korvane Environment Measurement\r\n"
                         "Device:HQX01B\r\n"
                         "S/N:SIM0001\r\n"
                         "Measurement Interval:1\r\n"
                         "Averaging:OFF\r\n"
                         "Exernal Temperature Channel 1: Garden\r\n"
                         "\tMin \xB0"
                         "C: -55\r\n"
                         "\tMax \xB0"
                         "C: 150\r\n"
                         "\tR0: 10000\r\n"
                         "\tT0: 25\r\n"
                         "\tBeta: 3988\r\n"
                         "Exernal Temperature Channel 2: Cellar\r\n"
                         "\tMin \xB0"
                         "C: -273.15\r\n"
                         "\tMax \xB0"
                         "C: 999\r\n"
                         "\tR0: 4700.5\r\n"
                         "\tT0: 0.5\r\n"
                         "\tBeta: 1e+06\r\n"
                         "Time [s];Date;Time;Temperature[\xB0"
                         "F];Humidity[%];Garden[\xB0"
                         "F];Cellar[\xB0"
                         "F]\r\n"));
}

TEST(LogfileHeader, OnlyTheDisplayedExternalChannelHasABlockAndKelvinHasNoDegree)
{
    LoggingHeaderInfo info = defaultHeaderInfo();
    info.temperatureUnit = 2;
    info.external[1] = {true, QStringLiteral("TH2"), -40.0, 125.0, 10000.0, 25.0, 3435.0};
    info.external[0].minimumCelsius = 1.0; // not displayed: never written
    // This local hides the text() helper for the rest of the test, so the checks below work on the
    // QByteArray itself.
    const QByteArray text = LoggingFormat::header(LoggingLayout::Text, info);
    EXPECT_FALSE(text.contains("Channel 1"));
    // Running from the Averaging line to the column heads, the expected piece also proves that
    // nothing stands between them but the block of channel 2.
    EXPECT_TRUE(text.contains("Averaging:ON\r\nExernal Temperature Channel 2: TH2\r\n\tMin \xB0"
                              "C: -40\r\n\tMax \xB0"
                              "C: 125\r\n\tR0: 10000\r\n\tT0: 25\r\n\tBeta: 3435\r\nTime [s]\t"));
    EXPECT_TRUE(text.endsWith("Temperature[K]\tHumidity[%]\tTH1[K]\tTH2[K]\r\n"));
}

TEST(LogfileHeader, WxnowHasNone)
{
    EXPECT_TRUE(LoggingFormat::header(LoggingLayout::Wxnow, defaultHeaderInfo()).isEmpty());
    EXPECT_TRUE(LoggingFormat::header(LoggingLayout::None, defaultHeaderInfo()).isEmpty());
}

// One row of the record table: the layout and sample go in, expected holds the complete bytes of
// the record including its line ends.
struct RecordCase {
    const char *name;
    LoggingLayout layout;
    LoggingSample sample;
    QByteArray expected;
};

class LogfileRecord : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(LogfileRecord, BytesAsStored)
{
    // Date and time come from kNow and not from the sample's seconds, which is why the rows with 5
    // and 120 seconds both show 14:05:09. The name is printed on failure because parameterized
    // cases are otherwise told apart by index.
    const RecordCase &c = GetParam();
    EXPECT_EQ(text(LoggingFormat::record(c.layout, c.sample, kNow, kEnglish)), text(c.expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LogfileRecord,
    ::testing::Values(
        RecordCase{"text, externals unmeasured", LoggingLayout::Text,
                   sample(5, 23.41, 45.2, -273.15, -273.15, false, false),
                   "5\tMar 07 2018\t14:05:09\t23.41\t45.20\t--\t--\r\n"},
        RecordCase{"text, externals measured", LoggingLayout::Text,
                   sample(120, -5.3, 100.0, 21.3, -0.004, true, true),
                   "120\tMar 07 2018\t14:05:09\t-5.30\t100.00\t21.30\t-0.00\r\n"},
        RecordCase{"semicolon, general numbers for temperature and humidity", LoggingLayout::Semicolon,
                   sample(0, 23.4, 45.0, 21.3, 0.0, true, false), "0;Mar 07 2018;14:05:09;23.4;45;21.30;--\r\n"},
        RecordCase{"semicolon, unmeasured temperature", LoggingLayout::Semicolon,
                   sample(7, -273.15, 0.5, 0.0, 19.99, false, true),
                   "7;Mar 07 2018;14:05:09;-273.15;0.5;--;19.99\r\n"},
        RecordCase{"wxnow example", LoggingLayout::Wxnow, sample(10, 23.7, 45.2, 0.0, 0.0, false, false),
                   "Mar 07 2018 14:05\r\n000/000g000t023r000p000P000h45b00000\r\n"},
        RecordCase{"wxnow negative temperature keeps its sign in three characters", LoggingLayout::Wxnow,
                   sample(20, -5.9, 5.9, 0.0, 0.0, false, false),
                   "Mar 07 2018 14:05\r\n000/000g000t-05r000p000P000h05b00000\r\n"},
        RecordCase{"wxnow humidity of 100 takes three characters", LoggingLayout::Wxnow,
                   sample(30, 0.4, 100.0, 0.0, 0.0, false, false),
                   "Mar 07 2018 14:05\r\n000/000g000t000r000p000P000h100b00000\r\n"},
        RecordCase{"wxnow truncates toward zero", LoggingLayout::Wxnow,
                   sample(40, -273.15, 99.99, 0.0, 0.0, false, false),
                   "Mar 07 2018 14:05\r\n000/000g000t-273r000p000P000h99b00000\r\n"},
        RecordCase{"wxnow small negative temperature", LoggingLayout::Wxnow,
                   sample(50, -0.4, 0.0, 0.0, 0.0, false, false),
                   "Mar 07 2018 14:05\r\n000/000g000t000r000p000P000h00b00000\r\n"},
        RecordCase{"no layout, nothing", LoggingLayout::None, sample(1, 1, 1, 1, 1, true, true), QByteArray()}));

TEST(LogfileRecordDate, DayAndTimeArePaddedAndTheMonthComesFromTheLocale)
{
    // Midnight on the first of a month needs padding in the day and in all three time fields.
    const QDateTime early(QDate(2019, 12, 1), QTime(0, 0, 0));
    EXPECT_EQ(
        text(LoggingFormat::record(LoggingLayout::Text, sample(1, 1.0, 2.0, 0, 0, false, false), early, kEnglish)),
        "1\tDec 01 2019\t00:00:00\t1.00\t2.00\t--\t--\r\n");
    const QLocale german(QLocale::German, QLocale::Germany);
    // Bound to a name first: Qt 5 converts an unnamed raw-data string in place.
    const QString monthName = german.monthName(12, QLocale::ShortFormat);
    // The expected month is taken from the same locale data the record uses, so the test does not
    // depend on how Qt abbreviates it, and is converted to Latin-1 like the file's bytes.
    const QByteArray month = monthName.toLatin1();
    EXPECT_EQ(text(LoggingFormat::record(LoggingLayout::Wxnow, sample(1, 1.0, 2.0, 0, 0, false, false), early, german)),
              text(month + " 01 2019 00:00\r\n000/000g000t001r000p000P000h02b00000\r\n"));
}

TEST(LogfileNumbers, GeneralAndFixedFormats)
{
    // General keeps six significant digits, so 123456.7 rounds to 123457 and 1e6, needing seven,
    // takes an exponent; on the small side 0.0001 stays plain and 0.00001 does not. Fixed gives
    // 1.00 for 1.005 because the nearest double lies just below it.
    const struct {
        double value;
        const char *general;
        const char *fixed;
    } cases[] = {{25.0, "25", "25.00"},       {0.5, "0.5", "0.50"},          {3988.0, "3988", "3988.00"},
                 {-273.15, "-273.15", "-273.15"}, {1e6, "1e+06", "1000000.00"}, {0.0001, "0.0001", "0.00"},
                 {0.00001, "1e-05", "0.00"},  {123456.7, "123457", "123456.70"}, {1.005, "1.005", "1.00"}};
    for (const auto &c : cases) {
        EXPECT_EQ(LoggingFormat::generalNumber(c.value), QLatin1String(c.general)) << c.value;
        EXPECT_EQ(LoggingFormat::fixed2(c.value), QLatin1String(c.fixed)) << c.value;
    }
}

TEST(LogfileNumbers, DecimalPointIgnoresTheLocale)
{
    // A default-constructed QLocale copies the current default. It must be put back at the end,
    // since the default is shared by the whole process and would leak into later tests; the checks
    // between are EXPECT, which do not leave the function early.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LoggingFormat::generalNumber(23.5), QStringLiteral("23.5"));
    EXPECT_EQ(LoggingFormat::fixed2(23.5), QStringLiteral("23.50"));
    QLocale::setDefault(previous);
}

TEST(LogfileBytes, Latin1WithCarriageReturnLineFeed)
{
    // The two UTF-8 bytes of the degree sign become the single byte B0, and each bare \n gains a
    // \r.
    EXPECT_EQ(text(LoggingFormat::toFileBytes(QString::fromUtf8("a\xC2\xB0\nb\n"))), "a\xB0\r\nb\r\n");
    // Characters beyond Latin-1 cannot be stored.
    EXPECT_EQ(text(LoggingFormat::toFileBytes(QString::fromUtf8("\xE2\x82\xAC"))), "?");
    EXPECT_EQ(LoggingFormat::unitText(0).toLatin1(), QByteArray("\xB0"
                                                                "C"));
    EXPECT_EQ(LoggingFormat::unitText(1).toLatin1(), QByteArray("\xB0"
                                                                "F"));
    EXPECT_EQ(LoggingFormat::unitText(2), QStringLiteral("K"));
    // A unit code outside 0 to 2, here -1, yields an empty text.
    EXPECT_TRUE(LoggingFormat::unitText(-1).isEmpty());
}

TEST(LogfileLayout, TheChosenFilterDecidesTheLayout)
{
    // Two filters share *.txt, so the extension alone cannot tell Text from wxnow. An empty or
    // unlisted filter maps to None, the layout that has neither header nor records.
    const struct {
        const char *filter;
        LoggingLayout layout;
    } cases[] = {{"Text Files (*.txt)", LoggingLayout::Text},
                 {"Comma separated text file (*.csv)", LoggingLayout::Semicolon},
                 {"wxnow file (*.txt)", LoggingLayout::Wxnow},
                 {"", LoggingLayout::None},
                 {"All Files (*)", LoggingLayout::None}};
    for (const auto &c : cases)
        EXPECT_EQ(LoggingFormat::layoutForFilter(QLatin1String(c.filter)), c.layout) << c.filter;
}

} // namespace
