// Device arrivals at the main window, from a source the tests trigger: which arrivals
// connect a probe, which are ignored, and the states in which an arrival connects
// nothing (connected, disconnected by menu).
#include "WindowFixture.h"

#include "device/DeviceRules.h"
#include "device/InstanceCheck.h"

#include "device/DeviceArrival.h"

#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace HotplugWindowTests {

// Stands for the system's arrival messages.
class FakeArrivalSource : public DeviceArrivalSource
{
public:
    using DeviceArrivalSource::DeviceArrivalSource;
    // Returns whatever the fixture put in startError: 0 means the registration worked, any other
    // value is the error number the window is expected to trace.
    int start() override
    {
        ++startCalls;
        return startError;
    }
    // The tests read the window's state straight after this call, with no event loop in between,
    // so the window's whole reaction has to run inside the emit.
    void arrive(int deviceType, const QString &path) { emit deviceArrived(deviceType, path); }

    int startCalls = 0;
    int startError = 0;
};

// Collects the program's trace lines while it lives.
class TraceCapture
{
public:
    // qInstallMessageHandler() hands back the handler it replaces, kept here for the destructor.
    // Captured messages are not passed on to it, so they go only into lines() while a capture
    // lives.
    TraceCapture() { m_previous = qInstallMessageHandler(&TraceCapture::handle); }
    ~TraceCapture()
    {
        qInstallMessageHandler(m_previous);
        lines().clear();
    }
    // The message handler is a plain function without an object, so the list is static and shared
    // by all captures. Destroying one capture empties it for any other still alive; use one at a
    // time.
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { lines().append(message); }
    QtMessageHandler m_previous = nullptr;
};

// Keep this equal to the window's title. Both uses expect a count of 0, so a mismatch would not
// show up as a failing test.
const char *const kDisconnectTitle = "Temperature Sensor Probe GUI - Disconnect Warning";

const QString kProbePath = QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80F8#B0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");

// The window comes into being in f.start(), which calls the factory installed by SetUp(). Whatever
// shapes the start, such as startError, the probe list and a TraceCapture, must therefore be in
// place before f.start().
class HotplugWindow : public ::testing::Test
{
protected:
    WindowFixture f;

    void SetUp() override
    {
        // startError is read when the factory runs, not when it is installed, so a test can change
        // it between two starts. The parent owns the source; the fixture only watches it.
        setDeviceArrivalFactory([this](QObject *parent) {
            auto *source = new FakeArrivalSource(parent);
            source->startError = startError;
            arrivals = source;
            return source;
        });
    }
    void TearDown() override
    {
        // Also runs after tests that have already called stop(), so quit() is called twice there.
        f.quit();
        // The factory captures this fixture, so it must not outlive it.
        setDeviceArrivalFactory(nullptr);
    }
    // Runs one acquisition step by a direct call. It does not move the simulated clock; a test
    // that needs time to pass advances the clock first.
    void tick() { f.window().readDataFromDevice(); }
    const DEVICE_SETTINGS &device() { return f.window().currentDevice(); }
    const SampleSeries &logged(SENSOR_CHANNEL ch) { return f.window().session().data().series[ch]; }
    void arrive(const QString &path, int type = kDeviceInterfaceBroadcast)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(arrivals);
        arrivals->arrive(type, path);
    }
    void stop()
    {
        f.quit();
    }

    int startError = 0;
    // Becomes null by itself when the window deletes the source, which lets a test check that the
    // source is gone.
    QPointer<FakeArrivalSource> arrivals;
};

TEST_F(HotplugWindow, WindowRegistersForArrivalsOnceAtConstruction)
{
    for (int error : {0, 19}) {
        SCOPED_TRACE(error);
        TraceCapture traces;
        startError = error;
        f.probes(QList<SimProbeBuilder>{});
    f.start(WindowFixture::TimerAsLeft);
        ASSERT_TRUE(arrivals);
        EXPECT_EQ(arrivals->startCalls, 1);
        // The window listens to this source and to no other.
        EXPECT_EQ(f.window().findChildren<DeviceArrivalSource *>(),
                  QList<DeviceArrivalSource *>{arrivals.data()});
        EXPECT_EQ(arrivals->parent(), &f.window());
        const QString expected = error == 0 ? QStringLiteral("Device Notification Registered.")
                                            : QStringLiteral("RegisterDeviceNotification failed with error '19'");
        // The trace must be matched as a whole line, error number included; on failure all
        // collected lines are printed.
        EXPECT_TRUE(traces.lines().contains(expected)) << traces.lines().join(QLatin1Char('\n')).toStdString();
        stop();
        // The source goes with the window.
        EXPECT_FALSE(arrivals);
    }
}

