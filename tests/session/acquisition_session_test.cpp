// The acquisition session on its own, with simulated probes and the manual clock: no
// window, no widget, no display (this program links Qt Core alone).
#include "FileBytes.h"
#include "ManualClockScope.h"
#include "SimProbeFixture.h"

#include "measurement/AcquisitionSession.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace session_test {

// A connection to the first probe the simulated bus lists, and a session reading it.
struct Bench {
    // Brings the session to the state most tests start from: connected, sensors found, tick count
    // at zero. With an empty bus it returns before any tick, which leaves a session without a
    // probe.
    explicit Bench(const QList<SimProbeBuilder> &probes) : sim(probes), session(connection)
    {
        const DeviceList &found = connection.discover();
        if (found.isEmpty())
            return;
        // A copy, because `open` gets a pointer to the entry and `take` then hands that same entry
        // to the connection.
        DEVICE_SETTINGS entry = found.first();
        if (connection.open(&entry))
            connection.take(entry);
        // The channels are available after three valid readings, as after a connection.
        session.requestLiveRefresh();
        // These ticks use up readings 1 to 3 of each simulated channel. Tests that script a
        // reading by its number count on this: the sample taken at once by startLogging is reading
        // 4.
        ticks(3);
        session.restartTickCount();
    }
    // Starts logging the way the window does: without averaging the first sample is
    // taken at once, at x = 0.
    AcquisitionSession::StartResult startLogging(const AcquisitionSession::LoggingTarget &target = {})
    {
        const AcquisitionSession::StartResult result = session.start(target);
        // With averaging on, the first value can only come at the end of an interval, so no sample
        // is forced. A failed header is no ProbeFailed, so the first sample is taken in that case
        // as well.
        if (result != AcquisitionSession::StartResult::ProbeFailed && !session.averaging()) {
            // The clock is not advanced before this tick, which puts the sample at x = 0.
            // Restarting the count afterwards gives the next sample a full interval: with an
            // interval of 2 it comes at x = 2.
            session.sampleAtNextTick();
            session.tick();
            session.restartTickCount();
        }
        return result;
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the tick, so n calls stand for n seconds, and the first tick
            // is already one second on.
            clock.advanceMs(1000);
            session.tick();
        }
    }
    QVector<double> logged(SENSOR_CHANNEL ch) const
    {
        // The y values in sample order, with not-measured markers included, so an index here
        // matches the index in the series and the remarks.
        QVector<double> ys;
        for (const QPointF &p : session.data().series[ch])
            ys.append(p.y());
        return ys;
    }

    // Members are built in this order and destroyed in reverse: the manual clock is in place
    // before the session exists, and the connection outlives the session that is built on it.
    ManualClockScope clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0))};
    SimProbeFixture sim;
    ProbeConnection connection;
    AcquisitionSession session;
};

// A live file in the csv layout, "live.csv" in dir.
AcquisitionSession::LoggingTarget csvTarget(const QTemporaryDir &dir)
{
    // The header fields keep their defaults unless a test sets them. `dir` has to outlive the use
    // of the file, because QTemporaryDir removes the directory when it is destroyed.
    AcquisitionSession::LoggingTarget target;
    target.path = dir.filePath(QStringLiteral("live.csv"));
    target.layout = LoggingLayout::Semicolon;
    return target;
}

// Constant readings let a test compare every sample with one number: 21.5 for the temperature, 40
// for the humidity and 5.25 for the first external temperature. The fourth sensor is absent.
SimProbeBuilder steadyProbe(const QString &serial)
{
    return SimProbeBuilder::revisionB(serial).constant(1, 21.5).constant(2, 40.0).constant(3, 5.25).absent(4);
}

TEST(AcquisitionSession, IdleTicksReadEveryChannelAndLogNothing)
{
    Bench b({steadyProbe("S0001")});
    ASSERT_TRUE(b.connection.isConnected());
    // Created after the Bench, so whatever the connection caused is not counted.
    QSignalSpy states(&b.session, &AcquisitionSession::stateChanged);

    b.ticks(3);

    EXPECT_EQ(b.session.state(), AcquisitionSession::State::Idle);
    EXPECT_TRUE(b.session.data().isEmpty());
    EXPECT_EQ(states.count(), 0);
    EXPECT_DOUBLE_EQ(b.session.channel(CHANNEL_TEMPERATURE).lastValue, 21.5);
    EXPECT_DOUBLE_EQ(b.session.channel(CHANNEL_HUMIDITY).lastValue, 40.0);
    EXPECT_EQ(b.session.channel(CHANNEL_TEMPERATURE).availability, CHANNEL_AVAILABLE);
}

