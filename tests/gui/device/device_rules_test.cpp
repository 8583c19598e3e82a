// Rules of discovery and connection that need neither a window nor a probe, the
// single-instance count and the driver calls made per device type.
#include "SimProbeFixture.h"

#include "device/DeviceRules.h"
#include "device/InstanceCheck.h"
#include "device/ProbeAdapter.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(DeviceRules, ConnectedProbeIsRecognisedBySerialContainedInTheCurrentOne)
{
    EXPECT_TRUE(isConnectedProbe(QStringLiteral("SIM0001"), QStringLiteral("SIM0001")));
    EXPECT_TRUE(isConnectedProbe(QStringLiteral("XSIM0001"), QStringLiteral("SIM0001")));
    EXPECT_FALSE(isConnectedProbe(QStringLiteral("SIM0001"), QStringLiteral("SIM0002")));
    // Without a serial number a found probe is never the connected one.
    EXPECT_FALSE(isConnectedProbe(QStringLiteral("SIM0001"), QString()));
    EXPECT_FALSE(isConnectedProbe(QString(), QString()));
}

TEST(DeviceRules, PreferredEntry)
{
    struct Case {
        int listSize;
        const char *serial;
        const char *preferred;
        bool chosen;
    } const cases[] = {
        {1, "A1", "B2", true},   // the only probe, whatever is preferred
        {2, "A1", "", true},     // nothing preferred: the first one asked
        {2, "A1", "A1", true},   // the preferred one
        {2, "A1", "B2", false},  // another one
        {2, "A1", "A", false},   // only part of the serial
        {2, "A", "A1", false},   // the serial is part of the preferred one
        {2, "a1", "A1", false},  // case matters
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.listSize).arg(c.serial, c.preferred).toStdString());
        EXPECT_EQ(isPreferredEntry(c.listSize, QString::fromLatin1(c.serial), QString::fromLatin1(c.preferred)),
                  c.chosen);
    }
}

TEST(DeviceRules, ProbeFamilyByDeviceName)
{
    EXPECT_TRUE(isProbeDeviceName(QStringLiteral("HQX01B (simulated)")));
    EXPECT_TRUE(isProbeDeviceName(QStringLiteral("KV HQX_01")));
    EXPECT_FALSE(isProbeDeviceName(QStringLiteral("hqx01")));
    EXPECT_FALSE(isProbeDeviceName(QStringLiteral("HQX 01")));
    EXPECT_FALSE(isProbeDeviceName(QString()));
}

TEST(DeviceRules, ButtonOfTheCurrentDevice)
{
    DEVICE_SETTINGS current;
    current.resourceName = QStringLiteral("USB::0x7F3C::0x80F8::SIM0002::RAW");
    current.handle = 7;
    EXPECT_TRUE(isEntryOfCurrentDevice(QStringLiteral("SIM0002"), &current));
    EXPECT_FALSE(isEntryOfCurrentDevice(QStringLiteral("SIM0001"), &current));
    EXPECT_FALSE(isEntryOfCurrentDevice(QString(), &current));
    EXPECT_FALSE(isEntryOfCurrentDevice(QStringLiteral("SIM0002"), nullptr));
    current.handle = 0;
    EXPECT_FALSE(isEntryOfCurrentDevice(QStringLiteral("SIM0002"), &current));
    current.handle = 7;
    current.resourceName.clear();
    EXPECT_FALSE(isEntryOfCurrentDevice(QStringLiteral("SIM0002"), &current));
}

TEST(DeviceRules, ProductPictureOfEachRevisionIsAResource)
{
    for (int type : {DEVICE_TYPE_HQX01, DEVICE_TYPE_HQX01B}) {
        const QString picture = productPicture(type);
        EXPECT_TRUE(QFile::exists(picture)) << picture.toStdString();
    }
    EXPECT_NE(productPicture(DEVICE_TYPE_HQX01), productPicture(DEVICE_TYPE_HQX01B));
    EXPECT_TRUE(productPicture(DEVICE_TYPE_OTHER).isEmpty());
}

TEST(DeviceRules, OpenHandlesAndStatusField)
{
    EXPECT_FALSE(isOpenHandle(HANDLE_NONE));
    EXPECT_FALSE(isOpenHandle(HANDLE_SUSPENDED));
    EXPECT_TRUE(isOpenHandle(1));
    DEVICE_SETTINGS d;
    d.deviceName = QStringLiteral("HQX01B (simulated)");
    d.serialNumber = QStringLiteral("SIM0001");
    EXPECT_EQ(deviceFieldText(d), QStringLiteral("HQX01B (simulated) SIM0001"));
}

