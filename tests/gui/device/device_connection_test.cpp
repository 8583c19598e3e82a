// Connection lifecycle of the main window on simulated probes: start-up, preferred
// probe, second instance, sensor ranges and thermistor parameters, suspend with its
// grace period, lost connection, disconnect by menu and at exit, foreign devices.
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include "device/DeviceArrival.h"
#include "device/DeviceRules.h"
#include "device/InstanceCheck.h"

#include "channels/SetupPanel.h"
#include "device/DeviceInfos.h"

#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace DeviceConnectionTests {

// This title heads both the warning about a lost connection and the question asked before a
// disconnect by menu. Counting messages by title alone therefore counts both kinds; kLostText has
// to be given as well to pick out the warning.
const char *const kDisconnectTitle = "Temperature Sensor Probe GUI - Disconnect Warning";
const char *const kLostText = "The connection to the device was lost!\nCheck USB-connection.\n\nYou can save some "
                              "measurement and/or\nconfiguration data before trying to reconnect.\n";
const char *const kParameterErrorTitle = "Temperature Sensor Probe GUI - Thermistor Parameter Error";
// The serial stands between the second and the third # sign of the path, so the tests that
// announce an arrival have to work with a probe named B0001.
const QString kProbePath = QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80F8#B0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");

// A limit of the measurement range as the settings dialog shows it.
QString rangeText(double value)
{
    // QString::number writes a decimal point whatever the locale is, so the text can be compared
    // directly: 999.0 * 1.8 + 32.0 gives "1830.20".
    return QString::number(value, 'f', 2);
}

// Time is simulated in these tests: the clock is moved by hand with advanceMs() and the timer's
// work is called directly through tick(). A test that wants to show elapsed time has to do both,
// the clock first and then the tick that notices it.
class DeviceConnection : public ::testing::Test
{
protected:
    WindowFixture f;

    // One readout as the acquisition timer would cause it. It does not advance the clock itself,
    // so several ticks in a row happen at the same simulated moment unless advanceMs() is called
    // between them.
    void tick() { f.window().readDataFromDevice(); }
    // The suspend is over once the probe is back: when it goes again, a new grace period
    // begins, without a discovery or a word.
    void expectANewSuspendWhenTheProbeGoes()
    {
        // The waits of a discovery run on the simulated clock and add to sleptMs(), so an
        // unchanged sum shows that no discovery ran. Both counts are taken before the probe goes,
        // because earlier connections have already added to them.
        const qint64 slept = f.clock().sleptMs();
        const int messages = f.prompt().messages().size();
        // The caller must have B0001 plugged in and connected. A failed ASSERT in a helper leaves
        // the helper but not the calling test, which is why the calls stand at the end of their
        // tests.
        ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("B0001")));
        f.clock().advanceMs(1000);
        tick();
        EXPECT_EQ(device().handle, HANDLE_SUSPENDED);
        EXPECT_EQ(f.clock().sleptMs(), slept);
        EXPECT_EQ(f.prompt().messages().size(), messages);
    }
    // B0001 plugged in, as the system announces it.
    void arrival() { f.window().winEvent(kDeviceInterfaceBroadcast, kProbePath); }
    // This is a reference to the window's own record and not a snapshot. A test that needs a value
    // from before a change has to copy it first.
    const DEVICE_SETTINGS &device() { return f.window().currentDevice(); }
    // The dialog is looked up by type in the window's object tree, so it has to be a child of the
    // window for the callers to get a usable pointer.
    DeviceInfos *infos() { return f.window().findChild<DeviceInfos *>(); }
    // The channel goes into the object name as its number, so the labels in the panel must be
    // named after the values of SENSOR_CHANNEL.
    QString measMinText(SENSOR_CHANNEL ch) { return f.panelLabel(QStringLiteral("measMinBox_%1").arg(ch)); }
    QString measMaxText(SENSOR_CHANNEL ch) { return f.panelLabel(QStringLiteral("measMaxBox_%1").arg(ch)); }
    void stop()
    {
        f.quit();
    }
    const char *kRangeTitle = "Temperature Sensor Probe GUI - Read from Device Error";
};

