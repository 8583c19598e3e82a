// The connection rules without a window: discovery through the adapter, the preferred
// probe, opening (and refusing a foreign device), closing, suspend and its grace period.
#include "ManualClockScope.h"
#include "SimProbeFixture.h"

#include "device/DeviceRules.h"
#include "device/ProbeConnection.h"

#include <gtest/gtest.h>

namespace {

TEST(ProbeConnection, DiscoveryListsBothRevisionsAndKeepsTheConnectedEntry)
{
    ManualClockScope clock;
    SimProbeFixture probes({SimProbeBuilder::revisionB("B0101"), SimProbeBuilder::firstRevision("F0101")});
    ProbeConnection c;
    const DeviceList &found = c.discover();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].deviceType, DEVICE_TYPE_HQX01);
    EXPECT_EQ(found[0].serialNumber, QStringLiteral("F0101"));
    EXPECT_EQ(found[1].deviceType, DEVICE_TYPE_HQX01B);

    DEVICE_SETTINGS entry = found[1];
    ASSERT_TRUE(c.open(&entry));
    c.take(entry);
    ASSERT_TRUE(c.isConnected());
    const ViSession session = c.current().handle;
    c.discover();
    ASSERT_EQ(c.devices().size(), 2);
    EXPECT_EQ(c.devices()[1].handle, session);
}

TEST(ProbeConnection, PreferredEntry)
{
    ManualClockScope clock;
    SimProbeFixture probes({SimProbeBuilder::revisionB("P1"), SimProbeBuilder::revisionB("P2")});
    ProbeConnection c;
    c.discover();
    const auto none = [] { return false; };
    struct Case {
        QString preferred;
        QString chosen; // empty: none
    };
    for (const Case &k : {Case{QString(), QStringLiteral("P1")}, Case{QStringLiteral("P2"), QStringLiteral("P2")},
                          Case{QStringLiteral("P9"), QString()}}) {
        SCOPED_TRACE(k.preferred.toStdString());
        DEVICE_SETTINGS *entry = c.preferredEntry(k.preferred, none);
        EXPECT_EQ(entry ? entry->serialNumber : QString(), k.chosen);
    }
    // Another instance running: no entry is taken.
    EXPECT_EQ(c.preferredEntry(QString(), [] { return true; }), nullptr);
}

TEST(ProbeConnection, AForeignDeviceIsClosedAndNotConnected)
{
    ManualClockScope clock;
    SimProbeFixture probes({SimProbeBuilder::revisionB("X1").deviceName("Thermo-Hygro 9000")});
    ProbeConnection c;
    c.discover();
    ASSERT_EQ(c.devices().size(), 1);
    DEVICE_SETTINGS entry = c.devices()[0];
    EXPECT_FALSE(c.open(&entry));
    EXPECT_EQ(entry.deviceType, DEVICE_TYPE_OTHER);
    EXPECT_EQ(entry.handle, HANDLE_NONE);
    EXPECT_FALSE(c.isConnected());
}

TEST(ProbeConnection, SuspendWaitsItsGracePeriodAndCloseForgetsTheProbe)
{
    ManualClockScope clock;
    SimProbeFixture probes({SimProbeBuilder::revisionB("S1")});
    ProbeConnection c;
    EXPECT_FALSE(c.suspend(0)); // nothing to suspend
    c.discover();
    DEVICE_SETTINGS entry = c.devices()[0];
    ASSERT_TRUE(c.open(&entry));
    c.take(entry);

    QString serial;
    ASSERT_TRUE(c.suspend(1000, &serial));
    EXPECT_EQ(serial, QStringLiteral("S1"));
    EXPECT_TRUE(c.isSuspended());
    EXPECT_FALSE(c.isConnected());
    EXPECT_TRUE(c.arrivalMayConnect());
    EXPECT_FALSE(c.suspend(2000)); // already pending
    EXPECT_FALSE(c.reconnectionDue(1000 + SUSPEND_GRACE_PERIOD_MS));
    EXPECT_TRUE(c.reconnectionDue(1001 + SUSPEND_GRACE_PERIOD_MS));

    // Giving up the suspended record closes nothing more and forgets no serial twice.
    EXPECT_TRUE(c.close(HANDLE_SUSPENDED, &serial));
    EXPECT_TRUE(serial.isEmpty());
    EXPECT_FALSE(c.hasProbe());
    EXPECT_FALSE(c.close(HANDLE_NONE));
}

TEST(ProbeConnection, AMenuDisconnectKeepsAutomaticConnectionOff)
{
    ProbeConnection c;
    EXPECT_TRUE(c.automaticConnectionAllowed());
    c.setDisconnectedByMenu(true);
    EXPECT_FALSE(c.automaticConnectionAllowed());
    c.setDisconnectedByMenu(false);
    EXPECT_TRUE(c.automaticConnectionAllowed());
}

} // namespace
