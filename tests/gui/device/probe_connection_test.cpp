// The connection rules without a window: discovery through the adapter, the preferred
// probe, opening (and refusing a foreign device), closing, suspend and its grace period.
#include "ManualClockScope.h"
#include "SimProbeFixture.h"

#include "device/DeviceRules.h"
#include "device/ProbeConnection.h"

#include <gtest/gtest.h>

namespace {

// Revision B is handed in first, yet the first-revision probe must come out at index 0. The second
// half opens index 1 and discovers again: a rescan must leave the connected entry its open
// session.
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

    // The entry is a copy of the listed one. open() fills in the copy's handle, and the connection
    // counts as connected after take() has received that copy.
    DEVICE_SETTINGS entry = found[1];
    ASSERT_TRUE(c.open(&entry));
    c.take(entry);
    ASSERT_TRUE(c.isConnected());
    // Remembered before the second discovery, so that the comparison below catches an entry
    // rebuilt with an empty or a new handle.
    const ViSession session = c.current().handle;
    c.discover();
    ASSERT_EQ(c.devices().size(), 2);
    EXPECT_EQ(c.devices()[1].handle, session);
}

TEST(ProbeConnection, ProbesThatAnswerAtOnceAreFoundWithoutAnyWait)
{
    ManualClockScope clock;
    SimProbeFixture probes({SimProbeBuilder::revisionB("B0101"), SimProbeBuilder::revisionB("B0102"),
                            SimProbeBuilder::firstRevision("F0101")});
    ProbeConnection c;
    EXPECT_EQ(c.discover().size(), 3);
    // The manual clock adds up the waits asked for. Zero for three probes means that neither the
    // count nor the opening of a probe sleeps before its first try.
    EXPECT_EQ(clock.sleptMs(), 0);
}

// Revision B is counted for up to 3 s (tries 1 s apart) and each probe is opened and
// identified for up to 4 s each (tries 0.5 s apart); the first try is made at once and
// no try falls after its limit.
TEST(ProbeConnection, ProbesThatAnswerOnlyOnALaterTryAreFoundWithinTheLimits)
{
    // sleptMs is the sum of the pauses between tries. With 8 init failures the tries fall at 0,
    // 500 and so on up to 4000 ms, and the ninth succeeds exactly at the limit; with 9 failures
    // the same 4000 ms pass and the probe is dropped. An empty bus costs the full 3000 ms. The
    // last case waits 1500 ms for init and 3000 ms for identification, 4500 ms together, and is
    // still found: each of the two steps has its own 4 s limit.
    struct Case {
        const char *what;
        QByteArray description;
        bool found;
        qint64 sleptMs;
    } const cases[] = {
        {"count fails once", R"({"countFailures": {"B": 1}, "probes": [{"revision": "B", "serialNumber": "L1"}]})",
         true, 1000},
        {"count fails twice", R"({"countFailures": {"B": 2}, "probes": [{"revision": "B", "serialNumber": "L1"}]})",
         true, 2000},
        {"count answers at the limit",
         R"({"countFailures": {"B": 3}, "probes": [{"revision": "B", "serialNumber": "L1"}]})", true, 3000},
        {"count answers too late",
         R"({"countFailures": {"B": 4}, "probes": [{"revision": "B", "serialNumber": "L1"}]})", false, 3000},
        {"no probe at all", R"({"probes": []})", false, 3000},
        {"init fails once", R"({"probes": [{"revision": "B", "serialNumber": "L1", "initFailures": 1}]})", true, 500},
        {"init fails five times", R"({"probes": [{"revision": "B", "serialNumber": "L1", "initFailures": 5}]})", true,
         2500},
        {"init answers at the limit", R"({"probes": [{"revision": "B", "serialNumber": "L1", "initFailures": 8}]})",
         true, 4000},
        {"init answers too late", R"({"probes": [{"revision": "B", "serialNumber": "L1", "initFailures": 9}]})", false,
         4000},
        {"identification fails once",
         R"({"probes": [{"revision": "B", "serialNumber": "L1", "identificationFailures": 1}]})", true, 500},
        {"identification answers at the limit",
         R"({"probes": [{"revision": "B", "serialNumber": "L1", "identificationFailures": 8}]})", true, 4000},
        {"identification answers too late",
         R"({"probes": [{"revision": "B", "serialNumber": "L1", "identificationFailures": 9}]})", false, 4000},
        {"every step late",
         R"({"countFailures": {"B": 2}, "probes": [{"revision": "B", "serialNumber": "L1", "initFailures": 3,
             "identificationFailures": 6}]})",
         true, 2000 + 1500 + 3000},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Made anew for each case, so that the slept time starts at zero and no failure count is
        // left over from the case before.
        ManualClockScope clock;
        SimProbeFixture probes(k.description);
        ProbeConnection c;
        const DeviceList &found = c.discover();
        EXPECT_EQ(found.size(), k.found ? 1 : 0);
        EXPECT_EQ(clock.sleptMs(), k.sleptMs);
        // Whatever was given up, nothing stays open.
        EXPECT_EQ(probes.bus().openSessionCount(), 0);
    }
}

TEST(ProbeConnection, PreferredEntry)
{
    ManualClockScope clock;
    SimProbeFixture probes({SimProbeBuilder::revisionB("P1"), SimProbeBuilder::revisionB("P2")});
    ProbeConnection c;
    c.discover();
    // Stands for the question whether another instance is running, answered with no.
    const auto none = [] { return false; };
    struct Case {
        QString preferred;
        QString chosen; // empty: none
    };
    // An empty preference takes the first entry. A preferred serial number that is not listed,
    // here P9, gives a null entry and does not fall back to P1.
    for (const Case &k : {Case{QString(), QStringLiteral("P1")}, Case{QStringLiteral("P2"), QStringLiteral("P2")},
                          Case{QStringLiteral("P9"), QString()}}) {
        SCOPED_TRACE(k.preferred.toStdString());
        DEVICE_SETTINGS *entry = c.preferredEntry(k.preferred, none);
        EXPECT_EQ(entry ? entry->serialNumber : QString(), k.chosen);
    }
    // Another instance running: no entry is taken.
    EXPECT_EQ(c.preferredEntry(QString(), [] { return true; }), nullptr);
}

// Discovery still lists the foreign device; the refusal comes from open(), which marks the passed
// entry as another type and leaves it without a handle.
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
    // The refused second call must not restart the period: it still counts from 1000, as the two
    // checks below show. The limit itself is not yet due, one millisecond later is.
    EXPECT_FALSE(c.suspend(2000)); // already pending
    EXPECT_FALSE(c.reconnectionDue(1000 + SUSPEND_GRACE_PERIOD_MS));
    EXPECT_TRUE(c.reconnectionDue(1001 + SUSPEND_GRACE_PERIOD_MS));

    // Giving up the suspended record closes nothing more and forgets no serial twice.
    EXPECT_TRUE(c.close(HANDLE_SUSPENDED, &serial));
    // The variable still held S1 from suspend(), so an empty text proves that close() wrote to it.
    EXPECT_TRUE(serial.isEmpty());
    EXPECT_FALSE(c.hasProbe());
    EXPECT_FALSE(c.close(HANDLE_NONE));
}

// Needs neither probes nor a clock: with nothing connected, the menu flag alone turns the answer
// off and on again.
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