TEST_F(DeviceConnection, StartWithoutProbeConnectsNothing)
{
    f.probes(QList<SimProbeBuilder>{});
    f.start(WindowFixture::TimerAsLeft);
    EXPECT_EQ(device().handle, HANDLE_NONE);
    EXPECT_FALSE(f.window().acquisitionTimer()->isActive());
    EXPECT_EQ(f.access().connectCount(), 0);
    EXPECT_TRUE(f.deviceFieldText().isEmpty());
    EXPECT_FALSE(f.window().form().actionDevice_Infos->isEnabled());
    EXPECT_TRUE(f.prompt().messages().isEmpty());
}

// With a single probe the stored serial has no say: the probe is connected when nothing is stored,
// when an empty text is stored and when the stored serial belongs to a probe that is not there.
// The last case differs from two probes without a match, where none is connected.
TEST_F(DeviceConnection, OnlyProbeIsConnectedWhateverThePreferredSerial)
{
    // A null QString and an empty one compare equal in Qt, but isNull() tells them apart, so they
    // are run as two separate cases.
    for (const QString &preferred : {QString(), QStringLiteral(""), QStringLiteral("B9999")}) {
        SCOPED_TRACE(preferred.isNull() ? std::string("none stored") : preferred.toStdString());
        WindowFixture::setPreferredSerial(preferred);
        f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);

        const DEVICE_SETTINGS &d = device();
        EXPECT_TRUE(isOpenHandle(d.handle));
        EXPECT_TRUE(d.connected);
        EXPECT_EQ(d.serialNumber, QStringLiteral("B0001"));
        EXPECT_EQ(d.deviceType, DEVICE_TYPE_HQX01B);
        EXPECT_FALSE(d.driverRevision.isEmpty());
        // The count is 1 in each of the three passes, so it has to start over with the new set of
        // probes and must not add up over the restarts.
        EXPECT_EQ(f.access().connectCount(), 1);
        EXPECT_TRUE(f.window().acquisitionTimer()->isActive());
        EXPECT_EQ(f.window().acquisitionTimer()->interval(), 1000);
        EXPECT_EQ(f.deviceFieldText(), QStringLiteral("HQX01B (simulated) B0001"));
        EXPECT_TRUE(f.window().form().actionDevice_Infos->isEnabled());
        EXPECT_TRUE(f.window().form().settingsBox->isEnabled());
        EXPECT_TRUE(f.window().form().measurementPropertiesBox->isEnabled());
        EXPECT_TRUE(f.window().form().StartStopButton->isEnabled());
        // Row 2 of the information table holds the serial number and column 1 the values, so this
        // shows that the dialog was given the record of the new connection.
        EXPECT_EQ(infos()->model()->index(2, 1).data().toString(), QStringLiteral("B0001"));
        // The probe's own ranges (-40 … 125 °C) are taken without a word.
        EXPECT_DOUBLE_EQ(f.window().channelState(CHANNEL_TEMPERATURE).validMin, -40.0);
        EXPECT_DOUBLE_EQ(f.window().channelState(CHANNEL_TEMPERATURE).validMax, 125.0);
        EXPECT_TRUE(f.prompt().messages().isEmpty());
        // The window of this pass has to be ended before the next pass stores another serial,
        // since quitting with a connected probe writes that probe's serial as the preferred one.
        stop();
    }
}

// With two probes the stored serial decides, and it has to match as a whole. "B000" is the
// beginning of B0002 but connects nothing, and there is no fallback to the first probe as there is
// when nothing is stored.
TEST_F(DeviceConnection, PreferredProbeAmongTwo)
{
    struct Case {
        QString preferred;
        QString connected; // empty: none
    } const cases[] = {
        {QStringLiteral("B0002"), QStringLiteral("B0002")},
        {QStringLiteral("F0001"), QStringLiteral("F0001")},
        {QString(), QStringLiteral("F0001")}, // nothing preferred: the first listed
        {QStringLiteral("B000"), QString()},  // a part of a serial is not the serial
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preferred.toStdString());
        WindowFixture::setPreferredSerial(c.preferred);
        // B0002 is handed over first, yet F0001 is the one connected when nothing is preferred.
        // The first listed probe is thus the first one in the order of discovery, not in the order
        // of this list.
        f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0002"), SimProbeBuilder::firstRevision("F0001")});
    f.start(WindowFixture::TimerAsLeft);
        // For the case without a connection c.connected is a null string, which equals any empty
        // serial number in Qt.
        EXPECT_EQ(device().serialNumber, c.connected);
        EXPECT_EQ(isOpenHandle(device().handle), !c.connected.isEmpty());
        EXPECT_EQ(f.window().acquisitionTimer()->isActive(), !c.connected.isEmpty());
        stop();
    }
}

