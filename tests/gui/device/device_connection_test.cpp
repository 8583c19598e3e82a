// Connection lifecycle of the main window on simulated probes: start-up, preferred
// probe, second instance, sensor ranges and thermistor parameters, suspend with its
// grace period, lost connection, disconnect by menu and at exit, foreign devices.
#include "device_window_fixture.h"

#include "channels/SetupPanel.h"
#include "device/DeviceInfos.h"
#include "device/DeviceRules.h"

#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>

namespace {

class DeviceConnection : public DeviceWindowTest
{
protected:
    void tick() { window->readDataFromDevice(); }
    void stop()
    {
        window.reset();
        probes.reset();
    }
    const char *kRangeTitle = "Temperature Sensor Probe GUI - Read from Device Error";
};

TEST_F(DeviceConnection, StartWithoutProbeConnectsNothing)
{
    start({});
    EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
    EXPECT_FALSE(window->acquisitionTimer()->isActive());
    EXPECT_EQ(access->connectCount(), 0);
    EXPECT_TRUE(access->deviceField().text().isEmpty());
    EXPECT_FALSE(window->form().actionDevice_Infos->isEnabled());
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(DeviceConnection, OnlyProbeIsConnectedWhateverThePreferredSerial)
{
    for (const QString &preferred : {QString(), QStringLiteral(""), QStringLiteral("B9999")}) {
        SCOPED_TRACE(preferred.isNull() ? std::string("none stored") : preferred.toStdString());
        setPreferredSerial(preferred);
        start({SimProbeBuilder::revisionB("B0001")});

        const DEVICE_SETTINGS &d = access->currentDevice();
        EXPECT_TRUE(isOpenHandle(d.handle));
        EXPECT_TRUE(d.connected);
        EXPECT_EQ(d.serialNumber, QStringLiteral("B0001"));
        EXPECT_EQ(d.deviceType, DEVICE_TYPE_HQX01B);
        EXPECT_FALSE(d.driverRevision.isEmpty());
        EXPECT_EQ(access->connectCount(), 1);
        EXPECT_TRUE(window->acquisitionTimer()->isActive());
        EXPECT_EQ(window->acquisitionTimer()->interval(), 1000);
        EXPECT_EQ(access->deviceField().text(), QStringLiteral("HQX01B (simulated) B0001"));
        EXPECT_TRUE(window->form().actionDevice_Infos->isEnabled());
        EXPECT_TRUE(window->form().settingsBox->isEnabled());
        EXPECT_TRUE(window->form().measurementPropertiesBox->isEnabled());
        EXPECT_TRUE(window->form().StartStopButton->isEnabled());
        EXPECT_EQ(access->deviceInfos()->model()->index(2, 1).data().toString(), QStringLiteral("B0001"));
        // The probe's own ranges (-40 … 125 °C) are taken without a word.
        EXPECT_DOUBLE_EQ(access->channel(CHANNEL_TEMPERATURE).validMin, -40.0);
        EXPECT_DOUBLE_EQ(access->channel(CHANNEL_TEMPERATURE).validMax, 125.0);
        EXPECT_TRUE(prompt.messages().isEmpty());
        stop();
    }
}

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
        setPreferredSerial(c.preferred);
        start({SimProbeBuilder::revisionB("B0002"), SimProbeBuilder::firstRevision("F0001")});
        EXPECT_EQ(access->currentDevice().serialNumber, c.connected);
        EXPECT_EQ(isOpenHandle(access->currentDevice().handle), !c.connected.isEmpty());
        EXPECT_EQ(window->acquisitionTimer()->isActive(), !c.connected.isEmpty());
        stop();
    }
}