TEST(AcquisitionSession, WithoutAProbeATickReadsNothing)
{
    // The constructor leaves early here, so the tick below is the first one this session gets.
    Bench b(QList<SimProbeBuilder>{});
    EXPECT_EQ(b.session.tick().readout, AcquisitionSession::Readout::NoProbe);
}

TEST(AcquisitionSession, LoggingTakesASampleAtOnceAndThenOneEveryInterval)
{
    // `xs` lists the expected sample times. An interval of 2 over 5 ticks gives 0, 2 and 4, and
    // the fifth tick has no sample due. An interval of 5 over 4 ticks leaves only the sample taken
    // at once.
    struct Case {
        int interval;
        int ticks;
        QVector<double> xs;
    } const cases[] = {
        {1, 3, {0, 1, 2, 3}},
        {2, 5, {0, 2, 4}},
        {5, 4, {0}},
        {10000, 3, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.interval);
        Bench b({steadyProbe("S0002")});
        // The external channels are logged only when asked for; the second one is left out on
        // purpose, and the last loop checks it.
        b.session.setMeasured(CHANNEL_EXT_TEMPERATURE_1, true);
        b.session.setInterval(c.interval);
        ASSERT_EQ(b.startLogging(), AcquisitionSession::StartResult::Started);
        b.ticks(c.ticks);
        QVector<double> xs;
        for (const QPointF &p : b.session.data().series[CHANNEL_TEMPERATURE])
            xs.append(p.x());
        EXPECT_EQ(xs, c.xs);
        // Remarks run parallel to the series: one entry per sample, also when it is empty.
        EXPECT_EQ(b.session.data().remarks.size(), c.xs.size());
        for (double t : b.logged(CHANNEL_EXT_TEMPERATURE_1))
            EXPECT_DOUBLE_EQ(t, 5.25);
        // Not measured: the marker, whatever the probe would say.
        for (double t : b.logged(CHANNEL_EXT_TEMPERATURE_2))
            EXPECT_TRUE(isNotMeasuredMarker(t));
    }
}

TEST(AcquisitionSession, AveragingLogsTheMeanOfTheInterval)
{
    // The Bench uses the first three values. The six ticks then read 20, 21, 22 and 23, 24, 25,
    // whose means are 21 and 24. A sample at once, or a tick of the setup leaking into the first
    // mean, would change these numbers.
    Bench b({SimProbeBuilder::revisionB("S0003").values(1, {20.0, 20.0, 20.0, 20.0, 21.0, 22.0, 23.0, 24.0, 25.0}, true)});
    b.session.setInterval(3);
    b.session.setAveraging(true);
    b.startLogging();
    b.ticks(6);
    ASSERT_EQ(b.logged(CHANNEL_TEMPERATURE).size(), 2);
    EXPECT_DOUBLE_EQ(b.logged(CHANNEL_TEMPERATURE)[0], 21.0);
    EXPECT_DOUBLE_EQ(b.logged(CHANNEL_TEMPERATURE)[1], 24.0);
}

TEST(AcquisitionSession, TheStopConditionEndsLoggingOnceAndKeepsTheData)
{
    // Each row runs more ticks than its stop condition needs, so samples logged after the stop
    // would show. The sample at x = 0 comes on top of the ticks: a target of 3 samples gives 4,
    // and manual logging ignores its target and gives 1 + 6 = 7.
    struct Case {
        int control;
        int target;
        int ticks;
        int expectedSamples;
        bool stops;
    } const cases[] = {
        {LoggingBySamples, 3, 10, 4, true}, // x = 0 … 3: the count of ticks reaches 3
        {LoggingByTime, 1, 5, 2, true},
        {LoggingManual, 3, 6, 7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control);
        Bench b({steadyProbe("S0004")});
        b.session.setStopCondition(c.control, c.target);
        // Both spies exist before the start, so the change to logging is counted too: one change
        // for the start and a second one only where logging stops.
        QSignalSpy states(&b.session, &AcquisitionSession::stateChanged);
        QSignalSpy complete(&b.session, &AcquisitionSession::loggingComplete);
        b.startLogging();
        b.ticks(c.ticks);
        EXPECT_EQ(b.session.data().count(), c.expectedSamples);
        EXPECT_EQ(b.session.isLogging(), !c.stops);
        EXPECT_EQ(complete.count(), c.stops ? 1 : 0);
        EXPECT_EQ(states.count(), c.stops ? 2 : 1);
        EXPECT_EQ(b.session.statistics().channel(CHANNEL_TEMPERATURE).measuredCount, c.expectedSamples);
    }
}