TEST_F(DeviceConnection, SecondInstanceShowsTheBoxAndConnectsNothing)
{
    // The process list has to be replaced before start(), because the check runs during start-up.
    // The program's own name appears twice, once for this process and once in capitals for the
    // other instance, with an unrelated process between them.
    InstanceCheck::setProcessLister([](QStringList *names) {
        *names = QStringList{InstanceCheck::ownExecutableName(), QStringLiteral("bash"),
                             InstanceCheck::ownExecutableName().toUpper()};
        return true;
    });
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);

    // The test must stop here if there is no message, because first() may not be called on an
    // empty list.
    ASSERT_EQ(f.prompt().messages().size(), 1);
    const ScriptedPrompt::Message &m = f.prompt().messages().first();
    EXPECT_EQ(m.kind, Prompt::Kind::Information);
    EXPECT_EQ(m.title, QStringLiteral("Korvane Temperature Sensor - Multiple Device Connection"));
    EXPECT_EQ(m.text, QStringLiteral("There is already another instance of this application running.<br><br>Please "
                                     "connect the desired device by menue action.<br><br>Hint: Do not connect a "
                                     "second time to a device that is already connected."));
    EXPECT_EQ(m.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(device().handle, HANDLE_NONE);
    EXPECT_TRUE(f.listedDevices().isEmpty());
    EXPECT_EQ(f.clock().sleptMs(), 0); // no discovery ran
    EXPECT_FALSE(f.window().acquisitionTimer()->isActive());
}

