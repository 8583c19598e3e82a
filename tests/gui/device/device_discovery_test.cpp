// Discovery of probes of both revisions on the simulated bus: what is listed, the waits
// of revision B on the program's clock, probes that fail and the connected probe.
#include "WindowFixture.h"

#include "device/DeviceRules.h"
#include "device/DeviceDialog.h"
#include "device/DeviceInfos.h"
#include "device/InstanceCheck.h"

#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

namespace DeviceDiscoveryTests {

class DeviceDiscovery : public ::testing::Test
{
protected:
    WindowFixture f;

    // Device > Connect Device: a discovery, whose result the dialog lists.
    DeviceList discover()
    {
        f.ui().actionConnect_Device->trigger();
        dialog()->hide();
        return f.listedDevices();
    }
    DeviceDialog *dialog() { return f.window().findChild<DeviceDialog *>(); }
    QString infoCell(int row) { return f.window().findChild<DeviceInfos *>()->model()->index(row, 1).data().toString(); }
};

const DEVICE_SETTINGS *find(const DeviceList &list, const char *serial)
{
    for (const DEVICE_SETTINGS &d : list) {
        if (d.serialNumber == QLatin1String(serial))
            return &d;
    }
    return nullptr;
}

TEST_F(DeviceDiscovery, NoProbeGivesAnEmptyListAfterAtLeastOneSecond)
{
    f.probes(QList<SimProbeBuilder>{});
    f.start(WindowFixture::TimerAsLeft);
    const qint64 sleptAtStart = f.clock().sleptMs();
    EXPECT_GE(sleptAtStart, 1000);
    EXPECT_TRUE(f.listedDevices().isEmpty());

    EXPECT_TRUE(discover().isEmpty());
    EXPECT_GE(f.clock().sleptMs() - sleptAtStart, 1000);
}

TEST_F(DeviceDiscovery, StartAndConnectDeviceCostNoWaitOnProbesThatAnswerAtOnce)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001"), SimProbeBuilder::firstRevision("F0001")});
    f.start(WindowFixture::TimerAsLeft);
    EXPECT_TRUE(isOpenHandle(f.window().currentDevice().handle));
    EXPECT_TRUE(f.window().acquisitionTimer()->isActive());
    EXPECT_EQ(f.clock().sleptMs(), 0);

    // Device > Connect Device lists both at once.
    f.ui().actionConnect_Device->trigger();
    EXPECT_EQ(dialog()->deviceEntries().size(), 2u);
    EXPECT_EQ(f.clock().sleptMs(), 0);
    dialog()->hide();
}

TEST_F(DeviceDiscovery, BothRevisionsAreListedFirstRevisionFirst)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001").manufacturer("Maker B").firmwareRevision("2.0"),
           SimProbeBuilder::firstRevision("F0001").manufacturer("Maker F").firmwareRevision("1.0")});
    f.start(WindowFixture::TimerAsLeft);
    const DeviceList list = discover();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].serialNumber, QStringLiteral("F0001"));
    EXPECT_EQ(list[0].deviceType, DEVICE_TYPE_HQX01);
    EXPECT_EQ(list[0].deviceName, QStringLiteral("HQX01 (simulated)"));
    EXPECT_EQ(list[0].resourceName, f.probeBus().resourceOf(QStringLiteral("F0001")));
    EXPECT_EQ(list[1].serialNumber, QStringLiteral("B0001"));
    EXPECT_EQ(list[1].deviceType, DEVICE_TYPE_HQX01B);
    // The list is the window's list: each entry connects, and the device information
    // shows what discovery identified.
    f.chooseDevice(QStringLiteral("F0001"));
    ASSERT_EQ(f.window().currentDevice().serialNumber, QStringLiteral("F0001"));
    EXPECT_EQ(infoCell(0), QStringLiteral("Maker F"));
    EXPECT_EQ(infoCell(3), QStringLiteral("1.0"));
    f.chooseDevice(QStringLiteral("B0001"));
    ASSERT_EQ(f.window().currentDevice().serialNumber, QStringLiteral("B0001"));
    EXPECT_EQ(infoCell(0), QStringLiteral("Maker B"));
    EXPECT_EQ(infoCell(3), QStringLiteral("2.0"));
}

TEST_F(DeviceDiscovery, ConnectedProbeKeepsItsOpenHandle)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001"), SimProbeBuilder::revisionB("B0002")});
    f.start(WindowFixture::TimerAsLeft);
    const DEVICE_SETTINGS current = f.window().currentDevice();
    ASSERT_TRUE(isOpenHandle(current.handle));

    const DeviceList list = discover();
    const DEVICE_SETTINGS *connected = find(list, current.serialNumber.toLatin1().constData());
    ASSERT_TRUE(connected);
    EXPECT_TRUE(connected->connected);
    const DEVICE_SETTINGS *other = find(list, current.serialNumber == QLatin1String("B0001") ? "B0002" : "B0001");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->connected);
    // The connection keeps its session and record.
    EXPECT_EQ(f.window().currentDevice().handle, current.handle);
    EXPECT_EQ(f.window().currentDevice().driverRevision, current.driverRevision);
    // Discovery closed what it opened: only the connection's session is left, and it reads.
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), 1);
    const qint64 reads = f.probeBus().bus().readCount(current.resourceName);
    f.tick();
    EXPECT_GT(f.probeBus().bus().readCount(current.resourceName), reads);
    EXPECT_TRUE(isOpenHandle(f.window().currentDevice().handle));
}

TEST_F(DeviceDiscovery, ProbeWhoseIdentificationKeepsFailingIsLeftOut)
{
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001").identificationFailures(1000),
                                    SimProbeBuilder::revisionB("B0002")});
    f.start(WindowFixture::TimerAsLeft);
    const qint64 before = f.clock().sleptMs();
    const DeviceList list = discover();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].serialNumber, QStringLiteral("B0002"));
    // Identification was retried for 4 s before the probe was given up.
    EXPECT_GE(f.clock().sleptMs() - before, 4000);
}

TEST_F(DeviceDiscovery, PassingInitAndIdentificationFailuresAreRetried)
{
    f.probes(QList<SimProbeBuilder>{});
    f.start(WindowFixture::TimerAsLeft);
    f.probes(
        QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001").initFailures(3).identificationFailures(4)});
    const DeviceList list = discover();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].serialNumber, QStringLiteral("B0001"));
}

TEST_F(DeviceDiscovery, FailingRevisionBCountLeavesTheFirstRevisionProbes)
{
    f.probes(QByteArray(R"({
        "countFailures": { "B": 1000 },
        "probes": [ { "revision": "first", "serialNumber": "F0001" },
                    { "revision": "B", "serialNumber": "B0001" } ] })"));
    f.start(WindowFixture::TimerAsLeft);

    const DeviceList list = discover();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].serialNumber, QStringLiteral("F0001"));
}

TEST_F(DeviceDiscovery, RevisionBProbesCountedLateAreStillFound)
{
    f.probes(QByteArray(R"({
        "countFailures": { "B": 1 },
        "probes": [ { "revision": "B", "serialNumber": "B0001" } ] })"));
    f.start(WindowFixture::TimerAsLeft);
    // The failing first count was followed by a good one within the 3 s.
    EXPECT_EQ(f.window().currentDevice().serialNumber, QStringLiteral("B0001"));
}

} // namespace DeviceDiscoveryTests