TEST(AcquisitionSession, StopEndsLoggingAndASecondStopDoesNothing)
{
    Bench b({steadyProbe("S0005")});
    QSignalSpy states(&b.session, &AcquisitionSession::stateChanged);
    b.startLogging();
    b.ticks(2);
    b.session.stop();
    b.session.stop();
    b.ticks(2);
    // One sample at the start and one for each of the two ticks; the ticks after the stop add
    // nothing.
    EXPECT_EQ(b.session.data().count(), 3);
    // The start and the first stop each signal once. A second stop that signalled again would make
    // this 3.
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states.at(1).at(0).value<AcquisitionSession::State>(), AcquisitionSession::State::Idle);
}

// A driver error is answered, not acted on: the connection stays as it is for its owner
// to decide, the failing channel and those after it hold their values, and the tick's
// sample is still formed.
TEST(AcquisitionSession, AReadErrorIsTheTicksOutcomeAndLeavesTheConnectionAlone)
{
    const ViStatus failure = static_cast<ViStatus>(0xBFFF0005);
    // The sixth reading of channel 2, the humidity, fails. Three readings go to the setup and the
    // fourth to the start, so the error comes on the second tick of the loop below.
    Bench b({steadyProbe("S0006").status(2, 6, failure)});
    b.session.setMeasured(CHANNEL_EXT_TEMPERATURE_1, true);
    b.startLogging();
    const ViSession handle = b.connection.current().handle;
    const int connections = b.connection.connectionCount();

    QSignalSpy statuses(&b.session, &AcquisitionSession::channelStatus);
    AcquisitionSession::TickOutcome outcome;
    // Runs tick by tick and stops at the error, so `outcome` describes the failing tick itself.
    // The limit of 4 keeps the test from looping forever if no error comes.
    for (int i = 0; i < 4 && outcome.readout != AcquisitionSession::Readout::ReadError; ++i) {
        b.clock.advanceMs(1000);
        // Cleared before each tick, so the count below covers the failing tick alone.
        statuses.clear();
        outcome = b.session.tick();
    }
    ASSERT_EQ(outcome.readout, AcquisitionSession::Readout::ReadError);
    EXPECT_EQ(static_cast<uint32_t>(outcome.status), 0xBFFF0005u);
    EXPECT_TRUE(outcome.sampleTaken);
    // Only the temperature answered in that tick.
    EXPECT_EQ(statuses.count(), 1);
    // The same handle and an unchanged connection count show that the session neither closed nor
    // reopened the probe.
    EXPECT_EQ(b.connection.current().handle, handle);
    EXPECT_EQ(b.connection.connectionCount(), connections);
    EXPECT_DOUBLE_EQ(b.logged(CHANNEL_HUMIDITY).last(), 40.0);
    EXPECT_DOUBLE_EQ(b.logged(CHANNEL_EXT_TEMPERATURE_1).last(), 5.25);
}

// Whatever a listener does inside a tick, no second tick runs inside it.
TEST(AcquisitionSession, ATickAskedForFromInsideATickDoesNothing)
{
    Bench b({steadyProbe("S0007")});
    b.session.setInterval(1);
    QVector<AcquisitionSession::Readout> inner;
    // The listener runs directly inside the tick that emits the signal, so its own call to tick is
    // nested. The nested call must answer Busy without reading, or each reading would set off the
    // next without end.
    QObject::connect(&b.session, &AcquisitionSession::channelStatus, &b.session,
                     [&] { inner.append(b.session.tick().readout); });
    b.startLogging();
    b.ticks(1);
    // Without this check, a signal that never came would leave the loop empty and the test would
    // pass without testing anything.
    ASSERT_FALSE(inner.isEmpty());
    for (AcquisitionSession::Readout r : inner)
        EXPECT_EQ(r, AcquisitionSession::Readout::Busy);
    // The sample at the start and the one of the single tick; the nested calls added none.
    EXPECT_EQ(b.session.data().count(), 2);
}