// The four channels show the different ways a limit can be out of bounds, and the checks follow
// the result from the warning texts through the stored valid range to the labels of the settings
// dialog. The last part repeats the reading by a typed parameter and by a new connection.
TEST_F(DeviceConnection, RangeLimitsOutOfBoundsAreReplacedWithAWarning)
{
    // Channel 1 has a minimum below -273.15 and keeps its maximum. Channels 2 and 3 have a maximum
    // that is not above the minimum, so the maximum is replaced by 100 for humidity and by 999 for
    // a temperature. On channel 4 both limits are replaced. That makes 1 + 1 + 1 + 2 = 5 warnings.
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")
               .range(1, -300.0, 125.0)
               .range(2, 20.0, 20.0)
               .range(3, -40.0, -40.0)
               .range(4, 1000.0, 1200.0)});
    f.start(WindowFixture::TimerAsLeft);
    ASSERT_TRUE(isOpenHandle(device().handle));

    // The list is held by reference, so the later checks for 6 and 11 messages see what was added
    // in the meantime. With a copy the size would stay at 5.
    const QList<ScriptedPrompt::Message> &m = f.prompt().messages();
    ASSERT_EQ(m.size(), 5);
    for (const ScriptedPrompt::Message &message : m) {
        EXPECT_EQ(message.title, QLatin1String(kRangeTitle));
        EXPECT_EQ(message.kind, Prompt::Kind::Warning);
        EXPECT_EQ(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    // The first text is written out in full, so the wording is compared with a literal. The other
    // four are built by sensorRangeWarningText() from the channel, whether the maximum is meant,
    // the value found and the value used instead.
    EXPECT_EQ(m[0].text, QStringLiteral("An Issue occured during reading data from device.\n\nUnexpected minimum "
                                        "temperature value -300.00 detected.\n\nDefault value -273.15 used.\n"));
    EXPECT_EQ(m[1].text, sensorRangeWarningText(CHANNEL_HUMIDITY, true, 20.0, 100.0));
    EXPECT_EQ(m[2].text, sensorRangeWarningText(CHANNEL_EXT_TEMPERATURE_1, true, -40.0, 999.0));
    EXPECT_EQ(m[3].text, sensorRangeWarningText(CHANNEL_EXT_TEMPERATURE_2, false, 1000.0, -273.15));
    EXPECT_EQ(m[4].text, sensorRangeWarningText(CHANNEL_EXT_TEMPERATURE_2, true, 1200.0, 999.0));

    // Limits that were in bounds must come through unchanged beside a replaced one, such as the
    // 125 of the temperature and the 20 of the humidity.
    const struct {
        SENSOR_CHANNEL channel;
        double minimum;
        double maximum;
    } expected[] = {{CHANNEL_TEMPERATURE, -273.15, 125.0},
                    {CHANNEL_HUMIDITY, 20.0, 100.0},
                    {CHANNEL_EXT_TEMPERATURE_1, -40.0, 999.0},
                    {CHANNEL_EXT_TEMPERATURE_2, -273.15, 999.0}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.channel);
        EXPECT_DOUBLE_EQ(f.window().channelState(e.channel).validMin, e.minimum);
        EXPECT_DOUBLE_EQ(f.window().channelState(e.channel).validMax, e.maximum);
        // The measurement range the settings dialog shows.
        EXPECT_EQ(measMinText(e.channel), rangeText(e.minimum));
        EXPECT_EQ(measMaxText(e.channel), rangeText(e.maximum));
    }

    // A thermistor parameter typed for TH2 has the range read again, without warnings:
    // the probe's minimum of 1000 °C is refused, nothing of it is stored, and the
    // parameter is taken back with its own warning.
    f.panelBox(QStringLiteral("r0Box_2"))->setValue(4700.0);
    ASSERT_EQ(m.size(), 6);
    EXPECT_EQ(m[5].title, QLatin1String(kParameterErrorTitle));
    EXPECT_DOUBLE_EQ(f.window().channelState(CHANNEL_EXT_TEMPERATURE_2).validMin, -273.15);
    EXPECT_DOUBLE_EQ(f.window().channelState(CHANNEL_EXT_TEMPERATURE_2).validMax, 999.0);
    EXPECT_EQ(measMinText(CHANNEL_EXT_TEMPERATURE_2), rangeText(-273.15));

    // The measurement range follows the display unit; the valid range stays in °C. A
    // range read at a (re)connection is converted into the unit chosen.
    f.chooseUnit(Fahrenheit);
    EXPECT_EQ(measMaxText(CHANNEL_EXT_TEMPERATURE_1), rangeText(999.0 * 1.8 + 32.0));
    // Choosing the probe that is already connected opens it again and reads its ranges anew, which
    // brings the same five warnings: 6 + 5 = 11.
    f.chooseDevice(QStringLiteral("B0001"));
    ASSERT_TRUE(isOpenHandle(device().handle));
    EXPECT_EQ(m.size(), 11); // the range warnings of the connection again
    EXPECT_DOUBLE_EQ(f.window().channelState(CHANNEL_EXT_TEMPERATURE_1).validMin, -40.0);
    EXPECT_DOUBLE_EQ(f.window().channelState(CHANNEL_EXT_TEMPERATURE_1).validMax, 999.0);
    // -40 is the same number in °C and °F, so this label alone could not show a conversion. The
    // maximum of 1830.20 and the temperature's minimum of -459.67 do.
    EXPECT_EQ(measMinText(CHANNEL_EXT_TEMPERATURE_1), rangeText(-40.0));
    EXPECT_EQ(measMaxText(CHANNEL_EXT_TEMPERATURE_1), rangeText(999.0 * 1.8 + 32.0));
    EXPECT_EQ(measMinText(CHANNEL_TEMPERATURE), rangeText(-273.15 * 1.8 + 32.0));
    // Humidity is not a temperature, so its limit must stay at 100 when the unit is changed.
    EXPECT_EQ(measMaxText(CHANNEL_HUMIDITY), rangeText(100.0));
}

