// Device arrivals at the main window, from a source the tests trigger: which arrivals
// connect a probe, which are ignored, and the states in which an arrival connects
// nothing (connected, disconnected by menu).
#include "device_window_fixture.h"

#include "device/DeviceArrival.h"

#include <QPointer>
#include <QTimer>

namespace {

// Stands for the system's arrival messages.
class FakeArrivalSource : public DeviceArrivalSource
{
public:
    using DeviceArrivalSource::DeviceArrivalSource;
    int start() override
    {
        ++startCalls;
        return startError;
    }
    void arrive(int deviceType, const QString &path) { emit deviceArrived(deviceType, path); }

    int startCalls = 0;
    int startError = 0;
};

// Collects the program's trace lines while it lives.
class TraceCapture
{
public:
    TraceCapture() { m_previous = qInstallMessageHandler(&TraceCapture::handle); }
    ~TraceCapture()
    {
        qInstallMessageHandler(m_previous);
        lines().clear();
    }
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { lines().append(message); }
    QtMessageHandler m_previous = nullptr;
};

const QString kProbePath = QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80F8#B0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");

class HotplugWindow : public DeviceWindowTest
{
protected:
    void SetUp() override
    {
        DeviceWindowTest::SetUp();
        setDeviceArrivalFactory([this](QObject *parent) {
            auto *source = new FakeArrivalSource(parent);
            source->startError = startError;
            arrivals = source;
            return source;
        });
    }
    void TearDown() override
    {
        DeviceWindowTest::TearDown();
        setDeviceArrivalFactory(nullptr);
    }
    void tick() { window->readDataFromDevice(); }
    void arrive(const QString &path, int type = kDeviceInterfaceBroadcast)
    {
        ASSERT_TRUE(arrivals);
        arrivals->arrive(type, path);
    }
    void stop()
    {
        window.reset();
        probes.reset();
    }

    int startError = 0;
    QPointer<FakeArrivalSource> arrivals;
};

TEST_F(HotplugWindow, WindowRegistersForArrivalsOnceAtConstruction)
{
    for (int error : {0, 19}) {
        SCOPED_TRACE(error);
        TraceCapture traces;
        startError = error;
        start({});
        ASSERT_TRUE(arrivals);
        EXPECT_EQ(arrivals->startCalls, 1);
        EXPECT_EQ(access->deviceNotification(), arrivals.data());
        EXPECT_EQ(arrivals->parent(), window.get());
        const QString expected = error == 0 ? QStringLiteral("Device Notification Registered.")
                                            : QStringLiteral("RegisterDeviceNotification failed with error '19'");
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
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        start({SimProbeBuilder::revisionB("B0001").unplugged()});
        ASSERT_EQ(access->currentDevice().handle, HANDLE_NONE);
        ASSERT_FALSE(window->acquisitionTimer()->isActive());
        ASSERT_TRUE(probes->replug(QStringLiteral("B0001")));

        TraceCapture traces;
        arrive(path);
        EXPECT_TRUE(isOpenHandle(access->currentDevice().handle));
        EXPECT_EQ(access->currentDevice().serialNumber, QStringLiteral("B0001"));
        EXPECT_EQ(access->connectCount(), 1);
        EXPECT_TRUE(window->acquisitionTimer()->isActive());
        EXPECT_EQ(window->acquisitionTimer()->interval(), 1000);
        EXPECT_EQ(access->deviceField().text(), QStringLiteral("HQX01B (simulated) B0001"));
        EXPECT_TRUE(prompt.messages().isEmpty());
        const QStringList expected = {QStringLiteral("Device arrived '5'"), QStringLiteral("Device name: ") + path,
                                      QStringLiteral("device Handle ff")};
        for (const QString &line : expected)
            EXPECT_TRUE(traces.lines().contains(line)) << line.toStdString();
        stop();
    }
}

TEST_F(HotplugWindow, ArrivalsThatNameNoProbeChangeNothing)
{
    start({SimProbeBuilder::revisionB("B0001").unplugged()});
    ASSERT_TRUE(probes->replug(QStringLiteral("B0001")));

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
        EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
        EXPECT_EQ(access->connectCount(), 0);
        EXPECT_TRUE(access->deviceList().isEmpty()); // no discovery ran
        EXPECT_EQ(probes->bus().openSessionCount(), 0);
        EXPECT_FALSE(window->acquisitionTimer()->isActive());
    }
    EXPECT_TRUE(prompt.messages().isEmpty());

    // The probe was there all along.
    arrive(kProbePath);
    EXPECT_TRUE(isOpenHandle(access->currentDevice().handle));
}