TEST(DeviceRules, SensorRangeAcceptance)
{
    struct Case {
        SENSOR_CHANNEL channel;
        double minimum;
        double maximum;
        bool minimumAccepted;
        bool maximumAccepted; // against the minimum as given
    } const cases[] = {
        {CHANNEL_TEMPERATURE, -40.0, 125.0, true, true},
        {CHANNEL_TEMPERATURE, -273.15, 999.0, true, true},   // both bounds included
        {CHANNEL_TEMPERATURE, -300.0, 999.01, false, false},
        {CHANNEL_TEMPERATURE, 20.0, 20.0, true, false},      // maximum equal to the minimum
        {CHANNEL_TEMPERATURE, 1000.0, 1001.0, false, false}, // minimum above the upper bound
        {CHANNEL_HUMIDITY, 0.0, 100.0, true, true},
        {CHANNEL_HUMIDITY, -0.01, 100.01, false, false},
        {CHANNEL_EXT_TEMPERATURE_2, 10.0, 9.0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("channel %1: %2 … %3").arg(c.channel).arg(c.minimum).arg(c.maximum).toStdString());
        EXPECT_EQ(isSensorMinimumAccepted(c.channel, c.minimum), c.minimumAccepted);
        EXPECT_EQ(isSensorMaximumAccepted(c.channel, c.minimum, c.maximum), c.maximumAccepted);
    }
    EXPECT_DOUBLE_EQ(sensorRangeBounds(CHANNEL_HUMIDITY).upper, 100.0);
    EXPECT_DOUBLE_EQ(sensorRangeBounds(CHANNEL_EXT_TEMPERATURE_1).lower, -273.15);
}

TEST(DeviceRules, EightRangeWarnings)
{
    const QString head = QStringLiteral("An Issue occured during reading data from device.\n\nUnexpected ");
    struct Case {
        SENSOR_CHANNEL channel;
        bool maximum;
        const char *what;
    } const cases[] = {
        {CHANNEL_TEMPERATURE, false, "minimum temperature"},
        {CHANNEL_TEMPERATURE, true, "maximum temperature"},
        {CHANNEL_HUMIDITY, false, "minimum humidity"},
        {CHANNEL_HUMIDITY, true, "maximum humidity"},
        {CHANNEL_EXT_TEMPERATURE_1, false, "minimum temperature external 1"},
        {CHANNEL_EXT_TEMPERATURE_1, true, "maximum temperature external 1"},
        {CHANNEL_EXT_TEMPERATURE_2, false, "minimum temperature external 2"},
        {CHANNEL_EXT_TEMPERATURE_2, true, "maximum temperature external 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sensorRangeWarningText(c.channel, c.maximum, -300.0, -273.15),
                  head + QLatin1String(c.what) +
                      QStringLiteral(" value -300.00 detected.\n\nDefault value -273.15 used.\n"));
    }
    EXPECT_TRUE(sensorRangeWarningText(static_cast<SENSOR_CHANNEL>(5), false, 0.0, 0.0).isEmpty());
}

TEST(DeviceRules, GracePeriodIsOverAfterMoreThanTenSeconds)
{
    EXPECT_FALSE(isSuspendGracePeriodOver(1000, 1000));
    EXPECT_FALSE(isSuspendGracePeriodOver(1000, 11000));
    EXPECT_TRUE(isSuspendGracePeriodOver(1000, 11001));
}

TEST(InstanceCheckRules, CountsNamesStartingWithTheFirstEightCharacters)
{
    struct Case {
        const char *own;
        QStringList names;
        int count;
    } const cases[] = {
        {"VelmoraGUI", {"VelmoraGUI", "bash"}, 1},
        {"VelmoraGUI", {"VelmoraGUI", "velmoragui"}, 2},         // case ignored
        {"VelmoraGUI", {"VelmoraGUI", "VelmoraG"}, 2},           // the prefix alone
        {"VelmoraGUI", {"VelmoraGUI", "VELMORAG-old", "Velmora"}, 2},
        {"VelmoraGUI", {"VelmoraX", "Velmora"}, 0},
        {"abc", {"abc", "abcdef", "ab"}, 2},                     // a short name is its own prefix
        {"", {"abc", ""}, 0},                                    // no name: nothing counts
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.own);
        EXPECT_EQ(InstanceCheck::countInstances(c.names, QString::fromLatin1(c.own)), c.count);
    }
}

TEST(InstanceCheckRules, ProcFsListsThisProcess)
{
    QStringList names;
    ASSERT_TRUE(InstanceCheck::listProcFs(&names));
    EXPECT_GE(InstanceCheck::countInstances(names, InstanceCheck::ownExecutableName()), 1);
}

TEST(InstanceCheckRules, InstalledListingIsUsedAndEmptyRestoresProcFs)
{
    InstanceCheck::setProcessLister([](QStringList *names) {
        *names = QStringList{QStringLiteral("one"), QStringLiteral("two")};
        return true;
    });
    QStringList names;
    EXPECT_TRUE(InstanceCheck::runningProcessNames(&names));
    EXPECT_EQ(names, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));

    InstanceCheck::setProcessLister(InstanceCheck::ProcessLister());
    EXPECT_TRUE(InstanceCheck::runningProcessNames(&names));
    EXPECT_GT(names.size(), 1);

    InstanceCheck::setProcessLister(InstanceCheck::listOnlyThisProcess);
    EXPECT_TRUE(InstanceCheck::runningProcessNames(&names));
    EXPECT_EQ(names, QStringList{InstanceCheck::ownExecutableName()});
}