TEST_F(DeviceConnection, ThermistorParametersAndOffsetsAreTakenAtConnection)
{
    // Sensor 3 of the probe is the first external thermistor. It alone gets special parameters, so
    // the 10000 and 25 expected for the second one show that the values of the two are not mixed
    // up.
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001").thermistor(3, 4700.0, 20.0, 3500.0)});
    f.start(WindowFixture::TimerAsLeft);
    SetupPanel *panel = f.window().setupPanel();
    EXPECT_DOUBLE_EQ(panel->getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 4700.0);
    EXPECT_DOUBLE_EQ(panel->getThermT0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 20.0);
    EXPECT_DOUBLE_EQ(panel->getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 3500.0);
    EXPECT_DOUBLE_EQ(panel->getThermR0(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 10000.0);
    EXPECT_DOUBLE_EQ(panel->getThermT0(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 25.0);
    // The limits the probe accepts.
    EXPECT_DOUBLE_EQ(panel->getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Minimum), 50.0);
    EXPECT_DOUBLE_EQ(panel->getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Maximum), 250000.0);
    EXPECT_DOUBLE_EQ(panel->getThermBeta(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Maximum), 10000.0);

    // The user's offsets stay over the parameters read at a (re)connection.
    // (The probe goes for a moment and is reconnected after the grace period.)
    SetupPanelInput::setOffset(*panel, CHANNEL_HUMIDITY, 3.0);
    ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("B0001")));
    // Pulling the probe changes nothing in the window by itself; the failing readout of this tick
    // leads to the suspend. Without it the grace period would not have begun when the clock is
    // moved.
    tick();
    ASSERT_EQ(device().handle, HANDLE_SUSPENDED);
    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("B0001")));
    // The grace period lasts 10000 ms and has to be exceeded, so 10001 ms is the smallest step
    // after which the next tick reconnects.
    f.clock().advanceMs(10001);
    tick();
    ASSERT_TRUE(isOpenHandle(device().handle));
    EXPECT_DOUBLE_EQ(panel->getOffset(CHANNEL_HUMIDITY), 3.0);
    EXPECT_DOUBLE_EQ(panel->getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 4700.0);
    // Humidity offsets are limited to ±10 %, the others to ±500.
    SetupPanelInput::setOffset(*panel, CHANNEL_HUMIDITY, 50.0);
    EXPECT_DOUBLE_EQ(panel->getOffset(CHANNEL_HUMIDITY), 10.0);
    SetupPanelInput::setOffset(*panel, CHANNEL_TEMPERATURE, -600.0);
    EXPECT_DOUBLE_EQ(panel->getOffset(CHANNEL_TEMPERATURE), -500.0);
}

// An error while the ranges are read at the connection gives no grace period: the window goes
// straight to HANDLE_NONE with the lost warning. An error in a later tick leads to
// HANDLE_SUSPENDED instead.
TEST_F(DeviceConnection, RangeReadErrorTakesTheLostConnectionPath)
{
    // The first read of the minimum of sensor 2 answers an I/O error. The fault is tied to that
    // one read, so the second connection further down gets its ranges.
    f.probes(
        QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001").status(2, 1, KVHQX_ERROR_IO, KVHQX_ATTR_MINIMUM)});
    f.start(WindowFixture::TimerAsLeft);
    EXPECT_EQ(f.messageCount(kDisconnectTitle, QString::fromLatin1(kLostText)), 1);
    EXPECT_EQ(device().handle, HANDLE_NONE);
    EXPECT_TRUE(f.deviceFieldText().isEmpty());
    EXPECT_FALSE(f.window().acquisitionTimer()->isActive());
    // The session opened for the failed connection must have been closed again, otherwise the
    // probe would stay occupied.
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), 0);
    // A lost connection leaves the automatic connection on: the probe plugged in again
    // is connected (its range reads well now).
    arrival();
    EXPECT_TRUE(isOpenHandle(device().handle));
    EXPECT_EQ(f.messageCount(kDisconnectTitle), 1);
}