TEST(AcquisitionSession, AChangeOfUnitConvertsEverythingItKeepsAndIsARewrite)
{
    Bench b({steadyProbe("S0008")});
    b.session.setMeasured(CHANNEL_EXT_TEMPERATURE_1, true);
    b.session.setOffset(CHANNEL_TEMPERATURE, 1.0);
    b.startLogging();
    b.ticks(2);
    // The generation tells a reader of the data whether samples it has already taken over were
    // changed. A unit change alters them all, so the number must differ afterwards.
    const quint64 generation = b.session.dataGeneration();

    ASSERT_TRUE(b.session.setTemperatureUnit(Fahrenheit));
    EXPECT_NE(b.session.dataGeneration(), generation);
    // 22.5 °C (21.5 + 1) is 72.5 °F; the offset is now 1.8 °F.
    for (double t : b.logged(CHANNEL_TEMPERATURE))
        EXPECT_NEAR(t, 72.5, 1e-9);
    // An offset is a difference, so it is only scaled by 1.8; adding 32 as for a temperature would
    // give 33.8.
    EXPECT_NEAR(b.session.offset(CHANNEL_TEMPERATURE), 1.8, 1e-9);
    for (double h : b.logged(CHANNEL_HUMIDITY))
        EXPECT_DOUBLE_EQ(h, 40.0);
    // The marker has to stay outside the conversion. Treated as a temperature it would change its
    // value and could no longer be told from a reading.
    for (double t : b.logged(CHANNEL_EXT_TEMPERATURE_2))
        EXPECT_TRUE(isNotMeasuredMarker(t));
    // The statistics follow the converted data, so they cannot show a maximum in the old unit.
    EXPECT_NEAR(b.session.statistics().channel(CHANNEL_TEMPERATURE).maximum, 72.5, 1e-9);

    // New readings arrive in the new unit with the converted offset.
    b.ticks(1);
    EXPECT_NEAR(b.logged(CHANNEL_TEMPERATURE).last(), 72.5, 1e-9);

    // Kelvin and back to Celsius: the same values as at the start.
    ASSERT_TRUE(b.session.setTemperatureUnit(Kelvin));
    // 22.5 °C + 273.15. The stored values went through Fahrenheit first, so the comparison allows
    // for rounding.
    EXPECT_NEAR(b.logged(CHANNEL_TEMPERATURE).first(), 295.65, 1e-9);
    ASSERT_TRUE(b.session.setTemperatureUnit(Celsius));
    EXPECT_NEAR(b.logged(CHANNEL_TEMPERATURE).first(), 22.5, 1e-9);
    EXPECT_NEAR(b.logged(CHANNEL_EXT_TEMPERATURE_1).first(), 5.25, 1e-9);
    EXPECT_NEAR(b.session.offset(CHANNEL_TEMPERATURE), 1.0, 1e-9);

    // The same unit again is no change.
    const quint64 before = b.session.dataGeneration();
    // The false return and the unchanged generation let a caller skip a redraw or a rewrite.
    EXPECT_FALSE(b.session.setTemperatureUnit(Celsius));
    EXPECT_EQ(b.session.dataGeneration(), before);
}

