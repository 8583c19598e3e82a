// velmora-logger run as a user runs it: a process with a command line, simulated probes
// (VELMORA_SIM_PROBES) and the program's test clock (VELMORA_LOGGER_TEST_CLOCK, one
// second per tick, ticks every few milliseconds). What it writes is compared with what
// the desktop program's writers make of the same samples.
#include "FileBytes.h"
#include "LoggerProcess.h"
#include "SimProbeFixture.h"

#include "channels/ChannelDefaults.h"
#include "files/DataFileReader.h"
#include "files/DataFileWriter.h"
#include "files/LoggingFormat.h"
#include "measurement/MeasurementSettings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace logger_program_test {

using logger_process::kStart;
using logger_process::Logger;
using logger_process::Outcome;

SimProbeBuilder steadyProbe(const QString &serial)
{
    return SimProbeBuilder::revisionB(serial).constant(1, 21.5).constant(2, 40.0).constant(3, 5.25).absent(4);
}

LoggingHeaderInfo headerOf(const QString &serial)
{
    LoggingHeaderInfo info;
    info.external[0].name = QStringLiteral("TH1");
    info.external[1].name = QStringLiteral("TH2");
    info.deviceName = QStringLiteral("HQX01B (simulated)");
    info.serialNumber = serial;
    return info;
}

// The records the desktop program writes for samples x = 0, interval, … at the test
// clock's times, each sample the same values.
QByteArray records(LoggingLayout layout, int count, int interval, double t, double h,
                   std::optional<double> ext1 = std::nullopt, int firstX = 0)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const int x = firstX + i * interval;
        const LoggingSample sample{x, t, h, ext1.value_or(-273.15), -273.15, ext1.has_value(), false};
        bytes += LoggingFormat::record(layout, sample, kStart.addSecs(x), QLocale::c());
    }
    return bytes;
}

int lineCount(const QByteArray &bytes, const QByteArray &needle)
{
    return bytes.count(needle);
}

// --- listing and choosing the probe ---