// The suspend is followed from the failing readout over the full grace period to the reconnection.
// The limit is tested from both sides, at 10000 ms and at 10001 ms.
TEST_F(DeviceConnection, ErrorDuringATickSuspendsAndReconnectsAfterTheGracePeriod)
{
    // The second current-value read of the temperature answers an error; the first
    // one is the read that follows the connection.
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001").status(1, 2, KVHQX_ERROR_TIMEOUT)});
    f.start(WindowFixture::TimerAsLeft);
    const QString resource = f.probeBus().resourceOf(QStringLiteral("B0001"));
    ASSERT_TRUE(isOpenHandle(device().handle));
    // This makes sure that the connection has used up exactly one read of the temperature. If it
    // took more or fewer, the error would not fall into the tick below.
    ASSERT_EQ(f.probeBus().bus().readCount(resource, 1, KVHQX_ATTR_CURRENT), 1);

    tick();
    EXPECT_EQ(device().handle, HANDLE_SUSPENDED);
    // The serial is stored as soon as the probe is suspended, while the text in the device field
    // is already gone.
    EXPECT_EQ(WindowFixture::preferredSerial().toString(), QStringLiteral("B0001"));
    EXPECT_TRUE(f.deviceFieldText().isEmpty());
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), 0);

    const qint64 slept = f.clock().sleptMs();
    // The clock has not moved since the suspend, so ten steps of 1000 ms end exactly at the limit.
    // The tick in each step shows that the waiting ends by time and not by a number of readouts.
    for (int s = 1; s <= 10; ++s) {
        f.clock().advanceMs(1000);
        tick();
    }
    // Exactly 10 s: still waiting, no discovery yet.
    EXPECT_EQ(device().handle, HANDLE_SUSPENDED);
    EXPECT_EQ(f.clock().sleptMs(), slept);

    f.clock().advanceMs(1);
    tick();
    EXPECT_TRUE(isOpenHandle(device().handle));
    EXPECT_EQ(device().serialNumber, QStringLiteral("B0001"));
    // The second connection is a real one that opens the probe again. The suspended session had
    // been closed, as the session count above shows.
    EXPECT_EQ(f.access().connectCount(), 2);
    EXPECT_EQ(f.deviceFieldText(), QStringLiteral("HQX01B (simulated) B0001"));
    EXPECT_EQ(f.messageCount(kDisconnectTitle), 0);
    expectANewSuspendWhenTheProbeGoes();
}

TEST_F(DeviceConnection, ProbeBackWithinTheGracePeriodIsReconnected)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);
    ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("B0001")));
    tick();
    ASSERT_EQ(device().handle, HANDLE_SUSPENDED);

    // The probe is still missing at 5000 ms, and this tick must neither end the suspend nor start
    // the period again.
    f.clock().advanceMs(5000);
    tick();
    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("B0001")));
    // This makes 5000 + 5001 = 10001 ms since the suspend. No arrival is announced here, so the
    // tick after the grace period has to find the probe on its own.
    f.clock().advanceMs(5001);
    tick();

    EXPECT_TRUE(isOpenHandle(device().handle));
    EXPECT_EQ(device().serialNumber, QStringLiteral("B0001"));
    EXPECT_EQ(f.messageCount(kDisconnectTitle), 0);
    // The new session reads.
    const QString resource = f.probeBus().resourceOf(QStringLiteral("B0001"));
    // The count is taken after the reconnection, so the reads made while connecting do not pass
    // for reads of the following ticks.
    const qint64 reads = f.probeBus().bus().readCount(resource);
    for (int s = 0; s < 3; ++s) {
        f.clock().advanceMs(1000);
        tick();
    }
    EXPECT_GT(f.probeBus().bus().readCount(resource), reads);
    EXPECT_TRUE(isOpenHandle(device().handle));
}

// The reconnection runs inside the readout of a tick. If it left a readout set up twice, each
// later tick would read the temperature two times and the count would rise by 2.
TEST_F(DeviceConnection, ReconnectionDuringATickReadsEveryChannelOncePerTickAfterwards)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001").status(1, 2, KVHQX_ERROR_TIMEOUT)});
    f.start(WindowFixture::TimerAsLeft);
    const QString resource = f.probeBus().resourceOf(QStringLiteral("B0001"));
    tick();
    ASSERT_EQ(device().handle, HANDLE_SUSPENDED);
    f.clock().advanceMs(10001);
    tick(); // reconnects inside the tick
    ASSERT_TRUE(isOpenHandle(device().handle));

    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE(s);
        // The count is taken anew for each tick, so a tick with two reads cannot be hidden by one
        // with none, as it could in a sum over the three.
        const qint64 before = f.probeBus().bus().readCount(resource, 1, KVHQX_ATTR_CURRENT);
        f.clock().advanceMs(1000);
        tick();
        EXPECT_EQ(f.probeBus().bus().readCount(resource, 1, KVHQX_ATTR_CURRENT), before + 1);
    }
}