TEST_F(HotplugWindow, ArrivalOfAProbeConnectsItWhenNoneIsConnected)
{
    const QString paths[] = {
        kProbePath,
        QStringLiteral("\\\\?\\usb#vid_7f3c&pid_80f0#b0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"),
        QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80FA#B0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"),
    };
    // Each pass plugs in the same simulated probe, whatever product the path names. The path only
    // has to pass as a probe's; the serial number checked below is that of the probe found on the
    // bus.
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001").unplugged()});
    f.start(WindowFixture::TimerAsLeft);
        ASSERT_EQ(device().handle, HANDLE_NONE);
        ASSERT_FALSE(f.window().acquisitionTimer()->isActive());
        ASSERT_TRUE(f.probeBus().replug(QStringLiteral("B0001")));

        TraceCapture traces;
        arrive(path);
        EXPECT_TRUE(isOpenHandle(device().handle));
        EXPECT_EQ(device().serialNumber, QStringLiteral("B0001"));
        EXPECT_EQ(f.access().connectCount(), 1);
        EXPECT_TRUE(f.window().acquisitionTimer()->isActive());
        EXPECT_EQ(f.window().acquisitionTimer()->interval(), 1000);
        EXPECT_EQ(f.deviceFieldText(), QStringLiteral("HQX01B (simulated) B0001"));
        EXPECT_TRUE(f.prompt().messages().isEmpty());
        // The 5 is the value of kDeviceInterfaceBroadcast, the type arrive() sends by default. The
        // path is traced as received, in its original case.
        const QStringList expected = {QStringLiteral("Device arrived '5'"), QStringLiteral("Device name: ") + path,
                                      QStringLiteral("device Handle ff")};
        for (const QString &line : expected)
            EXPECT_TRUE(traces.lines().contains(line)) << line.toStdString();
        stop();
    }
}

TEST_F(HotplugWindow, ArrivalOfAProbeThatAnswersAtOnceCostsNoWait)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001").unplugged()});
    f.start(WindowFixture::TimerAsLeft);
    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("B0001")));
    // Taken after the start, so that any waiting done there is not charged to the arrival.
    const qint64 slept = f.clock().sleptMs();
    arrive(kProbePath);
    EXPECT_TRUE(isOpenHandle(device().handle));
    EXPECT_EQ(f.clock().sleptMs(), slept);
}

TEST_F(HotplugWindow, ArrivalsThatNameNoProbeChangeNothing)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001").unplugged()});
    f.start(WindowFixture::TimerAsLeft);
    // The probe is present during all the ignored events, so a missing connection can only come
    // from the event being turned down, not from an empty bus.
    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("B0001")));

    const struct {
        int type;
        const char *path;
    } ignored[] = {
        {kDeviceInterfaceBroadcast, "\\\\?\\USB#VID_0403&PID_6001#A1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"},
        {kDeviceInterfaceBroadcast, "\\\\?\\USB#VID_7F3C&PID_1234#A1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"},
        {kDeviceInterfaceBroadcast, "\\\\?\\USB#VID_7F3C&PID_80F8&MI_00#A1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"},
        {kDeviceInterfaceBroadcast, ""},
        // Another kind of broadcast with a probe's path.
        {2, "\\\\?\\USB#VID_7F3C&PID_80F8#B0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"},
    };
    for (const auto &event : ignored) {
        SCOPED_TRACE(event.path);
        arrive(QString::fromLatin1(event.path), event.type);
        EXPECT_EQ(device().handle, HANDLE_NONE);
        EXPECT_EQ(f.access().connectCount(), 0);
        EXPECT_TRUE(f.listedDevices().isEmpty()); // no discovery ran
        EXPECT_EQ(f.probeBus().bus().openSessionCount(), 0);
        EXPECT_FALSE(f.window().acquisitionTimer()->isActive());
    }
    EXPECT_TRUE(f.prompt().messages().isEmpty());

    // The probe was there all along.
    arrive(kProbePath);
    EXPECT_TRUE(isOpenHandle(device().handle));
}

TEST_F(HotplugWindow, ArrivalWhileConnectedLeavesTheMeasurementAlone)
{
    f.probes(
        QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001"), SimProbeBuilder::revisionB("B0002").unplugged()});
    f.start(WindowFixture::TimerAsLeft);
    const QString resource = f.probeBus().resourceOf(QStringLiteral("B0001"));
    f.window().form().StartStopButton->click();
    ASSERT_TRUE(f.window().session().isLogging());
    for (int s = 0; s < 3; ++s) {
        f.clock().advanceMs(1000);
        tick();
    }
    // Snapshot of handle, samples, bus reads and open sessions. Comparing them right after the
    // arrival shows that it neither reopened the probe, read from it nor opened a session to the
    // second one.
    const ViSession handle = device().handle;
    const int samples = logged(CHANNEL_TEMPERATURE).size();
    // A sample's time is the tick that formed it.
    const double lastTick = logged(CHANNEL_TEMPERATURE).last().x();
    const qint64 reads = f.probeBus().bus().readCount(resource);
    const int sessions = f.probeBus().bus().openSessionCount();
    ASSERT_GT(samples, 0);

    // Another probe of the family comes along.
    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("B0002")));
    arrive(QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80F8#B0002#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));

    EXPECT_EQ(device().handle, handle);
    EXPECT_EQ(device().serialNumber, QStringLiteral("B0001"));
    EXPECT_EQ(f.access().connectCount(), 1);
    EXPECT_TRUE(f.window().session().isLogging());
    EXPECT_TRUE(f.window().form().StartStopButton->isChecked());
    EXPECT_EQ(logged(CHANNEL_TEMPERATURE).size(), samples);
    EXPECT_EQ(f.probeBus().bus().readCount(resource), reads);
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), sessions);
    EXPECT_TRUE(f.prompt().messages().isEmpty());

    // Logging goes on, and the arrival counted no tick.
    f.clock().advanceMs(1000);
    tick();
    ASSERT_EQ(logged(CHANNEL_TEMPERATURE).size(), samples + 1);
    // x grows by one per tick. Had the arrival been counted as a tick, this sample would stand at
    // lastTick + 2.
    EXPECT_EQ(logged(CHANNEL_TEMPERATURE).last().x(), lastTick + 1);
}

