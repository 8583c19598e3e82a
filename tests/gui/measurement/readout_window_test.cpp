// The readout slot of the main window against simulated probes: driver call,
// status-bar texts, availability debounce, offsets and the average sum.
#include "ManualClockScope.h"
#include "ScriptedPrompt.h"
#include "SimProbeFixture.h"
#include "VelmoraGUITestAccess.h"

#include "channels/SetupPanel.h"

#include <gtest/gtest.h>

namespace {

class ReadoutWindow : public ::testing::Test
{
protected:
    void open(const SimProbeBuilder &probe)
    {
        probes = std::make_unique<SimProbeFixture>(QList<SimProbeBuilder>{probe});
        window = std::make_unique<VelmoraGUI>();
        access = std::make_unique<VelmoraGUITestAccess>(*window);
        DEVICE_SETTINGS &device = access->currentDevice();
        // Whatever the connection logic did (it may already have read the channels), read
        // through a session of our own with the probe's read counts starting again.
        probes->bus().reset();
        ViSession session = 0;
        const QByteArray resource = probe.resourceName().toLatin1();
        ASSERT_EQ(KVHQXB_init(resource.constData(), VI_FALSE, VI_FALSE, &session), VI_SUCCESS);
        device.handle = session;
        device.deviceType = DEVICE_TYPE_HQX01B;
        device.connected = true;
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
            ChannelState &state = access->channel(static_cast<SENSOR_CHANNEL>(ch));
            state.availability = CHANNEL_UNKNOWN;
            state.averageSum = 0.0;
            state.lastValue = NO_VALUE_YET;
        }
    }

    ManualClockScope clock;
    ScriptedPrompt prompt;
    std::unique_ptr<SimProbeFixture> probes;
    std::unique_ptr<VelmoraGUI> window;
    std::unique_ptr<VelmoraGUITestAccess> access;
};

TEST_F(ReadoutWindow, FirstTwoValidReadoutsAreSummedInCelsiusWithoutOffset)
{
    open(SimProbeBuilder::revisionB("R0001").constant(1, 20.0));
    access->temperatureUnit() = Fahrenheit;
    window->setupPanel()->setOffsetBox(CHANNEL_TEMPERATURE, 0, 1.0);
    const ChannelState &s = access->channel(CHANNEL_TEMPERATURE);

    double value = 0.0;
    ASSERT_EQ(access->readChannel(CHANNEL_TEMPERATURE, &value), VI_SUCCESS);
    EXPECT_EQ(s.availability, CHANNEL_FIRST_VALID);
    EXPECT_DOUBLE_EQ(value, 20.0);
    ASSERT_EQ(access->readChannel(CHANNEL_TEMPERATURE, &value), VI_SUCCESS);
    EXPECT_EQ(s.availability, CHANNEL_SECOND_VALID);
    EXPECT_DOUBLE_EQ(s.averageSum, 40.0);

    // The third valid readout makes the channel available: converted, with offset.
    ASSERT_EQ(access->readChannel(CHANNEL_TEMPERATURE, &value), VI_SUCCESS);
    EXPECT_EQ(s.availability, CHANNEL_AVAILABLE);
    EXPECT_DOUBLE_EQ(value, 69.0);
    EXPECT_DOUBLE_EQ(s.averageSum, 40.0 + 69.0);
    EXPECT_TRUE(access->channelMeasured(CHANNEL_TEMPERATURE));
    EXPECT_TRUE(window->setupPanel()->isMeasuredChecked(CHANNEL_TEMPERATURE));
}

TEST_F(ReadoutWindow, InvalidReadoutAddsLastValueAndDeclaresAvailableChannelMissing)
{
    open(SimProbeBuilder::revisionB("R0002").values(2, {40.0, 41.0, 42.0, 150.0, 43.0}));
    const ChannelState &s = access->channel(CHANNEL_HUMIDITY);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(access->readChannel(CHANNEL_HUMIDITY), VI_SUCCESS);
    ASSERT_EQ(s.availability, CHANNEL_AVAILABLE);
    const double sumBefore = s.averageSum;

    double value = 0.0;
    ASSERT_EQ(access->readChannel(CHANNEL_HUMIDITY, &value), VI_SUCCESS);
    EXPECT_EQ(s.availability, CHANNEL_NOT_AVAILABLE);
    EXPECT_DOUBLE_EQ(value, 100.0); // clamped to the valid maximum
    EXPECT_DOUBLE_EQ(s.averageSum, sumBefore + 42.0);
    EXPECT_EQ(access->statusField(CHANNEL_HUMIDITY).text(), QStringLiteral("   Humidity to high"));
    EXPECT_FALSE(window->setupPanel()->isMeasuredChecked(CHANNEL_HUMIDITY));
    EXPECT_FALSE(window->setupPanel()->isMeasuredEnabled(CHANNEL_HUMIDITY));
}