// This is the other end of the grace period: the probe does not come back. One discovery is made,
// the warning appears once and the window settles at HANDLE_NONE, from where ticks start nothing
// more.
TEST_F(DeviceConnection, ReadoutsFailingForMoreThanTenSecondsEndInOneAttemptAndTheLostWarning)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);
    ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("B0001")));
    tick();
    ASSERT_EQ(device().handle, HANDLE_SUSPENDED);

    // The discovery at start-up has already added its waits, so the checks below use the
    // difference to this value.
    const qint64 slept = f.clock().sleptMs();
    for (int s = 1; s <= 10; ++s) {
        f.clock().advanceMs(1000);
        tick();
    }
    EXPECT_EQ(f.clock().sleptMs(), slept);
    EXPECT_EQ(f.messageCount(kDisconnectTitle), 0);

    f.clock().advanceMs(1);
    tick();
    // One discovery (3 s of counting without a revision-B probe), then the warning.
    EXPECT_EQ(f.clock().sleptMs() - slept, 3000);
    EXPECT_EQ(f.messageCount(kDisconnectTitle, QString::fromLatin1(kLostText)), 1);
    EXPECT_EQ(device().handle, HANDLE_NONE);
    EXPECT_TRUE(f.deviceFieldText().isEmpty());
    // The lost probe stays the preferred one.
    EXPECT_EQ(WindowFixture::preferredSerial().toString(), QStringLiteral("B0001"));

    // Nothing more happens on later ticks.
    for (int s = 0; s < 15; ++s) {
        f.clock().advanceMs(1000);
        tick();
    }
    EXPECT_EQ(f.clock().sleptMs() - slept, 3000);
    EXPECT_EQ(f.prompt().messages().size(), 1);

    // The connection starts over: the probe plugged in again is connected, and when it
    // goes again it has its grace period.
    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("B0001")));
    // Replugging alone is not enough, since ticks no longer search once the connection is lost.
    // The window has to be told of the arrival.
    arrival();
    ASSERT_TRUE(isOpenHandle(device().handle));
    expectANewSuspendWhenTheProbeGoes();
}

TEST_F(DeviceConnection, MenuDisconnectAsksAndKeepsAutomaticConnectionOff)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);
    ASSERT_TRUE(isOpenHandle(device().handle));

    // The answer has to be set before the action is triggered, because the question is asked and
    // answered within trigger().
    f.prompt().answerMessage(QMessageBox::Cancel);
    // A disabled QAction ignores trigger(), so the entry is enabled first, whatever state the menu
    // has left it in.
    f.window().form().actionDisconnect_Device->setEnabled(true);
    f.window().form().actionDisconnect_Device->trigger();
    ASSERT_EQ(f.prompt().messages().size(), 1);
    // The reference points into the message list, so its checks come before the next request adds
    // another entry.
    const ScriptedPrompt::Message &question = f.prompt().messages().first();
    EXPECT_EQ(question.title, QLatin1String(kDisconnectTitle));
    EXPECT_EQ(question.text,
              QStringLiteral("\nAre you sure you want to disconnect the actual Temperature Sensor Probe device?"));
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(question.defaultButton, QMessageBox::Yes);
    EXPECT_TRUE(isOpenHandle(device().handle));

    f.prompt().answerMessage(QMessageBox::Yes);
    // This calls the same request without the menu. It asks as well, which is why two messages are
    // expected at the end of the tick loop below.
    f.window().deviceDisconnectRequest();
    EXPECT_EQ(device().handle, HANDLE_NONE);
    EXPECT_TRUE(device().serialNumber.isEmpty());
    // The serial is cleared from the current record but has to be stored as preferred before that,
    // so that the next start can find the probe.
    EXPECT_EQ(WindowFixture::preferredSerial().toString(), QStringLiteral("B0001"));
    EXPECT_TRUE(f.deviceFieldText().isEmpty());
    EXPECT_EQ(f.window().statusBar()->currentMessage(), QStringLiteral("Device disconnected"));
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), 0);

    // Neither a device arrival nor ticks connect again.
    const qint64 slept = f.clock().sleptMs();
    arrival();
    // Twelve seconds go past the grace period of ten, so a disconnect by menu that was mistaken
    // for a suspend would show itself by a discovery.
    for (int s = 0; s < 12; ++s) {
        f.clock().advanceMs(1000);
        tick();
    }
    EXPECT_EQ(device().handle, HANDLE_NONE);
    EXPECT_EQ(f.clock().sleptMs(), slept);
    EXPECT_EQ(f.prompt().messages().size(), 2);

    // A probe chosen in the device dialog still connects.
    f.chooseDevice(QStringLiteral("B0001"));
    EXPECT_EQ(f.listedDevices().size(), 1);
    EXPECT_TRUE(isOpenHandle(device().handle));
    EXPECT_EQ(device().serialNumber, QStringLiteral("B0001"));
}