TEST_F(DeviceConnection, SecondInstanceShowsTheBoxAndConnectsNothing)
{
    InstanceCheck::setProcessLister([](QStringList *names) {
        *names = QStringList{InstanceCheck::ownExecutableName(), QStringLiteral("bash"),
                             InstanceCheck::ownExecutableName().toUpper()};
        return true;
    });
    start({SimProbeBuilder::revisionB("B0001")});

    ASSERT_EQ(prompt.messages().size(), 1);
    const ScriptedPrompt::Message &m = prompt.messages().first();
    EXPECT_EQ(m.kind, Prompt::Kind::Information);
    EXPECT_EQ(m.title, QStringLiteral("Korvane Temperature Sensor - Multiple Device Connection"));
    EXPECT_EQ(m.text, QStringLiteral("There is already another instance of this application running.<br><br>Please "
                                     "connect the desired device by menue action.<br><br>Hint: Do not connect a "
                                     "second time to a device that is already connected."));
    EXPECT_EQ(m.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
    EXPECT_TRUE(access->deviceList().isEmpty());
    EXPECT_EQ(clock.sleptMs(), 0); // no discovery ran
    EXPECT_FALSE(window->acquisitionTimer()->isActive());
}

TEST_F(DeviceConnection, RangeLimitsOutOfBoundsAreReplacedWithAWarning)
{
    start({SimProbeBuilder::revisionB("B0001")
               .range(1, -300.0, 125.0)
               .range(2, 20.0, 20.0)
               .range(3, -40.0, -40.0)
               .range(4, 1000.0, 1200.0)});
    ASSERT_TRUE(isOpenHandle(access->currentDevice().handle));

    const QList<ScriptedPrompt::Message> &m = prompt.messages();
    ASSERT_EQ(m.size(), 5);
    for (const ScriptedPrompt::Message &message : m) {
        EXPECT_EQ(message.title, QLatin1String(kRangeTitle));
        EXPECT_EQ(message.kind, Prompt::Kind::Warning);
        EXPECT_EQ(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    EXPECT_EQ(m[0].text, QStringLiteral("An Issue occured during reading data from device.\n\nUnexpected minimum "
                                        "temperature value -300.00 detected.\n\nDefault value -273.15 used.\n"));
    EXPECT_EQ(m[1].text, sensorRangeWarningText(CHANNEL_HUMIDITY, true, 20.0, 100.0));
    EXPECT_EQ(m[2].text, sensorRangeWarningText(CHANNEL_EXT_TEMPERATURE_1, true, -40.0, 999.0));
    EXPECT_EQ(m[3].text, sensorRangeWarningText(CHANNEL_EXT_TEMPERATURE_2, false, 1000.0, -273.15));
    EXPECT_EQ(m[4].text, sensorRangeWarningText(CHANNEL_EXT_TEMPERATURE_2, true, 1200.0, 999.0));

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
        EXPECT_DOUBLE_EQ(access->channel(e.channel).validMin, e.minimum);
        EXPECT_DOUBLE_EQ(access->channel(e.channel).validMax, e.maximum);
        EXPECT_DOUBLE_EQ(access->measRangeMin(e.channel), e.minimum);
        EXPECT_DOUBLE_EQ(access->measRangeMax(e.channel), e.maximum);
    }

    // Without warnings a limit out of bounds is refused and nothing is stored.
    access->channel(CHANNEL_TEMPERATURE).validMin = -5.0;
    EXPECT_FALSE(access->readSensorRange(CHANNEL_TEMPERATURE, false));
    EXPECT_DOUBLE_EQ(access->channel(CHANNEL_TEMPERATURE).validMin, -5.0);
    EXPECT_EQ(prompt.messages().size(), 5);

    // The measurement range follows the display unit; the valid range stays in °C.
    access->temperatureUnit() = Fahrenheit;
    EXPECT_TRUE(access->readSensorRange(CHANNEL_EXT_TEMPERATURE_1, true));
    EXPECT_DOUBLE_EQ(access->channel(CHANNEL_EXT_TEMPERATURE_1).validMin, -40.0);
    EXPECT_DOUBLE_EQ(access->measRangeMin(CHANNEL_EXT_TEMPERATURE_1), -40.0);
    EXPECT_DOUBLE_EQ(access->measRangeMax(CHANNEL_EXT_TEMPERATURE_1), 999.0 * 1.8 + 32.0);
    EXPECT_TRUE(access->readSensorRange(CHANNEL_HUMIDITY, true));
    EXPECT_DOUBLE_EQ(access->measRangeMax(CHANNEL_HUMIDITY), 100.0);
}

TEST_F(DeviceConnection, ThermistorParametersAndOffsetsAreTakenAtConnection)
{
    start({SimProbeBuilder::revisionB("B0001").thermistor(3, 4700.0, 20.0, 3500.0)});
    SetupPanel *panel = window->setupPanel();
    EXPECT_DOUBLE_EQ(access->thermR0(0), 4700.0);
    EXPECT_DOUBLE_EQ(access->thermT0(0), 20.0);
    EXPECT_DOUBLE_EQ(access->thermBeta(0), 3500.0);
    EXPECT_DOUBLE_EQ(access->thermR0(1), 10000.0);
    EXPECT_DOUBLE_EQ(panel->getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupPanel::BoxValue), 4700.0);
    EXPECT_DOUBLE_EQ(panel->getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupPanel::BoxValue), 3500.0);
    EXPECT_DOUBLE_EQ(panel->getThermT0(CHANNEL_EXT_TEMPERATURE_2, SetupPanel::BoxValue), 25.0);
    // The limits the probe accepts.
    EXPECT_DOUBLE_EQ(panel->getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupPanel::BoxMinimum), 50.0);
    EXPECT_DOUBLE_EQ(panel->getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupPanel::BoxMaximum), 250000.0);
    EXPECT_DOUBLE_EQ(panel->getThermBeta(CHANNEL_EXT_TEMPERATURE_2, SetupPanel::BoxMaximum), 10000.0);

    // The user's offsets stay over the parameters read at a (re)connection.
    panel->setOffsetBox(CHANNEL_HUMIDITY, SetupPanel::BoxValue, 3.0);
    EXPECT_TRUE(access->readDeviceParameters());
    EXPECT_DOUBLE_EQ(panel->getOffset(CHANNEL_HUMIDITY), 3.0);
    // Humidity offsets are limited to ±10 %, the others to ±500.
    panel->setOffsetBox(CHANNEL_HUMIDITY, SetupPanel::BoxValue, 50.0);
    EXPECT_DOUBLE_EQ(panel->getOffset(CHANNEL_HUMIDITY), 10.0);
    panel->setOffsetBox(CHANNEL_TEMPERATURE, SetupPanel::BoxValue, -600.0);
    EXPECT_DOUBLE_EQ(panel->getOffset(CHANNEL_TEMPERATURE), -500.0);
}