TEST(AcquisitionSession, ReadingsAreInTheDisplayUnitWithTheOffsetWhileTheSensorIsBeingFound)
{
    // Logging that starts at once after a connection, before the three readings that
    // find each sensor: every sample and every summand is in the display unit with its
    // offset, from the first reading on.
    struct Case {
        // In Fahrenheit 21.5 °C is 70.7, and 72.5 with the offset of 1.8. In Kelvin it is 294.65,
        // so offsets of -0.5 and 2 give 294.15 and 296.65. Offsets are given in the display unit,
        // not in Celsius.
        int unit;
        double offset;
        bool averaging;
        int interval;
        double expected; // 21.5 °C with the offset, in the unit
    } const cases[] = {
        {Celsius, 0.0, false, 1, 21.5},    {Celsius, 1.0, false, 1, 22.5},   {Fahrenheit, 1.8, false, 1, 72.5},
        {Kelvin, -0.5, false, 1, 294.15},  {Fahrenheit, 0.0, true, 3, 70.7}, {Kelvin, 2.0, true, 2, 296.65},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << " " << c.offset << " " << c.averaging);
        Bench b({steadyProbe("S0020")});
        b.session.setTemperatureUnit(c.unit);
        b.session.setOffset(CHANNEL_TEMPERATURE, c.offset);
        b.session.setAveraging(c.averaging);
        b.session.setInterval(c.interval);
        // The Bench has already found the sensors; the reset starts the search again, so logging
        // begins with the first of the three readings. The unit and the offset set before it must
        // survive the reset.
        b.session.resetChannels();
        // Created after the reset, so only the new search is counted, not the one made by the
        // Bench.
        QSignalSpy found(&b.session, &AcquisitionSession::channelBecameAvailable);
        b.startLogging();
        // Without averaging, the start takes the first reading and the second of these ticks the
        // third. With averaging all readings come from these ticks, and four are enough for at
        // least one mean with an interval of 2 or 3.
        b.ticks(4);
        ASSERT_FALSE(b.logged(CHANNEL_TEMPERATURE).isEmpty());
        for (double t : b.logged(CHANNEL_TEMPERATURE))
            EXPECT_NEAR(t, c.expected, 1e-9);
        EXPECT_NEAR(b.session.channel(CHANNEL_TEMPERATURE).lastValue, c.expected, 1e-9);
        // The sensor is found on its third reading, with the value as shown.
        ASSERT_GE(found.count(), 1);
        EXPECT_EQ(found.first().at(0).value<SENSOR_CHANNEL>(), CHANNEL_TEMPERATURE);
        EXPECT_NEAR(found.first().at(1).toDouble(), c.expected, 1e-9);
    }
}

TEST(AcquisitionSession, ARepeatedLastValueIsNotConvertedAgain)
{
    // The probe has no new value on its 5th to 7th reading of TH0: the channel holds the
    // value it showed, in any unit and with any offset, and stays available.
    struct Case {
        int unit;
        double offset;
        double expected;
    } const cases[] = {{Celsius, 0.0, 21.5}, {Celsius, 1.0, 22.5}, {Fahrenheit, 1.8, 72.5}, {Kelvin, 0.0, 294.65}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        // Reading 4 is the sample at the start, so the first three of the four ticks below get no
        // new value and the last one gets a normal reading again.
        Bench b({steadyProbe("S0021")
                     .status(1, 5, KVHQX_WARN_NO_VALUE)
                     .status(1, 6, KVHQX_WARN_NOT_READY)
                     .status(1, 7, KVHQX_WARN_NO_VALUE)});
        b.session.setTemperatureUnit(c.unit);
        b.session.setOffset(CHANNEL_TEMPERATURE, c.offset);
        b.startLogging(); // the 4th reading
        b.ticks(4);
        EXPECT_EQ(b.logged(CHANNEL_TEMPERATURE).size(), 5);
        // A held value is already in the display unit with its offset. Converted once more, 72.5
        // °F would be taken for Celsius and become 162.5 before the offset, so a repeat has to be
        // passed on as it is.
        for (double t : b.logged(CHANNEL_TEMPERATURE))
            EXPECT_NEAR(t, c.expected, 1e-9);
        EXPECT_EQ(b.session.channel(CHANNEL_TEMPERATURE).availability, CHANNEL_AVAILABLE);
    }
}

TEST(AcquisitionSession, AnOffsetChangeReoffsetsTheLoggedDataAndTheirStatistics)
{
    Bench b({steadyProbe("S0009")});
    b.startLogging();
    b.ticks(2);
    const quint64 generation = b.session.dataGeneration();
    // The offset applies to samples already logged as well as to later ones: 40 - 2.5 = 37.5 for
    // all. Because old samples change, this counts as a rewrite with a new generation.
    b.session.setOffset(CHANNEL_HUMIDITY, -2.5);
    EXPECT_NE(b.session.dataGeneration(), generation);
    for (double h : b.logged(CHANNEL_HUMIDITY))
        EXPECT_DOUBLE_EQ(h, 37.5);
    EXPECT_DOUBLE_EQ(b.session.statistics().channel(CHANNEL_HUMIDITY).average, 37.5);
    // One more reading shows that the new offset is added once to fresh values, not on top of a
    // correction made twice.
    b.ticks(1);
    EXPECT_DOUBLE_EQ(b.logged(CHANNEL_HUMIDITY).last(), 37.5);
}