TEST_F(ReadoutWindow, StatusTextsGoToTheirFieldsAndTheTickMessage)
{
    open(SimProbeBuilder::revisionB("R0003")
             .constant(1, 21.0)
             .status(1, 1, KVHQX_WARN_OVERFLOW)
             .status(3, 1, KVHQX_WARN_NO_VALUE)
             .constant(3, 5.0));
    access->tickMessage().clear();
    ASSERT_EQ(access->readChannel(CHANNEL_TEMPERATURE), VI_SUCCESS);
    ASSERT_EQ(access->readChannel(CHANNEL_EXT_TEMPERATURE_1), VI_SUCCESS);
    EXPECT_EQ(access->statusField(CHANNEL_TEMPERATURE).text(), QStringLiteral("   Temperature overflow "));
    // Before any logging start the external channel has no name yet.
    EXPECT_EQ(access->statusField(CHANNEL_EXT_TEMPERATURE_1).text(), QStringLiteral("    no value "));
    EXPECT_EQ(access->tickMessage(), QStringLiteral("   Temperature overflow     no value "));

    access->loggedExtName(0) = QStringLiteral("Outdoor");
    ASSERT_EQ(access->readChannel(CHANNEL_EXT_TEMPERATURE_1), VI_SUCCESS);
    EXPECT_EQ(access->statusField(CHANNEL_EXT_TEMPERATURE_1).text(), QString());
}

TEST_F(ReadoutWindow, DriverErrorChangesNothingOfTheChannel)
{
    open(SimProbeBuilder::revisionB("R0004").constant(1, 21.0).status(1, 2, static_cast<ViStatus>(0xBFFF0005)));
    ASSERT_EQ(access->readChannel(CHANNEL_TEMPERATURE), VI_SUCCESS);
    access->statusField(CHANNEL_TEMPERATURE).setText(QStringLiteral("before"));
    const ChannelState before = access->channel(CHANNEL_TEMPERATURE);
    access->tickMessage() = QStringLiteral("tick");

    double value = -1.0;
    const ChannelState &s = access->channel(CHANNEL_TEMPERATURE);
    int availability = s.availability;
    double sum = s.averageSum;
    const ViStatus status = window->getEnvironmentMeasurement(DEVICE_TYPE_HQX01B, CHANNEL_TEMPERATURE, &availability,
                                                              s.lastValue, s.validMin, s.validMax, &sum, &value);
    EXPECT_EQ(static_cast<uint32_t>(status), 0xBFFF0005u);
    EXPECT_EQ(availability, before.availability);
    EXPECT_DOUBLE_EQ(sum, before.averageSum);
    EXPECT_DOUBLE_EQ(value, -1.0);
    EXPECT_EQ(access->statusField(CHANNEL_TEMPERATURE).text(), QStringLiteral("before"));
    EXPECT_EQ(access->tickMessage(), QStringLiteral("tick"));
}

TEST_F(ReadoutWindow, UnknownChannelIsRejected)
{
    open(SimProbeBuilder::revisionB("R0005"));
    int availability = CHANNEL_UNKNOWN;
    EXPECT_EQ(window->getEnvironmentMeasurement(DEVICE_TYPE_HQX01B, static_cast<SENSOR_CHANNEL>(5), &availability, 0.0,
                                                -99.0, 250.0, nullptr, nullptr),
              KVHQX_ERROR_PARAMETER);
    EXPECT_EQ(availability, CHANNEL_UNKNOWN);
}

TEST_F(ReadoutWindow, FirstRevisionProbeIsReadThroughItsOwnDriver)
{
    const SimProbeBuilder probe = SimProbeBuilder::firstRevision("R0006").constant(4, -12.5);
    probes = std::make_unique<SimProbeFixture>(QList<SimProbeBuilder>{probe});
    window = std::make_unique<VelmoraGUI>();
    access = std::make_unique<VelmoraGUITestAccess>(*window);
    ViSession session = 0;
    const QByteArray resource = probe.resourceName().toLatin1();
    ASSERT_EQ(KVHQX_init(resource.constData(), VI_TRUE, VI_TRUE, &session), VI_SUCCESS);
    access->currentDevice().handle = session;
    access->currentDevice().deviceType = DEVICE_TYPE_HQX01;
    access->channel(CHANNEL_EXT_TEMPERATURE_2).availability = CHANNEL_UNKNOWN;
    double value = 0.0;
    ASSERT_EQ(access->readChannel(CHANNEL_EXT_TEMPERATURE_2, &value), VI_SUCCESS);
    EXPECT_DOUBLE_EQ(value, -12.5);
}

} // namespace