TEST(LoggerProgram, ListNamesEveryProbeOneALine)
{
    SimProbeFixture sim({steadyProbe("LST001"), SimProbeBuilder::firstRevision("LST002")});
    Logger logger;
    const Outcome o = logger.run({QStringLiteral("--list")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    const QList<QByteArray> lines = o.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << text(o.out);
    // In the order of discovery: first-revision probes first.
    EXPECT_EQ(lines[0], QByteArray("USB0::0x7F3C::0x80F0::LST002::INSTR\tHQX01\tLST002\tSimulated probes"));
    EXPECT_EQ(lines[1], QByteArray("USB::0x7F3C::0x80F8::LST001::RAW\tHQX01B\tLST001\tSimulated probes"));
}

TEST(LoggerProgram, ListWithoutProbesSaysSoAndEndsWithTwo)
{
    SimProbeFixture sim(QList<SimProbeBuilder>{});
    Logger logger;
    const Outcome o = logger.run({QStringLiteral("--list")});
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_TRUE(o.out.isEmpty());
    EXPECT_TRUE(o.err.contains("no probe found")) << text(o.err);
}

TEST(LoggerProgram, ARunWithoutProbesEndsAtOnceWithTwo)
{
    SimProbeFixture sim(QList<SimProbeBuilder>{});
    Logger logger;
    const Outcome o = logger.run({QStringLiteral("--samples"), QStringLiteral("5")});
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_TRUE(o.err.contains("no probe found")) << text(o.err);
}

TEST(LoggerProgram, ProbeChoosesBySerialNumberAndAnUnknownOneEndsWithTwo)
{
    SimProbeFixture sim({steadyProbe("PRB001"), SimProbeBuilder::revisionB("PRB002").constant(1, 30.0).constant(2, 50.0)});
    Logger logger;
    const Outcome o = logger.run({QStringLiteral("--probe"), QStringLiteral("PRB002"), QStringLiteral("--samples"),
                                  QStringLiteral("2"), QStringLiteral("--log"), logger.path("live.txt")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    const QByteArray bytes = readAll(logger.path("live.txt"));
    EXPECT_TRUE(bytes.contains("S/N:PRB002")) << text(bytes);
    EXPECT_EQ(lineCount(bytes, "\t30.00\t50.00\t--\t--\r\n"), 3) << text(bytes);

    Logger other;
    const Outcome missing = other.run({QStringLiteral("--probe"), QStringLiteral("NOPE99")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains("no probe with the serial number NOPE99")) << text(missing.err);
}

TEST(LoggerProgram, WithoutProbeOptionTheProbeTheDesktopProgramPrefersIsLogged)
{
    SimProbeFixture sim({steadyProbe("PRF001"), SimProbeBuilder::revisionB("PRF002").constant(1, 30.0)});
    Logger logger;
    // The desktop program keeps the serial of the probe to prefer in its settings store.
    const QString store = logger.path("config/Korvane GmbH/Temperature Sensor Probe HQX 01.conf");
    QDir().mkpath(QFileInfo(store).path());
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[DeviceSettings]\nDevice%20Serial%20Number=PRF002\n");
    file.close();
    const Outcome o = logger.run({QStringLiteral("--samples"), QStringLiteral("2"), QStringLiteral("--log"),
                                  logger.path("live.txt")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    EXPECT_TRUE(readAll(logger.path("live.txt")).contains("S/N:PRF002"));
}

// --- the outputs, byte for byte ---

TEST(LoggerProgram, WithoutOutputsEachSampleIsACsvRecordOnStandardOutput)
{
    SimProbeFixture sim({steadyProbe("OUT001")});
    Logger logger;
    const Outcome o = logger.run({QStringLiteral("--samples"), QStringLiteral("3")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    EXPECT_EQ(text(o.out), text(records(LoggingLayout::Semicolon, 4, 1, 21.5, 40.0)));
}

TEST(LoggerProgram, TheLoggingFileIsTheDesktopProgramsByteForByteInEachLayout)
{
    struct Case {
        QString name;
        QStringList format;
        LoggingLayout layout;
    } const cases[] = {
        {QStringLiteral("live.txt"), {}, LoggingLayout::Text},
        {QStringLiteral("live.csv"), {}, LoggingLayout::Semicolon},
        {QStringLiteral("wxnow.txt"), {}, LoggingLayout::Wxnow},
        {QStringLiteral("live.log"), {QStringLiteral("--format"), QStringLiteral("csv")}, LoggingLayout::Semicolon},
        {QStringLiteral("live.csv"), {QStringLiteral("--format"), QStringLiteral("wxnow")}, LoggingLayout::Wxnow},
    };
    SimProbeFixture sim({steadyProbe("BYT001")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + c.format.join(QLatin1Char(' ')).toStdString());
        Logger logger;
        const Outcome o = logger.run(QStringList{QStringLiteral("--samples"), QStringLiteral("5"),
                                                 QStringLiteral("--log"), logger.path(c.name)}
                                     + c.format);
        EXPECT_EQ(o.exitCode, 0) << text(o.err);
        EXPECT_TRUE(o.out.isEmpty());
        const QByteArray expected =
            LoggingFormat::header(c.layout, headerOf(QStringLiteral("BYT001"))) + records(c.layout, 6, 1, 21.5, 40.0);
        EXPECT_EQ(text(readAll(logger.path(c.name))), text(expected));
    }
}

// The data file the desktop program writes for the samples, with the run's settings.
DataFileFormat::SettingsBlock defaultBlock(const QString &serial, const QDateTime &start)
{
    DataFileFormat::SettingsBlock b;
    b.date = start.date();
    b.time = start.time();
    b.deviceName = QStringLiteral("HQX01B (simulated)");
    b.serialNumber = serial;
    b.guiRevision = QStringLiteral(VELMORA_VERSION);
    b.driverRevision = QStringLiteral("1.0.0 (simulated)");
    b.firmwareRevision = QStringLiteral("1.00 (simulated)");
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        DataFileFormat::ChannelSettings &c = b.channel[ch];
        c.measured = c.displayed = ch == CHANNEL_TEMPERATURE || ch == CHANNEL_HUMIDITY;
        c.displayMinimum = ChannelDefaults::kBarMinimum[ch];
        c.displayMaximum = ChannelDefaults::kBarMaximum[ch];
        c.limitLow = ChannelDefaults::kWindowLow[ch];
        c.limitHigh = ChannelDefaults::kWindowHigh[ch];
    }
    return b;
}

LoggedData steadySamples(int count)
{
    LoggedData data;
    for (int i = 0; i < count; ++i) {
        data.series[CHANNEL_TEMPERATURE].append(QPointF(i, 21.5));
        data.series[CHANNEL_HUMIDITY].append(QPointF(i, 40.0));
        data.series[CHANNEL_EXT_TEMPERATURE_1].append(QPointF(i, -273.15));
        data.series[CHANNEL_EXT_TEMPERATURE_2].append(QPointF(i, -273.15));
        // The readout's remark: the absent TH2 has no value.
        data.remarks.append(QStringLiteral("   TH2 no value "));
    }
    return data;
}

QByteArray dataFileBytes(const DataFileFormat::SettingsBlock &block, const LoggedData &data)
{
    DataFileWriter::SampleColumns columns;
    // The simulated probe's lower limits (°C) of the channels.
    columns.lowerLimit[CHANNEL_TEMPERATURE] = -40.0;
    columns.lowerLimit[CHANNEL_HUMIDITY] = 0.0;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    DataFileWriter::writeDataFile(out, block, QLatin1Char('\t'), data, columns);
    return out.data();
}

DataFileReader::Result readDataFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QString names[2] = {QStringLiteral("TH1"), QStringLiteral("TH2")};
    return DataFileReader::read(file, DataFileFormat::delimiterForFileName(path), DataFileReader::Mode::Data,
                                kStart.addDays(1), names);
}

TEST(LoggerProgram, TheDataFileIsTheDesktopProgramsByteForByteAndLoads)
{
    SimProbeFixture sim({SimProbeBuilder::revisionB("DAT001").constant(1, 21.5).constant(2, 40.0).absent(3).absent(4)});
    Logger logger;
    const Outcome o = logger.run({QStringLiteral("--samples"), QStringLiteral("4"), QStringLiteral("--data-file"),
                                  logger.path("data.txt")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    DataFileFormat::SettingsBlock block = defaultBlock(QStringLiteral("DAT001"), kStart);
    block.loggingControl = LoggingBySamples;
    block.numberOfSamples = 4;
    LoggedData data = steadySamples(5);
    for (QString &remark : data.remarks)
        remark = QStringLiteral("   TH1 no value    TH2 no value ");
    EXPECT_EQ(text(readAll(logger.path("data.txt"))), text(dataFileBytes(block, data)));
    const DataFileReader::Result read = readDataFile(logger.path("data.txt"));
    EXPECT_TRUE(read.accepted()) << read.errorCore.toStdString();
    EXPECT_EQ(read.data.count(), 5);
}

TEST(LoggerProgram, AtTheSampleMaximumTheDataFileIsWrittenAsANumberedPartAndANewOneBegins)
{
    SimProbeFixture sim({steadyProbe("ROT001")});
    Logger logger;
    logger.setEnv(QStringLiteral("VELMORA_LOGGER_PART_SAMPLES"), QStringLiteral("4"));
    const Outcome o = logger.run({QStringLiteral("--samples"), QStringLiteral("9"), QStringLiteral("--data-file"),
                                  logger.path("data.txt")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    // x = 0 … 9: two full parts of 4, the last 2 in the file named.
    const struct {
        const char *name;
        int count;
        int firstX;
    } parts[] = {{"data-0001.txt", 4, 0}, {"data-0002.txt", 4, 4}, {"data.txt", 2, 8}};
    for (const auto &part : parts) {
        SCOPED_TRACE(part.name);
        const DataFileReader::Result read = readDataFile(logger.path(QString::fromLatin1(part.name)));
        ASSERT_TRUE(read.accepted()) << read.errorCore.toStdString();
        EXPECT_EQ(read.data.count(), part.count);
        // Each part starts at its first sample.
        EXPECT_DOUBLE_EQ(read.data.series[CHANNEL_TEMPERATURE].first().x(), 0.0);
        EXPECT_EQ(QDateTime(read.settings.measurementDate, read.settings.measurementTime), kStart.addSecs(part.firstX));
    }
    EXPECT_FALSE(QFile::exists(logger.path("data-0003.txt")));

    // With averaging a part starts one interval before its first sample, as an averaged
    // logging does: x = 2, 4 in the first part, 2 in the second (x = 6 of the run).
    Logger averaged;
    averaged.setEnv(QStringLiteral("VELMORA_LOGGER_PART_SAMPLES"), QStringLiteral("2"));
    ASSERT_EQ(averaged.run({QStringLiteral("--interval"), QStringLiteral("2"), QStringLiteral("--average"),
                            QStringLiteral("--samples"), QStringLiteral("3"), QStringLiteral("--data-file"),
                            averaged.path("data.txt")})
                  .exitCode,
              0);
    const DataFileReader::Result first = readDataFile(averaged.path("data-0001.txt"));
    const DataFileReader::Result rest = readDataFile(averaged.path("data.txt"));
    ASSERT_TRUE(first.accepted() && rest.accepted());
    EXPECT_DOUBLE_EQ(first.data.series[CHANNEL_TEMPERATURE].first().x(), 2.0);
    EXPECT_EQ(QDateTime(first.settings.measurementDate, first.settings.measurementTime), kStart);
    EXPECT_EQ(rest.data.count(), 1);
    EXPECT_DOUBLE_EQ(rest.data.series[CHANNEL_TEMPERATURE].first().x(), 2.0);
    EXPECT_EQ(QDateTime(rest.settings.measurementDate, rest.settings.measurementTime), kStart.addSecs(4));
}

// --- the settings ---

TEST(LoggerProgram, IntervalDurationUnitAndAveragingAreTheDesktopProgramsRecords)
{
    SimProbeFixture sim({SimProbeBuilder::revisionB("SET001")
                             .values(1, {20.0, 22.0}, false)
                             .constant(2, 40.0)
                             .absent(3)
                             .absent(4)});
    {
        SCOPED_TRACE("interval 2, duration 6 s, °F");
        Logger logger;
        const Outcome o = logger.run({QStringLiteral("--interval"), QStringLiteral("2"), QStringLiteral("--duration"),
                                      QStringLiteral("6"), QStringLiteral("--unit"), QStringLiteral("F"),
                                      QStringLiteral("--log"), logger.path("live.csv")});
        EXPECT_EQ(o.exitCode, 0) << text(o.err);
        const QByteArray bytes = readAll(logger.path("live.csv"));
        EXPECT_TRUE(bytes.contains("Measurement Interval:2\r\n")) << text(bytes);
        EXPECT_TRUE(bytes.contains("Temperature[\xb0" "F]")) << text(bytes);
        QList<QByteArray> xs;
        for (const QByteArray &line : bytes.split('\n')) {
            if (line.contains(";Mar 01 2026;"))
                xs.append(line.left(line.indexOf(';')));
        }
        EXPECT_EQ(xs, (QList<QByteArray>{"0", "2", "4", "6"}));
        // 20 and 22 °C alternate with each readout (three before logging starts): every
        // sample falls on a 22 °C, 71.6 °F.
        EXPECT_EQ(lineCount(bytes, ";71.6;40;--;--\r\n"), 4) << text(bytes);
    }
    {
        SCOPED_TRACE("averaging over 2 s");
        Logger logger;
        const Outcome o = logger.run({QStringLiteral("--interval"), QStringLiteral("2"), QStringLiteral("--average"),
                                      QStringLiteral("--samples"), QStringLiteral("3"), QStringLiteral("--log"),
                                      logger.path("live.csv")});
        EXPECT_EQ(o.exitCode, 0) << text(o.err);
        const QByteArray bytes = readAll(logger.path("live.csv"));
        EXPECT_TRUE(bytes.contains("Averaging:ON\r\n")) << text(bytes);
        // Each interval averages one reading of 20 and one of 22; averaging takes no
        // sample at x = 0.
        EXPECT_EQ(lineCount(bytes, ";21;40;--;--\r\n"), 3) << text(bytes);
        EXPECT_FALSE(bytes.contains("\r\n0;")) << text(bytes);
    }
}

TEST(LoggerProgram, AConfigurationTheDesktopProgramExportedSetsTheRunAndTheCommandLineOverridesIt)
{
    SimProbeFixture sim({steadyProbe("CFG001")});
    Logger logger;
    DataFileFormat::SettingsBlock block = defaultBlock(QStringLiteral("CFG001"), kStart.addDays(-1));
    block.temperatureUnit = Kelvin;
    block.channel[CHANNEL_TEMPERATURE].offset = 0.5;
    block.channel[CHANNEL_EXT_TEMPERATURE_1].measured = true;
    block.channel[CHANNEL_EXT_TEMPERATURE_1].displayed = true;
    block.extName[0] = QStringLiteral("Fridge");
    block.measurementInterval = 5;
    block.loggingControl = LoggingBySamples;
    block.numberOfSamples = 3;
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        for (double *value : {&block.channel[ch].displayMinimum, &block.channel[ch].displayMaximum,
                              &block.channel[ch].limitLow, &block.channel[ch].limitHigh})
            *value += 273.15;
    }
    // What the desktop program's "export configuration" writes.
    QFile config(logger.path("settings.txt"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(DataFileWriter::settingsBlock(block, QLatin1Char('\t')));
    config.close();

    const Outcome o = logger.run({QStringLiteral("--config"), logger.path("settings.txt"), QStringLiteral("--interval"),
                                  QStringLiteral("1"), QStringLiteral("--log"), logger.path("live.csv")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    LoggingHeaderInfo info = headerOf(QStringLiteral("CFG001"));
    info.temperatureUnit = Kelvin;
    info.external[0].displayed = true;
    info.external[0].name = QStringLiteral("Fridge");
    const QByteArray bytes = readAll(logger.path("live.csv"));
    const QByteArray header = LoggingFormat::header(LoggingLayout::Semicolon, info);
    // The header's thermistor block holds the probe's range for the parameters; the
    // rest is compared line by line.
    EXPECT_TRUE(bytes.startsWith(header.left(header.indexOf("Fridge")))) << text(bytes);
    // 21.5 °C + 0.5 K offset in kelvin, TH1 5.25 °C; the interval of the command line,
    // the samples of the configuration.
    EXPECT_EQ(text(bytes.mid(bytes.indexOf("\r\n0;") + 2)),
              text(records(LoggingLayout::Semicolon, 4, 1, 295.15, 40.0, 278.4)));
}

TEST(LoggerProgram, ADataFileServesAsConfigurationToo)
{
    SimProbeFixture sim({steadyProbe("CFG002")});
    Logger first;
    ASSERT_EQ(first.run({QStringLiteral("--unit"), QStringLiteral("K"), QStringLiteral("--interval"), QStringLiteral("3"),
                         QStringLiteral("--average"), QStringLiteral("--samples"), QStringLiteral("2"),
                         QStringLiteral("--data-file"), first.path("data.txt")})
                  .exitCode,
              0);
    Logger second;
    // The reader takes no measurement that starts now or later: the second run is a day on.
    second.setEnv(QStringLiteral("VELMORA_LOGGER_TEST_CLOCK"), kStart.addDays(1).toString(Qt::ISODate));
    const Outcome o = second.run({QStringLiteral("--config"), first.path("data.txt"), QStringLiteral("--log"),
                                  second.path("live.csv")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    const QByteArray bytes = readAll(second.path("live.csv"));
    EXPECT_TRUE(bytes.contains("Measurement Interval:3\r\nAveraging:ON\r\n")) << text(bytes);
    // Its samples setting too: x = 3 and 6 (averaging has no sample at 0), in kelvin.
    EXPECT_EQ(lineCount(bytes, ";294.65;40;--;--\r\n"), 2) << text(bytes);
}

// --- bad command lines and outputs ---

TEST(LoggerProgram, BadValuesAreRefusedWithTheirMessageAndOne)
{
    SimProbeFixture sim({steadyProbe("BAD001")});
    const struct {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{QStringLiteral("--interval"), QStringLiteral("0")}, "--interval takes a whole number from 1 to 10000, not \"0\""},
        {{QStringLiteral("--interval"), QStringLiteral("10001")}, "--interval takes a whole number from 1 to 10000"},
        {{QStringLiteral("--unit"), QStringLiteral("X")}, "--unit takes C, F or K, not \"X\""},
        {{QStringLiteral("--samples"), QStringLiteral("1")}, "--samples takes a whole number from 2 to 1000000"},
        {{QStringLiteral("--duration"), QStringLiteral("soon")}, "--duration takes a whole number"},
        {{QStringLiteral("--format"), QStringLiteral("csv")}, "--format needs --log"},
        {{QStringLiteral("--metrics"), QStringLiteral("nowhere")}, "--metrics:"},
        {{QStringLiteral("--no-such-option")}, "Unknown option 'no-such-option'"},
        {{QStringLiteral("--config"), QStringLiteral("missing.txt")}, "cannot read the configuration missing.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        Logger logger;
        const Outcome o = logger.run(c.arguments);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_TRUE(o.err.contains(c.message)) << text(o.err);
        EXPECT_TRUE(o.out.isEmpty());
    }
}

TEST(LoggerProgram, AConfigurationTheReaderRejectsEndsWithItsMessageAndOne)
{
    SimProbeFixture sim({steadyProbe("BAD002")});
    Logger logger;
    QFile config(logger.path("broken.txt"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("Korvane Temperature Sensor Probe HQX01 Data Export\r\n\r\nTemperature Unit:\tpints\r\n");
    config.close();
    const Outcome o = logger.run({QStringLiteral("--config"), logger.path("broken.txt")});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.err.contains("An Error occured during reading data from file.")) << text(o.err);
}

TEST(LoggerProgram, AnOutputThatCannotBeWrittenEndsWithThree)
{
    SimProbeFixture sim({steadyProbe("UNW001")});
    const struct {
        const char *option;
        const char *message;
    } cases[] = {{"--log", "cannot write the logging file"}, {"--data-file", "cannot write the data file"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        Logger logger;
        const Outcome o = logger.run({QString::fromLatin1(c.option), logger.path("no-such-folder/out.txt"),
                                      QStringLiteral("--samples"), QStringLiteral("3")});
        EXPECT_EQ(o.exitCode, 3);
        EXPECT_TRUE(o.err.contains(c.message)) << text(o.err);
    }
    // A folder where the file should be: nothing can be written there either.
    Logger logger;
    QDir().mkpath(logger.path("taken.txt"));
    const Outcome o = logger.run({QStringLiteral("--data-file"), logger.path("taken.txt")});
    EXPECT_EQ(o.exitCode, 3);
}

TEST(LoggerProgram, AMetricsAddressThatCannotBeBoundEndsWithThree)
{
    SimProbeFixture sim({steadyProbe("UNW002")});
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    Logger logger;
    const Outcome o = logger.run({QStringLiteral("--metrics"), QStringLiteral("127.0.0.1:%1").arg(taken.serverPort())});
    EXPECT_EQ(o.exitCode, 3);
    EXPECT_TRUE(o.err.contains("cannot serve the metrics")) << text(o.err);
}

// --- the probe goes away ---

TEST(LoggerProgram, AnUnpluggedProbeIsLoggedAsNotMeasuredUntilItIsBackAndTheRunGoesOn)
{
    // 4 channel reads a tick: the warm-up takes 3 ticks, then the probe answers 3 more
    // ticks and goes; it comes back 15 s later.
    SimProbeFixture sim({steadyProbe("UNP001").unplugAfterReads(24).replugAfterMs(15000)});
    Logger logger;
    const Outcome o = logger.run({QStringLiteral("--samples"), QStringLiteral("30"), QStringLiteral("--log"),
                                  logger.path("live.csv"), QStringLiteral("--data-file"), logger.path("data.txt")});
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    EXPECT_TRUE(o.err.contains("probe UNP001 went away at 2026-03-01T10:00:0")) << text(o.err);
    EXPECT_TRUE(o.err.contains("probe UNP001 is back at 2026-03-01T10:00:")) << text(o.err);

    const QByteArray bytes = readAll(logger.path("live.csv"));
    QList<QByteArray> lines;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.contains(";Mar 01 2026;"))
            lines.append(line);
    }
    // The time line is whole: x = 0 … 30.
    ASSERT_EQ(lines.size(), 31) << text(bytes);
    for (int x = 0; x < lines.size(); ++x)
        EXPECT_TRUE(lines[x].startsWith(QByteArray::number(x) + ';')) << lines[x].toStdString();
    const int away = lineCount(bytes, ";--;--;--;--\r\n");
    EXPECT_GE(away, 10) << text(bytes);
    // TH1 is not measured by default.
    EXPECT_EQ(lineCount(bytes, ";21.5;40;--;--\r\n") + away, 31) << text(bytes);
    EXPECT_TRUE(lines.last().endsWith(";21.5;40;--;--\r")) << text(bytes);

    const DataFileReader::Result read = readDataFile(logger.path("data.txt"));
    EXPECT_TRUE(read.accepted()) << read.errorCore.toStdString();
    EXPECT_EQ(read.data.count(), 31);
}

// --- signals ---

int recordsIn(const QString &path)
{
    return lineCount(readAll(path), ";Mar 01 2026;");
}

TEST(LoggerProgram, SigtermAndSigintEndTheRunWithCompleteRecordsAndTheDataFile)
{
    SimProbeFixture sim({steadyProbe("SIG001")});
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        Logger logger;
        logger.setEnv(QStringLiteral("VELMORA_LOGGER_TICK_MS"), QStringLiteral("20"));
        logger.start({QStringLiteral("--log"), logger.path("live.csv"), QStringLiteral("--data-file"),
                      logger.path("data.txt")});
        ASSERT_TRUE(Logger::waitUntil([&] { return recordsIn(logger.path("live.csv")) >= 5; }));
        logger.signal(number);
        const Outcome o = logger.finish(20000);
        EXPECT_EQ(o.exitCode, 0) << text(o.err);
        const QByteArray bytes = readAll(logger.path("live.csv"));
        EXPECT_TRUE(bytes.endsWith(";21.5;40;--;--\r\n")) << text(bytes);
        const DataFileReader::Result read = readDataFile(logger.path("data.txt"));
        ASSERT_TRUE(read.accepted()) << read.errorCore.toStdString();
        // Every record logged is in the data file.
        EXPECT_EQ(read.data.count(), recordsIn(logger.path("live.csv")));
    }
}

TEST(LoggerProgram, SighupReopensTheLoggingFileAfterItWasMovedAway)
{
    SimProbeFixture sim({steadyProbe("HUP001")});
    Logger logger;
    logger.setEnv(QStringLiteral("VELMORA_LOGGER_TICK_MS"), QStringLiteral("20"));
    logger.start({QStringLiteral("--log"), logger.path("live.csv")});
    ASSERT_TRUE(Logger::waitUntil([&] { return recordsIn(logger.path("live.csv")) >= 3; }));
    // As logrotate does: move the file, then ask for a reopen. Records written in
    // between still go to the moved file (it is still open).
    ASSERT_TRUE(QFile::rename(logger.path("live.csv"), logger.path("live.csv.1")));
    logger.signal(SIGHUP);
    ASSERT_TRUE(Logger::waitUntil([&] { return recordsIn(logger.path("live.csv")) >= 3; }));
    logger.signal(SIGTERM);
    const Outcome o = logger.finish(20000);
    EXPECT_EQ(o.exitCode, 0) << text(o.err);

    const QByteArray old = readAll(logger.path("live.csv.1"));
    const QByteArray fresh = readAll(logger.path("live.csv"));
    const QByteArray header = LoggingFormat::header(LoggingLayout::Semicolon, headerOf(QStringLiteral("HUP001")));
    EXPECT_TRUE(old.startsWith(header));
    EXPECT_TRUE(old.endsWith("\r\n"));
    // The new file reads on its own: the header again, then the run's records going on.
    EXPECT_TRUE(fresh.startsWith(header)) << text(fresh);
    const QByteArray lastOld = old.mid(old.lastIndexOf("\r\n", old.size() - 3) + 2);
    const QByteArray firstNew = fresh.mid(header.size(), fresh.indexOf("\r\n", header.size()) - header.size() + 2);
    EXPECT_EQ(firstNew.left(firstNew.indexOf(';')).toInt(), lastOld.left(lastOld.indexOf(';')).toInt() + 1)
        << text(lastOld) << " / " << text(firstNew);
    // A SIGHUP while the file is in place appends to it (tested through the count: no
    // record is lost or repeated).
}

TEST(LoggerProgram, SighupWithTheFileInPlaceKeepsEveryRecord)
{
    SimProbeFixture sim({steadyProbe("HUP002")});
    Logger logger;
    logger.setEnv(QStringLiteral("VELMORA_LOGGER_TICK_MS"), QStringLiteral("20"));
    logger.start({QStringLiteral("--log"), logger.path("live.csv"), QStringLiteral("--data-file"),
                  logger.path("data.txt")});
    ASSERT_TRUE(Logger::waitUntil([&] { return recordsIn(logger.path("live.csv")) >= 3; }));
    logger.signal(SIGHUP);
    const int before = recordsIn(logger.path("live.csv"));
    ASSERT_TRUE(Logger::waitUntil([&] { return recordsIn(logger.path("live.csv")) >= before + 3; }));
    logger.signal(SIGTERM);
    const Outcome o = logger.finish(20000);
    EXPECT_EQ(o.exitCode, 0) << text(o.err);
    const QByteArray bytes = readAll(logger.path("live.csv"));
    const QByteArray header = LoggingFormat::header(LoggingLayout::Semicolon, headerOf(QStringLiteral("HUP002")));
    EXPECT_EQ(bytes.count(header), 1);
    const DataFileReader::Result read = readDataFile(logger.path("data.txt"));
    ASSERT_TRUE(read.accepted()) << read.errorCore.toStdString();
    EXPECT_EQ(read.data.count(), recordsIn(logger.path("live.csv")));
}

} // namespace logger_program_test