TEST(AcquisitionSession, TheLiveFileGetsTheHeaderAndOneRecordPerSample)
{
    Bench b({steadyProbe("S0010")});
    QTemporaryDir dir;
    AcquisitionSession::LoggingTarget target = csvTarget(dir);
    target.header.deviceName = QStringLiteral("HQX01B");
    target.header.serialNumber = QStringLiteral("S0010");
    ASSERT_EQ(b.startLogging(target), AcquisitionSession::StartResult::Started);
    b.ticks(2);
    // The file stays open between samples, and stop closes it, so the content is read only after
    // that.
    EXPECT_TRUE(b.session.isLoggingFileOpen());
    b.session.stop();
    EXPECT_FALSE(b.session.isLoggingFileOpen());

    const QList<QByteArray> lines = readAll(target.path).split('\n');
    // The expected header comes from the same formatter, so this test checks that the header is
    // written first, not how it is worded.
    const QByteArray header = LoggingFormat::header(LoggingLayout::Semicolon, target.header);
    EXPECT_TRUE(readAll(target.path).startsWith(header));
    // Records are recognised by their values, since the time in front of them differs from line to
    // line. One record at the start and two from the ticks make 3.
    int records = 0;
    for (const QByteArray &line : lines)
        records += line.contains(";21.5;40;") ? 1 : 0;
    EXPECT_EQ(records, 3);
}

TEST(AcquisitionSession, AFileThatCannotBeWrittenEndsLoggingAndKeepsTheSample)
{
    struct Case {
        LoggingLayout layout;
        AcquisitionSession::StartResult start;
    } const cases[] = {
        // A header fails at once; the caller gives the file up.
        {LoggingLayout::Text, AcquisitionSession::StartResult::StartedHeaderFailed},
        // No header: the first record fails.
        {LoggingLayout::Wxnow, AcquisitionSession::StartResult::Started},
    };
    for (const Case &c : cases) {
        Bench b({steadyProbe("S0011")});
        QSignalSpy failed(&b.session, &AcquisitionSession::loggingFileFailed);
        AcquisitionSession::LoggingTarget target;
        // On Linux this device can be opened, but every write to it fails for lack of space. That
        // gives a write error without filling a real disk.
        target.path = QStringLiteral("/dev/full");
        target.layout = c.layout;
        const AcquisitionSession::StartResult result = b.startLogging(target);
        EXPECT_EQ(result, c.start);
        // After a failed header, logging has started and waits for the caller's decision, which is
        // given here. In the other case the failing record ends logging by itself. Both ways must
        // lead to the same state, which the checks below share.
        if (result == AcquisitionSession::StartResult::StartedHeaderFailed)
            b.session.abandonLoggingFile();
        // One signal for each failure, with the path and a message for the user.
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("/dev/full"));
        EXPECT_FALSE(failed.at(0).at(1).toString().isEmpty());
        EXPECT_FALSE(b.session.isLogging());
        EXPECT_FALSE(b.session.isLoggingFileOpen());
        // The sample was formed before the write failed, so it stays in memory although the file
        // does not have it.
        EXPECT_EQ(b.session.data().count(), 1);
    }
}

TEST(AcquisitionSession, ClearingAndReplacingTheDataAreRewrites)
{
    Bench b({steadyProbe("S0012")});
    b.startLogging();
    b.ticks(1);
    b.session.stop();
    // Read again before each step, because clearing and replacing must each change the number on
    // their own.
    quint64 generation = b.session.dataGeneration();
    b.session.clearData();
    EXPECT_TRUE(b.session.data().isEmpty());
    EXPECT_NE(b.session.dataGeneration(), generation);

    LoggedData loaded;
    // The temperature channel has the value 1, so its two points are 11 and 13 and their average
    // is 12.
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        loaded.series[ch] = {QPointF(0, 10.0 + ch), QPointF(60, 12.0 + ch)};
    loaded.remarks = QStringList{QString(), QString()};
    // The offsets already contained in the loaded values, indexed by channel; the 0.5 stands at
    // the temperature's index.
    const double contained[CHANNEL_TABLE_SIZE] = {0.0, 0.5, 0.0, 0.0, 0.0};
    generation = b.session.dataGeneration();
    b.session.replaceData(std::move(loaded), contained);
    EXPECT_NE(b.session.dataGeneration(), generation);
    EXPECT_EQ(b.session.data().count(), 2);
    EXPECT_DOUBLE_EQ(b.session.statistics().channel(CHANNEL_TEMPERATURE).average, 12.0);
    // The loaded data contain an offset of 0.5: an offset of 0 takes it out.
    b.session.setOffset(CHANNEL_TEMPERATURE, 0.0);
    // The first point was 11.0 with 0.5 contained, so an offset of 0 gives 10.5. If the contained
    // offset were not remembered, the value would stay at 11.
    EXPECT_DOUBLE_EQ(b.logged(CHANNEL_TEMPERATURE).first(), 10.5);
}