TEST_F(DeviceConnection, DisconnectWhileLoggingEndsTheLogging)
{
    // Both ways of disconnecting must end the logging and release the Start button. They differ in
    // what they leave behind: after the menu the arrival connects nothing, after a loss it
    // connects the probe.
    for (bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "menu" : "lost");
        f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);
        f.window().form().StartStopButton->click();
        ASSERT_TRUE(f.window().form().StartStopButton->isChecked());
        ASSERT_TRUE(f.window().session().isLogging());

        if (byMenu)
            f.window().deviceDisconnectRequest();
        else
            f.window().deviceDisconnectRequest(true);
        EXPECT_EQ(device().handle, HANDLE_NONE);
        EXPECT_FALSE(f.window().form().StartStopButton->isChecked());
        EXPECT_FALSE(f.window().session().isLogging());
        // Only a disconnect by menu keeps the probe, plugged in again, from being connected.
        arrival();
        EXPECT_EQ(isOpenHandle(device().handle), !byMenu);
        stop();
    }
}

TEST_F(DeviceConnection, DeviceChangeIgnoresRecordsWithoutSerialAndSurvivesAVanishedProbe)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);
    // The handle is copied here, so it can be compared with whatever device() refers to after the
    // ignored requests.
    const ViSession handle = device().handle;
    ASSERT_TRUE(isOpenHandle(handle));

    f.window().deviceChange(nullptr);
    // The copy keeps its resource name and loses only the serial, so a missing serial by itself is
    // enough for the request to be ignored.
    DEVICE_SETTINGS noSerial = device();
    noSerial.serialNumber.clear();
    f.window().deviceChange(&noSerial);
    EXPECT_EQ(device().handle, handle);

    // A probe that is no longer listed: the current one is left, nothing is connected,
    // and the window keeps running.
    DEVICE_SETTINGS gone = device();
    gone.serialNumber = QStringLiteral("B0404");
    gone.resourceName = QStringLiteral("USB::0x7F3C::0x80F8::B0404::RAW");
    f.window().deviceChange(&gone);
    EXPECT_EQ(device().handle, HANDLE_NONE);
    // The preferred serial is still that of the probe that was left; the one that could not be
    // connected must not replace it.
    EXPECT_EQ(WindowFixture::preferredSerial().toString(), QStringLiteral("B0001"));
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), 0);
    // A tick without a connection has to pass quietly, with neither a suspend nor a warning.
    tick();
    EXPECT_TRUE(f.prompt().messages().isEmpty());
}

TEST_F(DeviceConnection, ExitStoresTheConnectedProbeAsPreferred)
{
    // Another serial is stored beforehand, so finding B0001 afterwards can come only from this run
    // and not from an earlier setting.
    WindowFixture::setPreferredSerial(QStringLiteral("B9999"));
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);
    f.quit();
    EXPECT_EQ(WindowFixture::preferredSerial().toString(), QStringLiteral("B0001"));
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), 0);

    // Without a probe the stored one stays.
    stop();
    f.probes(QList<SimProbeBuilder>{});
    f.start(WindowFixture::TimerAsLeft);
    f.quit();
    EXPECT_EQ(WindowFixture::preferredSerial().toString(), QStringLiteral("B0001"));
}

TEST_F(DeviceConnection, ForeignDeviceIsListedButNotConnected)
{
    // The probe is built like a revision B probe and differs in its device name, so the name is
    // what makes it foreign.
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("X0001").deviceName("Foreign Sensor")});
    f.start(WindowFixture::TimerAsLeft);
    ASSERT_EQ(f.listedDevices().size(), 1);
    EXPECT_EQ(device().handle, HANDLE_NONE);
    // The dialog keeps the record as discovery found it; the connection's own list
    // marks the device as foreign once it was opened.
    EXPECT_EQ(f.access().deviceList().first().deviceType, DEVICE_TYPE_OTHER);
    // The device had to be opened to be recognised as foreign, and that session must be closed
    // again.
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), 0);
    EXPECT_FALSE(f.window().acquisitionTimer()->isActive());
    EXPECT_TRUE(f.prompt().messages().isEmpty());
}

} // namespace DeviceConnectionTests