// Driver calls by device type: each family reaches only its own probes; a foreign
// type reaches none.
TEST(ProbeAdapter, EachTypeUsesItsOwnDriverFamily)
{
    SimProbeFixture probes({SimProbeBuilder::firstRevision("F0001").range(1, -10.0, 60.0),
                            SimProbeBuilder::revisionB("B0001").range(3, -20.0, 80.0)});
    const QString first = probes.resourceOf(QStringLiteral("F0001"));
    const QString b = probes.resourceOf(QStringLiteral("B0001"));

    ViSession wrong = VI_NULL;
    EXPECT_NE(ProbeAdapter::init(DEVICE_TYPE_HQX01B, first, &wrong), VI_SUCCESS);
    EXPECT_EQ(ProbeAdapter::init(DEVICE_TYPE_OTHER, first, &wrong), KVHQX_ERROR_PARAMETER);

    ViSession s1 = VI_NULL;
    ViSession s2 = VI_NULL;
    ASSERT_EQ(ProbeAdapter::init(DEVICE_TYPE_HQX01, first, &s1), VI_SUCCESS);
    ASSERT_EQ(ProbeAdapter::init(DEVICE_TYPE_HQX01B, b, &s2), VI_SUCCESS);

    ProbeAdapter::Identification id;
    ASSERT_EQ(ProbeAdapter::identify(DEVICE_TYPE_HQX01, s1, &id), VI_SUCCESS);
    EXPECT_EQ(id.serialNumber, QStringLiteral("F0001"));
    QString driver, firmware;
    EXPECT_EQ(ProbeAdapter::revisions(DEVICE_TYPE_HQX01B, s2, &driver, &firmware), VI_SUCCESS);
    EXPECT_FALSE(driver.isEmpty());

    double value = 0.0;
    EXPECT_EQ(ProbeAdapter::readChannel(DEVICE_TYPE_HQX01, s1, CHANNEL_TEMPERATURE, KVHQX_ATTR_MINIMUM, &value),
              VI_SUCCESS);
    EXPECT_DOUBLE_EQ(value, -10.0);
    EXPECT_EQ(ProbeAdapter::readChannel(DEVICE_TYPE_HQX01B, s2, CHANNEL_EXT_TEMPERATURE_1, KVHQX_ATTR_MAXIMUM, &value),
              VI_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 80.0);
    EXPECT_EQ(ProbeAdapter::readChannel(DEVICE_TYPE_HQX01B, s2, CHANNEL_HUMIDITY, KVHQX_ATTR_MAXIMUM, &value),
              VI_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 100.0);

    double r0 = 0.0, t0 = 0.0, beta = 0.0;
    EXPECT_EQ(ProbeAdapter::thermistorParams(DEVICE_TYPE_HQX01, s1, CHANNEL_EXT_TEMPERATURE_2, KVHQX_ATTR_CURRENT, &r0,
                                           &t0, &beta),
              VI_SUCCESS);
    EXPECT_DOUBLE_EQ(r0, 10000.0);
    EXPECT_EQ(ProbeAdapter::thermistorParams(DEVICE_TYPE_HQX01B, s2, CHANNEL_TEMPERATURE, KVHQX_ATTR_CURRENT, &r0, &t0,
                                           &beta),
              KVHQX_ERROR_PARAMETER);
    EXPECT_EQ(ProbeAdapter::readChannel(DEVICE_TYPE_OTHER, s2, CHANNEL_TEMPERATURE, KVHQX_ATTR_CURRENT, &value),
              KVHQX_ERROR_PARAMETER);

    EXPECT_EQ(ProbeAdapter::close(DEVICE_TYPE_OTHER, s1), KVHQX_ERROR_PARAMETER);
    EXPECT_EQ(ProbeAdapter::close(DEVICE_TYPE_HQX01, s1), VI_SUCCESS);
    EXPECT_EQ(ProbeAdapter::close(DEVICE_TYPE_HQX01B, s2), VI_SUCCESS);
    EXPECT_EQ(probes.bus().openSessionCount(), 0);
}

// A reading's attribute names the part of a settings box it belongs in: the current
// reading the value, the minimum and maximum the box's limits. An attribute the drivers
// do not know names no box, so nothing is written for it.
TEST(ProbeAdapter, EachAttributeNamesItsBoxPart)
{
    struct Case {
        ViInt32 attribute;
        std::optional<SetupBox> box;
    };
    for (const Case &c : {Case{KVHQX_ATTR_CURRENT, SetupBox::Value}, Case{KVHQX_ATTR_MINIMUM, SetupBox::Minimum},
                          Case{KVHQX_ATTR_MAXIMUM, SetupBox::Maximum}, Case{3, std::nullopt},
                          Case{-1, std::nullopt}}) {
        SCOPED_TRACE(c.attribute);
        EXPECT_EQ(ProbeAdapter::boxOfAttribute(c.attribute), c.box);
    }
}

} // namespace