TEST(AcquisitionSession, TicksWhileTheProbeIsAwayLogNotMeasuredSamplesOnTheTimeLine)
{
    Bench b({steadyProbe("S0020")});
    b.session.setMeasured(CHANNEL_EXT_TEMPERATURE_1, true);
    QTemporaryDir dir;
    AcquisitionSession::LoggingTarget target = csvTarget(dir);
    ASSERT_EQ(b.startLogging(target), AcquisitionSession::StartResult::Started);
    b.ticks(1);
    for (int i = 0; i < 2; ++i) {
        // Bench::ticks would read the probe, so the clock is advanced by hand and the tick without
        // a probe is called directly.
        b.clock.advanceMs(1000);
        const AcquisitionSession::TickOutcome away = b.session.tickWithoutProbe();
        EXPECT_EQ(away.readout, AcquisitionSession::Readout::NoProbe);
        EXPECT_TRUE(away.sampleTaken);
    }
    b.ticks(1);

    QVector<double> xs;
    for (const QPointF &p : b.session.data().series[CHANNEL_TEMPERATURE])
        xs.append(p.x());
    // The away samples take x = 2 and 3, so the probe's return lands at 4 and the time line has no
    // gap or shift.
    EXPECT_EQ(xs, (QVector<double>{0, 1, 2, 3, 4}));
    // -273.15 is the not-measured marker. It takes the place of the last value, which would look
    // like a reading that was never made.
    EXPECT_EQ(b.logged(CHANNEL_TEMPERATURE), (QVector<double>{21.5, 21.5, -273.15, -273.15, 21.5}));
    EXPECT_EQ(b.logged(CHANNEL_EXT_TEMPERATURE_1), (QVector<double>{5.25, 5.25, -273.15, -273.15, 5.25}));
    // Index 2 is the first away sample. The leading spaces are part of the remark's text.
    EXPECT_EQ(b.session.data().remarks.at(2), QStringLiteral("   probe away"));
    b.session.stop();
    // Every value of the away samples is "--" in the live file.
    const QByteArray bytes = readAll(target.path);
    // All four value columns are "--" in the two away records. In the three others only the last
    // is, because the second external temperature is not measured.
    EXPECT_EQ(bytes.count(";--;--;--;--\r\n"), 2) << text(bytes);
    EXPECT_EQ(bytes.count(";21.5;40;5.25;--\r\n"), 3) << text(bytes);
}

TEST(AcquisitionSession, AnAwaySampleIsWrittenWithoutValuesInEveryLayout)
{
    const QDateTime at(QDate(2026, 3, 1), QTime(10, 0, 5));
    // The values are the marker in all four places and stay the same throughout the test, so a
    // difference in the output can only come from the `probeAway` flag set next.
    LoggingSample sample{5, -273.15, -273.15, -273.15, -273.15, true, true};
    sample.probeAway = true;
    // The C locale fixes the decimal point and the month name, whatever the machine is set to.
    EXPECT_EQ(LoggingFormat::record(LoggingLayout::Text, sample, at, QLocale::c()),
              QByteArray("5\tMar 01 2026\t10:00:05\t--\t--\t--\t--\r\n"));
    EXPECT_EQ(LoggingFormat::record(LoggingLayout::Semicolon, sample, at, QLocale::c()),
              QByteArray("5;Mar 01 2026;10:00:05;--;--;--;--\r\n"));
    // This layout keeps its fields when values are missing and fills temperature and humidity with
    // dots. Its time has no seconds.
    EXPECT_EQ(LoggingFormat::record(LoggingLayout::Wxnow, sample, at, QLocale::c()),
              QByteArray("Mar 01 2026 10:00\r\n000/000g000t...r000p000P000h..b00000\r\n"));
    // A sample taken with the probe there is written as before.
    sample.probeAway = false;
    EXPECT_EQ(LoggingFormat::record(LoggingLayout::Semicolon, sample, at, QLocale::c()),
              QByteArray("5;Mar 01 2026;10:00:05;-273.15;-273.15;-273.15;-273.15\r\n"));
}