TEST_F(DeviceConnection, RangeReadErrorTakesTheLostConnectionPath)
{
    start({SimProbeBuilder::revisionB("B0001").status(2, 1, KVHQX_ERROR_IO, KVHQX_ATTR_MINIMUM)});
    EXPECT_EQ(count(kDisconnectTitle, QString::fromLatin1(kLostText)), 1);
    EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
    EXPECT_TRUE(access->deviceField().text().isEmpty());
    EXPECT_FALSE(access->disconnectedByMenu());
    EXPECT_FALSE(window->acquisitionTimer()->isActive());
    EXPECT_EQ(probes->bus().openSessionCount(), 0);
}

TEST_F(DeviceConnection, ErrorDuringATickSuspendsAndReconnectsAfterTheGracePeriod)
{
    // The second current-value read of the temperature answers an error; the first
    // one is the read that follows the connection.
    start({SimProbeBuilder::revisionB("B0001").status(1, 2, KVHQX_ERROR_TIMEOUT)});
    const QString resource = probes->resourceOf(QStringLiteral("B0001"));
    ASSERT_TRUE(isOpenHandle(access->currentDevice().handle));
    ASSERT_EQ(probes->bus().readCount(resource, 1, KVHQX_ATTR_CURRENT), 1);

    tick();
    EXPECT_EQ(access->currentDevice().handle, HANDLE_SUSPENDED);
    EXPECT_TRUE(access->suspendPending());
    EXPECT_EQ(preferredSerial().toString(), QStringLiteral("B0001"));
    EXPECT_TRUE(access->deviceField().text().isEmpty());
    EXPECT_EQ(probes->bus().openSessionCount(), 0);

    const qint64 slept = clock.sleptMs();
    for (int s = 1; s <= 10; ++s) {
        clock.advanceMs(1000);
        tick();
    }
    // Exactly 10 s: still waiting, no discovery yet.
    EXPECT_EQ(access->currentDevice().handle, HANDLE_SUSPENDED);
    EXPECT_EQ(clock.sleptMs(), slept);

    clock.advanceMs(1);
    tick();
    EXPECT_TRUE(isOpenHandle(access->currentDevice().handle));
    EXPECT_EQ(access->currentDevice().serialNumber, QStringLiteral("B0001"));
    EXPECT_FALSE(access->suspendPending());
    EXPECT_EQ(access->connectCount(), 2);
    EXPECT_EQ(access->deviceField().text(), QStringLiteral("HQX01B (simulated) B0001"));
    EXPECT_EQ(count(kDisconnectTitle), 0);
}