TEST_F(HotplugWindow, ArrivalWhileConnectedLeavesTheMeasurementAlone)
{
    start({SimProbeBuilder::revisionB("B0001"), SimProbeBuilder::revisionB("B0002").unplugged()});
    const QString resource = probes->resourceOf(QStringLiteral("B0001"));
    window->form().StartStopButton->click();
    ASSERT_TRUE(access->loggingActive());
    for (int s = 0; s < 3; ++s) {
        clock.advanceMs(1000);
        tick();
    }
    const ViSession handle = access->currentDevice().handle;
    const int samples = access->loggedSeries(CHANNEL_TEMPERATURE).size();
    const int ticks = access->tickCount();
    const qint64 reads = probes->bus().readCount(resource);
    const int sessions = probes->bus().openSessionCount();
    ASSERT_GT(samples, 0);

    // Another probe of the family comes along.
    ASSERT_TRUE(probes->replug(QStringLiteral("B0002")));
    arrive(QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80F8#B0002#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));

    EXPECT_EQ(access->currentDevice().handle, handle);
    EXPECT_EQ(access->currentDevice().serialNumber, QStringLiteral("B0001"));
    EXPECT_EQ(access->connectCount(), 1);
    EXPECT_TRUE(access->loggingActive());
    EXPECT_TRUE(window->form().StartStopButton->isChecked());
    EXPECT_EQ(access->loggedSeries(CHANNEL_TEMPERATURE).size(), samples);
    EXPECT_EQ(access->tickCount(), ticks);
    EXPECT_EQ(probes->bus().readCount(resource), reads);
    EXPECT_EQ(probes->bus().openSessionCount(), sessions);
    EXPECT_TRUE(prompt.messages().isEmpty());

    // Logging goes on.
    clock.advanceMs(1000);
    tick();
    EXPECT_GT(access->loggedSeries(CHANNEL_TEMPERATURE).size(), samples);
}

TEST_F(HotplugWindow, ArrivalAfterAMenuDisconnectConnectsNothing)
{
    start({SimProbeBuilder::revisionB("B0001")});
    prompt.answerMessage(QMessageBox::Yes);
    window->deviceDisconnectRequest();
    ASSERT_EQ(access->currentDevice().handle, HANDLE_NONE);
    ASSERT_TRUE(access->disconnectedByMenu());

    arrive(kProbePath);
    EXPECT_EQ(access->currentDevice().handle, HANDLE_NONE);
    EXPECT_EQ(access->connectCount(), 1);
    EXPECT_EQ(probes->bus().openSessionCount(), 0);
    EXPECT_TRUE(access->disconnectedByMenu());
    EXPECT_TRUE(access->deviceField().text().isEmpty());
}

TEST_F(HotplugWindow, ArrivalReconnectsASuspendedConnectionAtOnce)
{
    start({SimProbeBuilder::revisionB("B0001")});
    const QString resource = probes->resourceOf(QStringLiteral("B0001"));
    ASSERT_TRUE(probes->unplug(QStringLiteral("B0001")));
    tick();
    ASSERT_EQ(access->currentDevice().handle, HANDLE_SUSPENDED);
    ASSERT_TRUE(access->suspendPending());

    // Well within the grace period.
    clock.advanceMs(2000);
    ASSERT_TRUE(probes->replug(QStringLiteral("B0001")));
    arrive(kProbePath);
    EXPECT_TRUE(isOpenHandle(access->currentDevice().handle));
    EXPECT_EQ(access->currentDevice().serialNumber, QStringLiteral("B0001"));
    EXPECT_FALSE(access->suspendPending());
    EXPECT_EQ(access->connectCount(), 2);
    EXPECT_EQ(access->deviceField().text(), QStringLiteral("HQX01B (simulated) B0001"));
    EXPECT_EQ(count(kDisconnectTitle), 0);

    const qint64 reads = probes->bus().readCount(resource, 1, KVHQX_ATTR_CURRENT);
    clock.advanceMs(1000);
    tick();
    EXPECT_EQ(probes->bus().readCount(resource, 1, KVHQX_ATTR_CURRENT), reads + 1);
}

TEST_F(HotplugWindow, ArrivalAfterALostConnectionReconnects)
{
    start({SimProbeBuilder::revisionB("B0001")});
    ASSERT_TRUE(probes->unplug(QStringLiteral("B0001")));
    window->deviceDisconnectRequest(true);
    ASSERT_EQ(access->currentDevice().handle, HANDLE_NONE);
    ASSERT_FALSE(access->disconnectedByMenu());

    ASSERT_TRUE(probes->replug(QStringLiteral("B0001")));
    arrive(kProbePath);
    EXPECT_TRUE(isOpenHandle(access->currentDevice().handle));
    EXPECT_EQ(access->connectCount(), 2);
    EXPECT_TRUE(window->acquisitionTimer()->isActive());
}

} // namespace