TEST_F(HotplugWindow, ArrivalAfterAMenuDisconnectConnectsNothing)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);
    // The answer has to be waiting before the request, which asks for confirmation while it runs.
    f.prompt().answerMessage(QMessageBox::Yes);
    f.window().deviceDisconnectRequest();
    ASSERT_EQ(device().handle, HANDLE_NONE);

    arrive(kProbePath);
    EXPECT_EQ(device().handle, HANDLE_NONE);
    // The one connection is the one made at the start.
    EXPECT_EQ(f.access().connectCount(), 1);
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), 0);
    EXPECT_TRUE(f.deviceFieldText().isEmpty());
    // The disconnect by menu still holds: a second arrival, and ticks, connect nothing.
    arrive(kProbePath);
    // Twelve ticks of 1000 ms each: twelve simulated seconds in which the regular acquisition step
    // must not reconnect either.
    for (int s = 0; s < 12; ++s) {
        f.clock().advanceMs(1000);
        tick();
    }
    EXPECT_EQ(device().handle, HANDLE_NONE);
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), 0);
}

TEST_F(HotplugWindow, ArrivalReconnectsASuspendedConnectionAtOnce)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);
    const QString resource = f.probeBus().resourceOf(QStringLiteral("B0001"));
    ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("B0001")));
    // The tick is what notices the missing probe. It suspends the connection instead of dropping
    // it, so the handle is HANDLE_SUSPENDED and not HANDLE_NONE.
    tick();
    ASSERT_EQ(device().handle, HANDLE_SUSPENDED);

    // Well within the grace period.
    f.clock().advanceMs(2000);
    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("B0001")));
    arrive(kProbePath);
    EXPECT_TRUE(isOpenHandle(device().handle));
    EXPECT_EQ(device().serialNumber, QStringLiteral("B0001"));
    // One connection from the start and one from the arrival, without a tick in between.
    EXPECT_EQ(f.access().connectCount(), 2);
    EXPECT_EQ(f.deviceFieldText(), QStringLiteral("HQX01B (simulated) B0001"));
    EXPECT_EQ(f.messageCount(kDisconnectTitle), 0);

    // Counted after the reconnection, so reads made while connecting are left out and the next
    // tick must add exactly one.
    const qint64 reads = f.probeBus().bus().readCount(resource, 1, KVHQX_ATTR_CURRENT);
    f.clock().advanceMs(1000);
    tick();
    EXPECT_EQ(f.probeBus().bus().readCount(resource, 1, KVHQX_ATTR_CURRENT), reads + 1);

    // The suspend ended with the reconnection: the probe that goes again has a new grace period.
    ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("B0001")));
    // The clock now stands 4000 ms after the first suspend (2000 + 1000 + 1000), but this loss is
    // new and must be timed from its own start.
    f.clock().advanceMs(1000);
    tick();
    EXPECT_EQ(device().handle, HANDLE_SUSPENDED);
    EXPECT_EQ(f.messageCount(kDisconnectTitle), 0);
}

// Ends in HANDLE_NONE just as a disconnect by menu does, yet here an arrival connects again. The
// handle alone cannot tell the two cases apart; the window has to remember which one it was.
TEST_F(HotplugWindow, ArrivalAfterALostConnectionReconnects)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001")});
    f.start(WindowFixture::TimerAsLeft);
    ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("B0001")));
    // With true the request stands for a lost connection, and no answer is prepared for it, unlike
    // in the menu case.
    f.window().deviceDisconnectRequest(true);
    ASSERT_EQ(device().handle, HANDLE_NONE);

    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("B0001")));
    arrive(kProbePath);
    EXPECT_TRUE(isOpenHandle(device().handle));
    EXPECT_EQ(f.access().connectCount(), 2);
    EXPECT_TRUE(f.window().acquisitionTimer()->isActive());
}

} // namespace HotplugWindowTests