TEST_F(DeviceConnection, ProbeBackWithinTheGracePeriodIsReconnected)
{
    start({SimProbeBuilder::revisionB("B0001")});
    ASSERT_TRUE(probes->unplug(QStringLiteral("B0001")));
    tick();
    ASSERT_EQ(access->currentDevice().handle, HANDLE_SUSPENDED);

    clock.advanceMs(5000);
    tick();
    ASSERT_TRUE(probes->replug(QStringLiteral("B0001")));
    clock.advanceMs(5001);
    tick();

    EXPECT_TRUE(isOpenHandle(access->currentDevice().handle));
    EXPECT_EQ(access->currentDevice().serialNumber, QStringLiteral("B0001"));
    EXPECT_EQ(count(kDisconnectTitle), 0);
    // The new session reads.
    const QString resource = probes->resourceOf(QStringLiteral("B0001"));
    const qint64 reads = probes->bus().readCount(resource);
    for (int s = 0; s < 3; ++s) {
        clock.advanceMs(1000);
        tick();
    }
    EXPECT_GT(probes->bus().readCount(resource), reads);
    EXPECT_TRUE(isOpenHandle(access->currentDevice().handle));
}

TEST_F(DeviceConnection, ReconnectionDuringATickReadsEveryChannelOncePerTickAfterwards)
{
    start({SimProbeBuilder::revisionB("B0001").status(1, 2, KVHQX_ERROR_TIMEOUT)});
    const QString resource = probes->resourceOf(QStringLiteral("B0001"));
    tick();
    ASSERT_EQ(access->currentDevice().handle, HANDLE_SUSPENDED);
    clock.advanceMs(10001);
    tick(); // reconnects inside the tick
    ASSERT_TRUE(isOpenHandle(access->currentDevice().handle));

    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE(s);
        const qint64 before = probes->bus().readCount(resource, 1, KVHQX_ATTR_CURRENT);
        clock.advanceMs(1000);
        tick();
        EXPECT_EQ(probes->bus().readCount(resource, 1, KVHQX_ATTR_CURRENT), before + 1);
    }
}

TEST_F(DeviceConnection, ReadoutsFailingForMoreThanTenSecondsEndInOneAttemptAndTheLostWarning)
{
    start({SimProbeBuilder::revisionB("B0001")});
    ASSERT_TRUE(probes->unplug(QStringLiteral("B0001")));
    tick();
    ASSERT_EQ(access->currentDevice().handle, HANDLE_SUSPENDED);

    const qint64 slept = clock.sleptMs();
    for (int s = 1; s <= 10; ++s) {
        clock.advanceMs(1000);
        tick();
    }
    EXPECT_EQ(clock.sleptMs(), slept);
    EXPECT_EQ(count(kDisconnectTitle), 0);

    clock.advanceMs(1);
    tick();
    // One discovery (3 s of counting without a revision-B probe), then the warning.
    EXPECT_EQ(clock.sleptMs() - slept, 3000);
    EXPECT_EQ(count(kDisconnectTitle, QString::fromLatin1(kLostText)), 1);
    EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
    EXPECT_FALSE(access->suspendPending());
    EXPECT_TRUE(access->deviceField().text().isEmpty());
    // The lost probe stays the preferred one.
    EXPECT_EQ(preferredSerial().toString(), QStringLiteral("B0001"));

    // Nothing more happens on later ticks.
    for (int s = 0; s < 15; ++s) {
        clock.advanceMs(1000);
        tick();
    }
    EXPECT_EQ(clock.sleptMs() - slept, 3000);
    EXPECT_EQ(prompt.messages().size(), 1);
}