TEST(AcquisitionSession, AwayTicksWithAnIntervalTakeASampleOnlyWhenOneIsDue)
{
    Bench b({steadyProbe("S0021")});
    b.session.setInterval(3);
    ASSERT_EQ(b.startLogging(), AcquisitionSession::StartResult::Started);
    int taken = 0;
    for (int i = 0; i < 6; ++i) {
        b.clock.advanceMs(1000);
        taken += b.session.tickWithoutProbe().sampleTaken ? 1 : 0;
    }
    // Samples fall due on the third and sixth away tick. With the one at the start that makes
    // three, and the last stands at x = 6: ticks without a probe count towards the interval like
    // others.
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(b.session.data().count(), 3);
    EXPECT_DOUBLE_EQ(b.session.data().series[CHANNEL_HUMIDITY].last().x(), 6.0);
}

TEST(AcquisitionSession, TakingTheLoggedDataGoesOnLoggingOnTheSameTimeLine)
{
    Bench b({steadyProbe("S0022")});
    b.session.setStopCondition(LoggingBySamples, 5);
    ASSERT_EQ(b.startLogging(), AcquisitionSession::StartResult::Started);
    b.ticks(2);
    const quint64 generation = b.session.dataGeneration();
    // Moves the samples out and leaves the session empty but still logging. The caller now holds
    // the only copy of x = 0 to 2.
    const LoggedData first = b.session.takeLoggedData();
    EXPECT_EQ(first.count(), 3);
    EXPECT_EQ(first.remarks.size(), 3);
    EXPECT_TRUE(b.session.data().isEmpty());
    EXPECT_NE(b.session.dataGeneration(), generation);
    EXPECT_TRUE(b.session.isLogging());

    // More ticks than needed. The target of 5 counts from the start of logging, so only three more
    // samples come; counted from the taking, logging would have gone on past x = 5.
    b.ticks(10);
    // x = 3 … 5, then the stop condition (counted in ticks, not in held samples).
    QVector<double> xs;
    for (const QPointF &p : b.session.data().series[CHANNEL_TEMPERATURE])
        xs.append(p.x());
    EXPECT_EQ(xs, (QVector<double>{3, 4, 5}));
    EXPECT_FALSE(b.session.isLogging());
    // The statistics begin again with the held data: 3 samples, not the 6 logged in total.
    EXPECT_EQ(b.session.statistics().channel(CHANNEL_TEMPERATURE).measuredCount, 3);
}

TEST(AcquisitionSession, ReopeningTheLiveFileAppendsOrBeginsANewFileWhereTheOldOneWasMoved)
{
    Bench b({steadyProbe("S0023")});
    QTemporaryDir dir;
    AcquisitionSession::LoggingTarget target = csvTarget(dir);
    ASSERT_EQ(b.startLogging(target), AcquisitionSession::StartResult::Started);
    b.ticks(1);
    // In place: the records go on in the same file.
    ASSERT_TRUE(b.session.reopenLoggingFile());
    b.ticks(1);
    // One record from the start, one from the tick before the reopening and one from the tick
    // after it; a reopening that truncated the file would leave only 1.
    EXPECT_EQ(readAll(target.path).count(";21.5;40;--;--\r\n"), 3);
    // Moved away: the moved file keeps what it has, a new one is begun at the path.
    ASSERT_TRUE(QFile::rename(target.path, target.path + QStringLiteral(".1")));
    ASSERT_TRUE(b.session.reopenLoggingFile());
    EXPECT_EQ(b.session.loggingLayout(), LoggingLayout::Semicolon);
    // These two samples are x = 3 and 4, and they belong to the new file alone.
    b.ticks(2);
    // Stopping closes the file, so both files can be read in full, and the reopening at the end
    // finds no file and answers false.
    b.session.stop();
    EXPECT_EQ(readAll(target.path + QStringLiteral(".1")).count(";21.5;40;--;--\r\n"), 3);
    const QByteArray fresh = readAll(target.path);
    // The new file begins with the record of x = 3: the time line goes on and does not start again
    // at 0.
    EXPECT_TRUE(fresh.startsWith("3;")) << text(fresh);
    EXPECT_EQ(fresh.count(";21.5;40;--;--\r\n"), 2);
    // Without a file there is nothing to reopen.
    EXPECT_FALSE(b.session.reopenLoggingFile());
}

} // namespace session_test