TEST_F(DeviceConnection, MenuDisconnectAsksAndKeepsAutomaticConnectionOff)
{
    start({SimProbeBuilder::revisionB("B0001")});
    ASSERT_TRUE(isOpenHandle(access->currentDevice().handle));

    prompt.answerMessage(QMessageBox::Cancel);
    window->form().actionDisconnect_Device->setEnabled(true);
    window->form().actionDisconnect_Device->trigger();
    ASSERT_EQ(prompt.messages().size(), 1);
    const ScriptedPrompt::Message &question = prompt.messages().first();
    EXPECT_EQ(question.title, QLatin1String(kDisconnectTitle));
    EXPECT_EQ(question.text,
              QStringLiteral("\nAre you sure you want to disconnect the actual Temperature Sensor Probe device?"));
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(question.defaultButton, QMessageBox::Yes);
    EXPECT_TRUE(isOpenHandle(access->currentDevice().handle));

    prompt.answerMessage(QMessageBox::Yes);
    window->deviceDisconnectRequest();
    EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
    EXPECT_TRUE(access->currentDevice().serialNumber.isEmpty());
    EXPECT_TRUE(access->disconnectedByMenu());
    EXPECT_EQ(preferredSerial().toString(), QStringLiteral("B0001"));
    EXPECT_TRUE(access->deviceField().text().isEmpty());
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Device disconnected"));
    EXPECT_EQ(probes->bus().openSessionCount(), 0);

    // Neither a device arrival (which runs initializeDevice) nor ticks connect again.
    const qint64 slept = clock.sleptMs();
    access->initializeDevice();
    for (int s = 0; s < 12; ++s) {
        clock.advanceMs(1000);
        tick();
    }
    EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
    EXPECT_EQ(clock.sleptMs(), slept);
    EXPECT_EQ(prompt.messages().size(), 2);

    // A probe chosen in the device dialog still connects.
    window->deviceListRequest();
    ASSERT_EQ(access->deviceList().size(), 1);
    const DEVICE_SETTINGS chosen = access->deviceList().first();
    window->deviceChange(&chosen);
    EXPECT_TRUE(isOpenHandle(access->currentDevice().handle));
    EXPECT_EQ(access->currentDevice().serialNumber, QStringLiteral("B0001"));
}

TEST_F(DeviceConnection, DisconnectWhileLoggingEndsTheLogging)
{
    for (bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "menu" : "lost");
        start({SimProbeBuilder::revisionB("B0001")});
        window->form().StartStopButton->click();
        ASSERT_TRUE(window->form().StartStopButton->isChecked());
        ASSERT_TRUE(access->loggingActive());

        if (byMenu)
            window->deviceDisconnectRequest();
        else
            window->deviceDisconnectRequest(true);
        EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
        EXPECT_FALSE(window->form().StartStopButton->isChecked());
        EXPECT_FALSE(access->loggingActive());
        EXPECT_EQ(access->disconnectedByMenu(), byMenu);
        stop();
    }
}

TEST_F(DeviceConnection, DeviceChangeIgnoresRecordsWithoutSerialAndSurvivesAVanishedProbe)
{
    start({SimProbeBuilder::revisionB("B0001")});
    const ViSession handle = access->currentDevice().handle;
    ASSERT_TRUE(isOpenHandle(handle));

    window->deviceChange(nullptr);
    DEVICE_SETTINGS noSerial = access->currentDevice();
    noSerial.serialNumber.clear();
    window->deviceChange(&noSerial);
    EXPECT_EQ(access->currentDevice().handle, handle);

    // A probe that is no longer listed: the current one is left, nothing is connected,
    // and the window keeps running.
    DEVICE_SETTINGS gone = access->currentDevice();
    gone.serialNumber = QStringLiteral("B0404");
    gone.resourceName = QStringLiteral("USB::0x7F3C::0x80F8::B0404::RAW");
    window->deviceChange(&gone);
    EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
    EXPECT_EQ(preferredSerial().toString(), QStringLiteral("B0001"));
    EXPECT_EQ(probes->bus().openSessionCount(), 0);
    tick();
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(DeviceConnection, ExitStoresTheConnectedProbeAsPreferred)
{
    setPreferredSerial(QStringLiteral("B9999"));
    start({SimProbeBuilder::revisionB("B0001")});
    window.reset();
    EXPECT_EQ(preferredSerial().toString(), QStringLiteral("B0001"));
    EXPECT_EQ(probes->bus().openSessionCount(), 0);

    // Without a probe the stored one stays.
    stop();
    start({});
    window.reset();
    EXPECT_EQ(preferredSerial().toString(), QStringLiteral("B0001"));
}

TEST_F(DeviceConnection, ForeignDeviceIsListedButNotConnected)
{
    start({SimProbeBuilder::revisionB("X0001").deviceName("Foreign Sensor")});
    ASSERT_EQ(access->deviceList().size(), 1);
    EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
    EXPECT_EQ(access->deviceList().first().deviceType, DEVICE_TYPE_OTHER);
    EXPECT_EQ(probes->bus().openSessionCount(), 0);
    EXPECT_FALSE(window->acquisitionTimer()->isActive());
    EXPECT_TRUE(prompt.messages().isEmpty());
}

} // namespace
